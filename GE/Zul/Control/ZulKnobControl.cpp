/*
 * Turns a knob by dragging around its centre. Each drag step converts the pointer to an angle,
 * then the angle to a value index, and UpdateCache maps that index to the state image Draw shows.
 * One static drag position is shared by every knob, so only one knob drag is tracked at a time.
 */
#include "GE/Zul/Control/ZulKnobControl.h"

#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/UL/Linux/DrawInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

GT::CPointT<long> CZulKnobControl::sCurrentPosition(CZulKnobControl::kNoPosition, CZulKnobControl::kNoPosition);

const std::string& CZulKnobControl::Type()
{
    static const std::string sType = "knob";
    return sType;
}

bool CZulKnobControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulSingleDragControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    // Recognised entries are erased from elements; the iterator advances past any others, which
    // stay.
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& text = it->mContent;
        if (it->mName == "bitmapRef") {
            CZulResourceManager* resources = GetResourceManager();
            mStateBitmap = resources != nullptr ? resources->FindBitmap(text) : nullptr;
            if (mStateBitmap == nullptr) {
                return Report(FormatString("Unable to find bitmap for knob. : %s : %s\n", GetAbsoluteName().c_str(),
                                           text.c_str()));
            }
        } else if (it->mName == "angleRange") {
            long low = 0;
            long high = 0;
            if (!ParseString(text, low, high)) {
                return Report(FormatString("Angle range is invalid for knob. : %s : %s\n", GetAbsoluteName().c_str(),
                                           text.c_str()));
            }
            if (high <= low) {
                return Report(FormatString("Angle max must be greater than angle min for knob. : %s : %s\n",
                                           GetAbsoluteName().c_str(), text.c_str()));
            }
            // Beyond a turn the angle arithmetic would overflow; no knob turns that far.
            mAngleMin = static_cast<std::int32_t>(std::clamp(low, -100000L, 100000L));
            // Clamping the maximum to at least mAngleMin + 1 keeps the range non-empty even when
            // the minimum was clamped, e.g. 200000 .. 300000 becomes 100000 .. 100001, so
            // AngleToIndex never divides by zero.
            mAngleMax = static_cast<std::int32_t>(std::clamp(high, mAngleMin + 1L, 100001L));
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    if (mStateBitmap == nullptr) {
        return Report(FormatString("There is no bitmap reference for knob. : %s.\n", GetAbsoluteName().c_str()));
    }
    return true;
}

bool CZulKnobControl::Create(CZulPanel* parent)
{
    if (!CreateOnIntegerValue(parent, "knob", mStateBitmap)) {
        return false;
    }
    // Valid only after ConvertFromElementDefs succeeded, which fails without a bitmap; the control
    // takes the size of one state image.
    const GT::CSizeT<long> size = mStateBitmap->GetStateSize();
    mRect.right = mRect.left + size.width;
    mRect.bottom = mRect.top + size.height;
    return true;
}

void CZulKnobControl::MoveRect(const GT::CRectT<long>& rect)
{
    // Only the origin moves; the size fixed by Create is kept whatever size rect has.
    const long width = mRect.right - mRect.left;
    const long height = mRect.bottom - mRect.top;
    CZulSingleDragControl::MoveRect(GT::CRectT<long>(rect.left, rect.top, rect.left + width, rect.top + height));
}

long CZulKnobControl::MousePositionToAngle(const GT::CPointT<long>& point) const
{
    const long cx = (mRect.left + mRect.right) / 2;
    const long cy = (mRect.top + mRect.bottom) / 2;
    if (point.y == cy) {
        return point.x < cx ? 90 : 270;
    }
    // Negating atan2 of (dx, dy) gives zero straight below the centre, growing clockwise: a point
    // to the left gives about 90 and one above gives 180. Adding 360 to negatives and truncating
    // keeps the result in 0 .. 359.
    const double a = std::atan2(static_cast<double>(point.x - cx), static_cast<double>(point.y - cy)) * -180.0 /
                     std::numbers::pi;
    return static_cast<long>(a < 0 ? a + 360.0 : a);
}

long CZulKnobControl::AngleToIndex(long angle) const
{
    const CZulValue* value = Value(0);
    // A negative angle keeps the current index.
    if (angle < 0) {
        return value != nullptr ? value->GetIndex() : 0;
    }
    const long n = GetIndexRange();
    if (n < 2) {
        return 0;
    }
    // Maps mAngleMin .. mAngleMax onto 0 .. n - 1, rounded by the times-ten-plus-five step: with n
    // 11 and 30 .. 330, angle 180 gives 10 * 150 * 10 / 300 = 50, then 55 / 10 = 5. Outside angles
    // clamp.
    const std::int64_t index =
        (static_cast<std::int64_t>(n - 1) * (angle - mAngleMin) * 10 / (mAngleMax - mAngleMin) + 5) / 10;
    return static_cast<long>(std::clamp<std::int64_t>(index, 0, n - 1));
}

long CZulKnobControl::IndexToStateId(long index) const
{
    const long n = GetIndexRange();
    const long states = mStateBitmap != nullptr ? mStateBitmap->GetStateCount() : 0;
    if (n < 2 || states < 1) {
        return 0;
    }
    // Same rounding over the states, e.g. 64 states, n 11, index 5 gives 315, then 320 / 10 = 32.
    const std::int64_t id = (static_cast<std::int64_t>(states - 1) * index * 10 / (n - 1) + 5) / 10;
    return static_cast<long>(std::clamp<std::int64_t>(id, 0, states - 1));
}

void CZulKnobControl::UpdateCache()
{
    const CZulValue* value = Value(0);
    mStateId = IndexToStateId(value != nullptr ? value->GetIndex() : 0);
}

void CZulKnobControl::Draw(UL::ADrawInfo* drawInfo)
{
    if (drawInfo == nullptr || mStateBitmap == nullptr || !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    mStateBitmap->DrawState(drawInfo, GT::CPointT<long>(mRect.left, mRect.top), mStateId);
}

void CZulKnobControl::BeginDrag(CZulMouseInfo* info)
{
    sCurrentPosition = info->GetPoint();
    if (ResetOnDefaultClick(info)) {
        sCurrentPosition = GT::CPointT<long>(kNoPosition, kNoPosition);
    }
}

void CZulKnobControl::EndDrag(CZulMouseInfo*)
{
    sCurrentPosition = GT::CPointT<long>(kNoPosition, kNoPosition);
}

bool CZulKnobControl::DoDrag(CZulMouseInfo* info)
{
    const GT::CPointT<long> point = info->GetPoint();
    if (point == sCurrentPosition) {
        return false;
    }
    const long a0 = MousePositionToAngle(sCurrentPosition);
    const long a1 = MousePositionToAngle(point);
    // A step over 180 degrees crosses straight below the centre, e.g. 350 to 5; it is ignored and
    // sCurrentPosition stays, so the value does not jump between range ends.
    if (std::labs(a1 - a0) > 180) {
        return false;
    }
    sCurrentPosition = point;
    ModifyValueIndex(AngleToIndex(a1));
    return true;
}
