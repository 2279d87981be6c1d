/*
 * Reads the fade range's script elements: a display range within 0 to 128, plus two or four value
 * references appended after the references already held. UpdateCache copies those values into
 * plain integers. Draw maps those integers to x positions through CalculatePosition and paints
 * five adjacent bevelled rectangles: unselected, fade, selected, fade, unselected.
 * ConvertFromElementDefs must run before UpdateCache, because mFirstRef and mHasFades decide which
 * references are read. Create only makes sure a drawer exists.
 */
#include "GE/Zul/Control/ZulFadeRange.h"

#include "GE/Zul/Control/ZulGraphDisplay.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/UL/Linux/DrawInfo.h"

#include <algorithm>
#include <array>

namespace {

// Fills the rectangle, then paints the top two rows lighter toward white and the bottom two rows
// darker toward black, each a one-pixel line across the full width, which gives the flat bevel.
void DrawRect(CZulGraphDrawer* drawer, UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, const CZulColor& color)
{
    static const CZulColor sWhite(0xFF00, 0xFF00, 0xFF00);
    static const CZulColor sBlack(0, 0, 0);
    drawer->FillSolidRect(drawInfo, rect, color);
    const auto row = [&](long y, const CZulColor& c) {
        drawer->DrawLine(drawInfo, {GT::CPointT<long>(rect.left, y), GT::CPointT<long>(rect.right, y)}, 1, c);
    };
    row(rect.top, color.Interpolate(sWhite, 0.4));
    row(rect.top + 1, color.Interpolate(sWhite, 0.8));
    row(rect.bottom - 2, color.Interpolate(sBlack, 0.3));
    row(rect.bottom - 1, color.Interpolate(sBlack, 0.6));
}

} // namespace

CZulFadeRangeControl::CZulFadeRangeControl() : mGraphDrawer(ZulGraph::CreateDrawer()) {}

CZulFadeRangeControl::~CZulFadeRangeControl() = default;

const std::string& CZulFadeRangeControl::Type()
{
    static const std::string sType = "fadeRange";
    return sType;
}

bool CZulFadeRangeControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    // The order of the keywords fixes the order of the references: indices 0 and 1 are the range,
    // and 2 and 3 the fade widths, and they are appended in that order.
    const std::array<const char*, 4> keywords = {"rangeLowerValueRef", "rangeUpperValueRef", "fadeWidthLowerValueRef",
                                                 "fadeWidthUpperValueRef"};
    std::array<std::string, 4> names;
    std::array<bool, 4> given = {false, false, false, false};
    // Recognised elements are erased so that the rest stay for later readers; erase already yields
    // the next element, so only unknown ones advance with std::next.
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& text = it->mContent;
        if (it->mName == "displayRange") {
            long lower = 0;
            long upper = 0;
            const std::string name = GetAbsoluteName();
            if (!ParseString(text, lower, upper)) {
                return Report(
                    FormatString("Display range is invalid for fade range. : %s :%s\n", name.c_str(), text.c_str()));
            }
            // The range must satisfy 0 <= lower <= upper <= 128, so "10 5" or "-1 4" is reported.
            // An equal pair is accepted, but then Draw paints nothing.
            if (lower < 0 || lower > upper) {
                return Report(FormatString("Display range lower is invalid for fade range. : %s : %s\n", name.c_str(),
                                           text.c_str()));
            }
            if (upper > 128) {
                return Report(FormatString("Display range upper is invalid for fade range. : %s : %s\n", name.c_str(),
                                           text.c_str()));
            }
            mDisplayLower = lower;
            mDisplayUpper = upper;
            it = elements.erase(it);
            continue;
        }
        bool known = false;
        // A keyword that appears twice keeps the text of its last occurrence.
        for (std::size_t i = 0; i < keywords.size(); ++i) {
            if (it->mName == keywords[i]) {
                names[i] = text;
                given[i] = true;
                known = true;
            }
        }
        it = known ? elements.erase(it) : std::next(it);
    }
    // Both range references are required; the fade widths must come as a pair or not at all.
    if (!given[0] || !given[1]) {
        return Report(FormatString("Either or both of range value references are not defined for fade range. : %s\n",
                                   GetAbsoluteName().c_str()));
    }
    if (given[2] != given[3]) {
        return Report(FormatString("Either of fade width value references is not defined for fade range. : %s\n",
                                   GetAbsoluteName().c_str()));
    }
    // The references start after those already present, so with one earlier "valueRef" the range
    // values are 1 and 2 and the fade widths 3 and 4.
    mFirstRef = static_cast<int>(mValueRefs.size());
    mValueRefs.emplace_back(CZulName(names[0]));
    mValueRefs.emplace_back(CZulName(names[1]));
    mHasFades = given[2];
    if (mHasFades) {
        mValueRefs.emplace_back(CZulName(names[2]));
        mValueRefs.emplace_back(CZulName(names[3]));
    }
    return true;
}

