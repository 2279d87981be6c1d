/*
 * Draws one line of Shift_JIS text for the framework. CreateFont turns the creation attribute into
 * face, size, colours, justification and transfer mode, and keeps a copy for GetAttribute. Write
 * then fills the rectangle when opaque, converts the cut text to UTF-8 and lays it out, turned
 * upwards for vertical fonts.
 */
#include "GE/Zul/FrameWork/Linux/MacTextWriter.h"

#include "GE/Zul/FrameWork/Linux/MacDrawInfo.h"
#include "Platform/Draw/ShiftJis.h"
#include "Platform/Draw/TextLayout.h"

namespace {

Draw::SRgb16 TextRgb(const CZulColor& color)
{
    // The colour's three channels pass over unchanged.
    return {color.mRed, color.mGreen, color.mBlue};
}

}  // namespace

bool CMacTextWriter::CreateFont(const SFontCreationAttribute& attribute)
{
    mFace = attribute.mFaceName;
    mFontSize = static_cast<int>(attribute.mHeight);
    mVertical = attribute.mVertical;
    mForeColor = attribute.mFontColor;
    mBackColor = attribute.mBackgroundColor;
    // A vertical line is laid out in a band that is turned afterwards, so its two alignments
    // are taken crosswise: "top" puts the line's end at the top.
    static const int kLeftCentreRight[] = {0, 1, -1};
    static const int kTopCentreBottom[] = {0, 1, -1};
    // Alignments index these tables: horizontal 2 (right) gives -1. For vertical text, vertical
    // alignment 0 gives -1, which puts the line's end at the top of the turned band.
    static const int kTopCentreBottomUpwards[] = {-1, 1, 0};
    // Alignments outside 0 to 2, like background modes other than 0 and 1, leave the earlier
    // setting.
    const auto inRange = [](std::int32_t v) { return v >= 0 && v <= 2; };
    if (!mVertical) {
        if (inRange(attribute.mAlignmentHorizontal))
            mHorizontalJustification = kLeftCentreRight[attribute.mAlignmentHorizontal];
        if (inRange(attribute.mAlignmentVertical))
            mVerticalJustification = kTopCentreBottom[attribute.mAlignmentVertical];
    } else {
        if (inRange(attribute.mAlignmentVertical))
            mHorizontalJustification = kTopCentreBottomUpwards[attribute.mAlignmentVertical];
        if (inRange(attribute.mAlignmentHorizontal))
            mVerticalJustification = kTopCentreBottom[attribute.mAlignmentHorizontal];
    }
    if (attribute.mBackgroundMode == 0 || attribute.mBackgroundMode == 1)
        mTransferMode = attribute.mBackgroundMode;
    mCreationAttribute = attribute;
    return true;
}

bool CMacTextWriter::GetAttribute(SFontCreationAttribute& attribute) const
{
    attribute = mCreationAttribute;
    // False until a font with a positive height has been made, since the stored attribute starts
    // with height 0.
    return mCreationAttribute.mHeight > 0;
}

void CMacTextWriter::Write(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, const std::string& text)
{
    DrawLine(drawInfo, rect, text, mVertical);
}

void CMacTextWriter::DrawLine(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, const std::string& text,
                              bool upwards)
{
    // Without draw info or a canvas, nothing is drawn.
    if (drawInfo == nullptr || drawInfo->Canvas() == nullptr)
        return;
    Draw::CCanvas& canvas = *drawInfo->Canvas();
    const Draw::SRect area = ToCanvasRect(rect);
    // Mode 0 is opaque: the background fills the rectangle before the text is drawn.
    if (mTransferMode == 0)
        canvas.FillRect(area, TextRgb(mBackColor));
    const std::string line = Draw::ShiftJisToUtf8(std::string_view(text).substr(0, Draw::ShiftJisCut(text, kMaxTextBytes)));
    Draw::STextPlacement placement;
    placement.horizontal = mHorizontalJustification;
    placement.vertical = mVerticalJustification;
    // Vertical text is never shortened: its band clips it.
    placement.truncate = IsTruncate() && !upwards;
    placement.upwards = upwards;
    Draw::DrawTextLine(canvas, area, line, {mFace, mFontSize}, placement, TextRgb(mForeColor));
}

CMacTextWriter::STextTraits CMacTextWriter::GetTextTraits() const
{
    STextTraits traits;
    traits.mFace = mFace;
    traits.mSize = mFontSize;
    // Only the horizontal justification is handed on.
    traits.mJustification = mHorizontalJustification;
    traits.mMode = mTransferMode;
    traits.mColor = mForeColor;
    traits.mBackColor = mBackColor;
    return traits;
}
