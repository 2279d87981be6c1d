#include "Tools/Manual/ManualTypesetter.h"

#include <algorithm>

namespace {

using EKind = SGuideBlock::EKind;
using EAlign = Draw::SParagraphStyle::EAlign;

// A4, in points.
constexpr double kPageWidth = 595.276;
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 64.0;
constexpr double kTextWidth = kPageWidth - 2 * kMargin;
constexpr double kBottom = kPageHeight - 76.0;
constexpr double kFooterTop = kPageHeight - 52.0;
// Pictures are screens: no larger than about 86 dots to the inch, so that the panels keep the
// size a reader knows from the screen.
constexpr double kMostPictureScale = 0.6;
constexpr double kCaptionGap = 4.0;
constexpr double kItemIndent = 18.0;
// Between a list and the paragraph after it.
constexpr double kListGap = 5.0;

Draw::SParagraphStyle StyleOf(EKind kind)
{
    Draw::SParagraphStyle style;
    switch (kind) {
    case EKind::Title: style.points = 22.0; style.bold = true; break;
    case EKind::Section: style.points = 14.5; style.bold = true; break;
    case EKind::Part: style.points = 11.5; style.bold = true; break;
    case EKind::Picture: style.points = 8.5; style.grey = 0.35; style.align = EAlign::Centre; break;
    default: style.points = 10.0; break;
    }
    return style;
}

// Space above a block that does not start a page, and below every block.
double SpaceBefore(EKind kind)
{
    return kind == EKind::Section ? 14.0 : kind == EKind::Part ? 8.0 : 0.0;
}

double SpaceAfter(EKind kind)
{
    switch (kind) {
    case EKind::Title: return 20.0;
    case EKind::Section: return 6.0;
    case EKind::Part: return 4.0;
    case EKind::Bullet:
    case EKind::Numbered: return 3.0;
    case EKind::Picture: return 12.0;
    default: return 6.0;
    }
}

class CPageFlow {
public:
    CPageFlow(Draw::CPdfDocument& document, std::string footer) : mDocument(document), mFooter(std::move(footer)) {}

    // The picture's size on the page; false when it cannot be read or cropped as asked.
    bool PictureBox(const SGuideBlock& block, const std::string& path, double& width, double& height) const
    {
        int w = 0, h = 0;
        if (!Draw::CPdfDocument::PictureSize(path, w, h))
            return false;
        Draw::SRect part = block.crop;
        if (part.width <= 0)
            part = {0, 0, w, h};
        if (part.x + part.width > w || part.y + part.height > h)
            return false;
        const double scale = std::min(kTextWidth / part.width, kMostPictureScale);
        width = part.width * scale;
        height = part.height * scale;
        return true;
    }

    double Height(const SGuideBlock& block, const std::string& picturePath) const
    {
        if (block.kind == EKind::Picture) {
            double width = 0.0, height = 0.0;
            PictureBox(block, picturePath, width, height);
            return height + kCaptionGap + mDocument.ParagraphHeight(block.runs, StyleOf(block.kind), kTextWidth);
        }
        const bool item = block.kind == EKind::Bullet || block.kind == EKind::Numbered;
        return mDocument.ParagraphHeight(block.runs, StyleOf(block.kind), item ? kTextWidth - kItemIndent : kTextWidth);
    }

    // Moves to a new page unless `height` more fits on this one.
    void MakeRoom(double height)
    {
        if (mY > kMargin && mY + height > kBottom)
            NewPage();
    }

    void NewPage()
    {
        DrawFooter();
        mDocument.EndPage();
        ++mPage;
        mY = kMargin;
    }