// The base control is created first; a drawer is requested again here in case the constructor
// found no factory installed.
bool CZulFadeRangeControl::Create(CZulPanel* parent)
{
    if (!CZulControl::Create(parent)) {
        return Report(FormatString("Unable to create fade range control. : %s\n", GetAbsoluteName().c_str()));
    }
    if (mGraphDrawer == nullptr) {
        mGraphDrawer = ZulGraph::CreateDrawer();
    }
    return true;
}

void CZulFadeRangeControl::UpdateCache()
{
    // A missing value reads as 0. Without fades the fade widths keep their last values, which
    // start at 0.
    const auto integer = [&](int offset) {
        const CZulValue* value = Value(mFirstRef + offset);
        return value != nullptr ? value->GetInteger() : 0L;
    };
    mRangeLower = integer(0);
    mRangeUpper = integer(1);
    if (mHasFades) {
        mFadeWidthLower = integer(2);
        mFadeWidthUpper = integer(3);
    }
}

// A linear map with integer division that truncates toward zero and no clamping, so values outside
// the display range land outside the rectangle. Example: left 0, right 200, display 0 to 100,
// value 25 gives 200 * 25 / 100 = 50.
long CZulFadeRangeControl::CalculatePosition(long value) const
{
    const long span = mDisplayUpper - mDisplayLower;
    if (span == 0) {
        return mRect.left;
    }
    return mRect.left + (mRect.right - mRect.left) * (value - mDisplayLower) / span;
}

void CZulFadeRangeControl::Draw(UL::ADrawInfo* drawInfo)
{
    // An empty display range has no scale to draw the bar on.
    if (drawInfo == nullptr || mGraphDrawer == nullptr || mDisplayUpper == mDisplayLower ||
        !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    static const CZulColor sSelected(0x8000, 0xF000, 0x4000);
    static const CZulColor sFade(0x1000, 0xA000, 0x1000);
    static const CZulColor sUnselected(0x7000, 0x7000, 0x7000);
    // The selected part starts one pixel left of its value's position, but never left of the bar.
    // The fade ends are limited to the display range so they stay on the bar.
    const long a = std::max(CalculatePosition(mRangeLower) - 1, mRect.left);
    const long b = CalculatePosition(mRangeUpper);
    const long fl = CalculatePosition(std::max(mRangeLower - mFadeWidthLower, mDisplayLower));
    const long fu = CalculatePosition(std::min(mRangeUpper + mFadeWidthUpper, mDisplayUpper));
    const auto part = [&](long from, long to, const CZulColor& color) {
        DrawRect(mGraphDrawer.get(), drawInfo, GT::CRectT<long>(from, mRect.top, to, mRect.bottom), color);
    };
    // Example: display 0 to 100 over 200 pixels, range 20 to 60, fades 10 and 50. Then fl = 20, a
    // = 39, b = 120 and fu = 200, so the last part is empty.
    part(mRect.left, fl, sUnselected);
    part(fl, a, sFade);
    part(a, b, sSelected);
    part(b, fu, sFade);
    part(fu, mRect.right, sUnselected);
}
