#include "Tools/Manual/ManualTypesetter.h"

#include "Tools/Manual/LineBreaks.h"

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
// A crop shows a detail the text points at: larger, so that the window's own words print at
// about the size of the manual's.
constexpr double kMostCropScale = 0.8;
constexpr double kCaptionGap = 4.0;
constexpr double kItemIndent = 18.0;
// Between a list and the paragraph after it.
constexpr double kListGap = 5.0;
// The contents, a little smaller than the text so that they fit on one page: the size, a part's
// indent under its section, the column of the page numbers, and the space above a section's line.
constexpr double kContentsPoints = 9.5;
constexpr double kContentsIndent = 16.0;
constexpr double kContentsNumbers = 36.0;
constexpr double kContentsSectionGap = 4.0;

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

bool IsItem(EKind kind)
{
    return kind == EKind::Bullet || kind == EKind::Numbered;
}

bool IsHeading(EKind kind)
{
    return kind == EKind::Section || kind == EKind::Part;
}

double WidthOf(EKind kind)
{
    return IsItem(kind) ? kTextWidth - kItemIndent : kTextWidth;
}

// Whether the run, broken only at its spaces, still takes more than one line of `width`.
bool WiderThanALine(const Draw::CPdfDocument& document, const Draw::STextRun& run, const Draw::SParagraphStyle& style,
                    double width)
{
    Draw::STextRun whole = run;
    whole.unbroken = true;
    Draw::STextRun words = run;
    words.unbroken = false;
    words.wholeWords = true;
    return document.ParagraphHeight({words}, style, width) > 1.5 * document.ParagraphHeight({whole}, style, width);
}

// The runs as they are set on lines of `width`. Code, which a reader copies as it stands, and a
// number with its unit are never broken across lines: what does not fit at the end of a line
// starts the next. Code too wide for a whole line is set apart on lines of its own, broken only
// at its spaces. The title's words are never broken inside a word.
std::vector<Draw::STextRun> SetRuns(const std::vector<Draw::STextRun>& source, bool title,
                                    const Draw::CPdfDocument& document, const Draw::SParagraphStyle& style, double width)
{
    std::vector<Draw::STextRun> runs = KeepNumbersWithUnits(source);
    for (Draw::STextRun& run : runs) {
        run.wholeWords = run.code || title;
        run.unbroken = run.unbroken || run.code;
    }
    // From the end: setting a run apart adds runs after the ones still to look at.
    for (std::size_t i = runs.size(); i-- > 0;) {
        if (runs[i].code && WiderThanALine(document, runs[i], style, width)) {
            runs[i].unbroken = false;
            SetApart(runs, i);
        }
    }
    return runs;
}

std::vector<Draw::STextRun> SetRuns(const SGuideBlock& block, const Draw::CPdfDocument& document)
{
    return SetRuns(block.runs, block.kind == EKind::Title, document, StyleOf(block.kind), WidthOf(block.kind));
}

// A heading of the guide as the contents list it, with the page it starts on.
struct SHeading {
    std::vector<Draw::STextRun> runs; // as the guide has them
    EKind kind = EKind::Section;
    int page = 0;
};

// Places blocks down the pages. A flow that does not draw measures only: it finds the pages the
// headings fall on, which the contents before them must name.
class CPageFlow {
public:
    CPageFlow(Draw::CPdfDocument& document, std::string footer, bool draws)
        : mDocument(document), mFooter(std::move(footer)), mDraws(draws)
    {
    }

    // The picture's size on the page; false when it cannot be read or cropped as asked.
    static bool PictureBox(const SGuideBlock& block, const std::string& path, double& width, double& height)
    {
        int w = 0, h = 0;
        if (!Draw::CPdfDocument::PictureSize(path, w, h))
            return false;
        Draw::SRect part = block.crop;
        if (part.width <= 0)
            part = {0, 0, w, h};
        if (part.x + part.width > w || part.y + part.height > h)
            return false;
        const double scale = std::min(kTextWidth / part.width, block.crop.width > 0 ? kMostCropScale : kMostPictureScale);
        width = part.width * scale;
        height = part.height * scale;
        return true;
    }

    double Height(const SGuideBlock& block, const std::string& picturePath) const
    {
        if (block.kind == EKind::Picture) {
            double width = 0.0, height = 0.0;
            PictureBox(block, picturePath, width, height);
            return height + kCaptionGap
                 + mDocument.ParagraphHeight(SetRuns(block, mDocument), StyleOf(block.kind), kTextWidth);
        }
        return mDocument.ParagraphHeight(SetRuns(block, mDocument), StyleOf(block.kind), WidthOf(block.kind));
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
        if (mDraws)
            mDocument.EndPage();
        ++mPage;
        mY = kMargin;
    }

    int Page() const { return mPage; }

    void Place(const SGuideBlock& block, const std::string& picturePath)
    {
        const Draw::SParagraphStyle style = StyleOf(block.kind);
        const std::vector<Draw::STextRun> runs = SetRuns(block, mDocument);
        switch (block.kind) {
        case EKind::Title:
            DrawParagraph(runs, style, kMargin, kTextWidth);
            mY += Height(block, picturePath) + 6.0;
            if (mDraws)
                mDocument.DrawLine(kMargin, mY, kMargin + kTextWidth, mY, 0.3);
            break;
        case EKind::Section:
        case EKind::Part:
            if (mDraws)
                mDocument.AddOutlineEntry(PlainText(block.runs), block.kind == EKind::Section ? 1 : 2, mY);
            DrawParagraph(runs, style, kMargin, kTextWidth);
            mY += Height(block, picturePath);
            break;
        case EKind::Bullet:
        case EKind::Numbered:
            DrawParagraph({{block.kind == EKind::Bullet ? "\u2022" : block.label}}, style, kMargin + 3.0, kItemIndent);
            DrawParagraph(runs, style, kMargin + kItemIndent, WidthOf(block.kind));
            mY += Height(block, picturePath);
            break;
        case EKind::Picture: {
            double width = 0.0, height = 0.0;
            PictureBox(block, picturePath, width, height);
            if (mDraws)
                mDocument.DrawPicture(picturePath, block.crop, kMargin + (kTextWidth - width) / 2, mY, width);
            mY += height + kCaptionGap;
            DrawParagraph(runs, style, kMargin, kTextWidth);
            mY += mDocument.ParagraphHeight(runs, style, kTextWidth);
            break;
        }
        case EKind::Paragraph:
            DrawParagraph(runs, style, kMargin, kTextWidth);
            mY += Height(block, picturePath);
            break;
        }
        mY += SpaceAfter(block.kind);
    }