    void Place(const SGuideBlock& block, const std::string& picturePath)
    {
        const Draw::SParagraphStyle style = StyleOf(block.kind);
        switch (block.kind) {
        case EKind::Title:
            mDocument.DrawParagraph(block.runs, style, kMargin, mY, kTextWidth);
            mY += Height(block, picturePath) + 6.0;
            mDocument.DrawLine(kMargin, mY, kMargin + kTextWidth, mY, 0.3);
            break;
        case EKind::Section:
        case EKind::Part:
            mDocument.AddOutlineEntry(PlainText(block.runs), block.kind == EKind::Section ? 1 : 2, mY);
            mDocument.DrawParagraph(block.runs, style, kMargin, mY, kTextWidth);
            mY += Height(block, picturePath);
            break;
        case EKind::Bullet:
        case EKind::Numbered:
            mDocument.DrawParagraph({{block.kind == EKind::Bullet ? "\u2022" : block.label}}, style, kMargin + 3.0, mY,
                                    kItemIndent);
            mDocument.DrawParagraph(block.runs, style, kMargin + kItemIndent, mY, kTextWidth - kItemIndent);
            mY += Height(block, picturePath);
            break;
        case EKind::Picture: {
            double width = 0.0, height = 0.0;
            PictureBox(block, picturePath, width, height);
            mDocument.DrawPicture(picturePath, block.crop, kMargin + (kTextWidth - width) / 2, mY, width);
            mY += height + kCaptionGap;
            mDocument.DrawParagraph(block.runs, style, kMargin, mY, kTextWidth);
            mY += mDocument.ParagraphHeight(block.runs, style, kTextWidth);
            break;
        }
        case EKind::Paragraph:
            mDocument.DrawParagraph(block.runs, style, kMargin, mY, kTextWidth);
            mY += Height(block, picturePath);
            break;
        }
        mY += SpaceAfter(block.kind);
    }

    void Skip(double space)
    {
        if (mY > kMargin)
            mY += space;
    }

    void Finish() { DrawFooter(); }

private:
    void DrawFooter()
    {
        Draw::SParagraphStyle style;
        style.points = 8.0;
        style.grey = 0.4;
        mDocument.DrawLine(kMargin, kFooterTop - 6.0, kMargin + kTextWidth, kFooterTop - 6.0, 0.75);
        mDocument.DrawParagraph({{mFooter}}, style, kMargin, kFooterTop, kTextWidth);
        style.align = EAlign::Right;
        mDocument.DrawParagraph({{std::to_string(mPage)}}, style, kMargin, kFooterTop, kTextWidth);
    }

    Draw::CPdfDocument& mDocument;
    std::string mFooter;
    double mY = kMargin;
    int mPage = 1;
};

}  // namespace

bool TypesetManual(const std::vector<SGuideBlock>& blocks, const std::string& pictureFolder,
                   const std::string& language, const std::string& pdfPath, SGuideError& error)
{
    const std::string title = blocks.empty() ? std::string() : PlainText(blocks.front().runs);
    Draw::CPdfDocument document(pdfPath, kPageWidth, kPageHeight, language, title);
    if (!document.IsValid()) {
        error = {0, "cannot write " + pdfPath};
        return false;
    }
    CPageFlow flow(document, title);
    const auto pathOf = [&pictureFolder](const SGuideBlock& block) {
        return block.kind == EKind::Picture ? pictureFolder + "/" + block.picture : std::string();
    };
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const SGuideBlock& block = blocks[i];
        const std::string path = pathOf(block);
        if (block.kind == EKind::Picture) {
            double width = 0.0, height = 0.0;
            if (!flow.PictureBox(block, path, width, height)) {
                error = {block.line, "cannot read the picture " + block.picture + ", or its crop lies outside it"};
                return false;
            }
        }
        double height = flow.Height(block, path);
        // A heading stays with the block after it.
        if ((block.kind == EKind::Section || block.kind == EKind::Part) && i + 1 < blocks.size())
            height += SpaceAfter(block.kind) + flow.Height(blocks[i + 1], pathOf(blocks[i + 1]));
        const bool item = block.kind == EKind::Bullet || block.kind == EKind::Numbered;
        const bool afterList = i > 0 && (blocks[i - 1].kind == EKind::Bullet || blocks[i - 1].kind == EKind::Numbered);
        flow.Skip(SpaceBefore(block.kind) + (afterList && !item ? kListGap : 0.0));
        flow.MakeRoom(height);
        flow.Place(block, path);
    }
    flow.Finish();
    std::string reason;
    if (!document.Finish(reason)) {
        error = {0, "cannot write " + pdfPath + ": " + reason};
        return false;
    }
    return true;
}