    // The contents' heading, in the style of a section's, and in the outline beside them.
    void PlaceContentsTitle(const std::string& title)
    {
        const Draw::SParagraphStyle style = StyleOf(EKind::Section);
        if (mDraws)
            mDocument.AddOutlineEntry(title, 1, mY);
        DrawParagraph({{title}}, style, kMargin, kTextWidth);
        mY += mDocument.ParagraphHeight({{title}}, style, kTextWidth) + SpaceAfter(EKind::Section) + 4.0;
    }

    // One line of the contents: the heading's text, and its page number at the right.
    void PlaceContentsEntry(const SHeading& heading, bool first)
    {
        Draw::SParagraphStyle style;
        style.points = kContentsPoints;
        style.bold = heading.kind == EKind::Section;
        const double indent = heading.kind == EKind::Section ? 0.0 : kContentsIndent;
        const double width = kTextWidth - indent - kContentsNumbers;
        if (heading.kind == EKind::Section && !first)
            Skip(kContentsSectionGap);
        const std::vector<Draw::STextRun> runs = SetRuns(heading.runs, false, mDocument, style, width);
        const double height = mDocument.ParagraphHeight(runs, style, width);
        MakeRoom(height);
        DrawParagraph(runs, style, kMargin + indent, width);
        style.align = EAlign::Right;
        DrawParagraph({{std::to_string(heading.page)}}, style, kMargin, kTextWidth);
        mY += height + 0.5;
    }

    void Skip(double space)
    {
        if (mY > kMargin)
            mY += space;
    }

    void Finish() { DrawFooter(); }

private:
    void DrawParagraph(const std::vector<Draw::STextRun>& runs, const Draw::SParagraphStyle& style, double x, double width)
    {
        if (mDraws)
            mDocument.DrawParagraph(runs, style, x, mY, width);
    }

    void DrawFooter()
    {
        if (!mDraws)
            return;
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
    bool mDraws = true;
    double mY = kMargin;
    int mPage = 1;
};

// The whole manual through one flow: the title page (the title and what stands before the first
// section), the contents on a page of their own, then the guide from its first section. The
// headings' pages are filled in as the flow reaches them.
void Flow(CPageFlow& flow, const std::vector<SGuideBlock>& blocks, const std::string& pictureFolder,
          const std::string& contentsTitle, std::vector<SHeading>& headings)
{
    const auto pathOf = [&pictureFolder](const SGuideBlock& block) {
        return block.kind == EKind::Picture ? pictureFolder + "/" + block.picture : std::string();
    };
    std::size_t next = 0;
    const auto firstSection = std::find_if(blocks.begin(), blocks.end(),
                                           [](const SGuideBlock& block) { return block.kind == EKind::Section; });
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const SGuideBlock& block = blocks[i];
        if (blocks.begin() + static_cast<std::ptrdiff_t>(i) == firstSection) {
            flow.NewPage();
            flow.PlaceContentsTitle(contentsTitle);
            for (std::size_t h = 0; h < headings.size(); ++h)
                flow.PlaceContentsEntry(headings[h], h == 0);
            flow.NewPage();
        }
        const std::string path = pathOf(block);
        double height = flow.Height(block, path);
        // A heading stays with the block after it.
        if (IsHeading(block.kind) && i + 1 < blocks.size())
            height += SpaceAfter(block.kind) + flow.Height(blocks[i + 1], pathOf(blocks[i + 1]));
        const bool afterList = i > 0 && IsItem(blocks[i - 1].kind);
        flow.Skip(SpaceBefore(block.kind) + (afterList && !IsItem(block.kind) ? kListGap : 0.0));
        flow.MakeRoom(height);
        if (IsHeading(block.kind) && next < headings.size())
            headings[next++].page = flow.Page();
        flow.Place(block, path);
    }
    flow.Finish();
}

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
    std::vector<SHeading> headings;
    for (const SGuideBlock& block : blocks) {
        if (block.kind == EKind::Picture) {
            double width = 0.0, height = 0.0;
            if (!CPageFlow::PictureBox(block, pictureFolder + "/" + block.picture, width, height)) {
                error = {block.line, "cannot read the picture " + block.picture + ", or its crop lies outside it"};
                return false;
            }
        }
        if (IsHeading(block.kind))
            headings.push_back({block.runs, block.kind, 0});
    }
    const std::string contentsTitle = language == "ja" ? "目次" : "Contents";
    // The contents take the same room whatever their page numbers say, so one measuring pass
    // finds the pages the drawing pass will put the headings on.
    CPageFlow measure(document, title, false);
    Flow(measure, blocks, pictureFolder, contentsTitle, headings);
    CPageFlow flow(document, title, true);
    Flow(flow, blocks, pictureFolder, contentsTitle, headings);
    std::string reason;
    if (!document.Finish(reason)) {
        error = {0, "cannot write " + pdfPath + ": " + reason};
        return false;
    }
    return true;
}
