/*
 * Implements a slider over one integer value: a knob bitmap moves along a vertical or horizontal
 * track, with index 0 at the bottom or left and the last index at the other end. UpdateCache
 * places the knob from the value's index. A press on the knob drags it by its grab point, while a
 * press elsewhere jumps the knob to centre on the pointer. Each move goes through
 * ModifyValueIndex. The press position and grab offset are static, so all sliders share them.
 */
#include "GE/Zul/Control/ZulSliderControl.h"

#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/UL/Linux/DrawInfo.h"

#include <algorithm>
#include <cstdlib>

GT::CPointT<long> CZulSliderControl::sCurrentPosition(CZulSliderControl::kNoPosition, CZulSliderControl::kNoPosition);
GT::CPointT<long> CZulSliderControl::sMouseOffset;

const std::string& CZulSliderControl::Type()
{
    static const std::string sType = "slider";
    return sType;
}

bool CZulSliderControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulSingleDragControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& text = it->mContent;
        const std::string absolute = GetAbsoluteName();
        const char* name = absolute.c_str();
        // Handled keywords are erased and the others stay for later conversion; the knob bitmap is
        // required, which is checked after the loop.
        if (it->mName == "bitmapRef") {
            CZulResourceManager* resources = GetResourceManager();
            mKnobBitmap = resources != nullptr ? resources->FindBitmap(text) : nullptr;
            if (mKnobBitmap == nullptr) {
                return Report(FormatString("Unable to find bitmap for slider. : %s : %s\n", name, text.c_str()));
            }
        } else if (it->mName == "direction") {
            long direction = 0;
            if (!ParseString(text, direction)) {
                return Report(FormatString("Direction is invalid for slider. : %s : %s\n", name, text.c_str()));
            }
            if (direction != 0 && direction != 1) {
                return Report(FormatString("Direction must be 0 or 1 for slider. : %s : %s\n", name, text.c_str()));
            }
            mHorizontal = direction == 1;
        } else if (it->mName == "resolution") {
            long resolution = 0;
            if (!ParseString(text, resolution)) {
                return Report(FormatString("Resolution is invalid for slider. : %s : %s\n", name, text.c_str()));
            }
            if (resolution < 1) {
                return Report(FormatString("Resolution must be 1 over for slider. : %s : %s\n", name, text.c_str()));
            }
            // Values above the 32-bit maximum are cut to it.
            mResolution = static_cast<std::int32_t>(std::min(resolution, 0x7FFFFFFFL));
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    if (mKnobBitmap == nullptr) {
        return Report(FormatString("There is no bitmap reference for slider. : %s.\n", GetAbsoluteName().c_str()));
    }
    return true;
}

bool CZulSliderControl::Create(CZulPanel* parent)
{
    if (!CreateOnIntegerValue(parent, "slider", mKnobBitmap)) {
        return false;
    }
    const GT::CSizeT<long> knob = KnobSize();
    // The knob must be shorter than the track along its axis, which leaves it room to move.
    if (!mHorizontal && knob.height >= mRect.bottom - mRect.top) {
        return Report(
            FormatString("Knob height must be less than base height for slider. : %s\n", GetAbsoluteName().c_str()));
    }
    if (mHorizontal && knob.width >= mRect.right - mRect.left) {
        return Report(
            FormatString("Knob width must be less than base width for slider. : %s\n", GetAbsoluteName().c_str()));
    }
    return true;
}

GT::CSizeT<long> CZulSliderControl::KnobSize() const
{
    return mKnobBitmap != nullptr ? mKnobBitmap->GetStateSize() : GT::CSizeT<long>();
}

GT::CPointT<long> CZulSliderControl::IndexToKnobPosition(long index) const
{
    const GT::CSizeT<long> knob = KnobSize();
    const long n = GetIndexRange();
    long start = 0;
    long end = 0;
    GT::CPointT<long> position;
    if (mHorizontal) {
        position.y = (mRect.top + mRect.bottom) / 2 - knob.height / 2;
        start = mRect.left;
        end = mRect.right - knob.width;
    } else {
        position.x = (mRect.left + mRect.right) / 2 - knob.width / 2;
        // Vertically the knob starts at the bottom, so higher indices move it up.
        start = mRect.bottom - knob.height;
        end = mRect.top;
    }
    long along = start;
    if (n >= 2) {
        // Rounds to the nearest pixel through tenths. E.g. start 180, end 0, n 11, index 3: (1800
        // - 540 + 5) / 10 = 126. With fewer than two indices the knob rests at start.
        along = static_cast<long>(
            (static_cast<std::int64_t>(start) * 10 + static_cast<std::int64_t>(end - start) * index * 10 / (n - 1) + 5) /
            10);
        along = std::clamp(along, std::min(start, end), std::max(start, end));
    }
    (mHorizontal ? position.x : position.y) = along;
    return position;
}

long CZulSliderControl::MousePositionToIndex(const GT::CPointT<long>& point) const
{
    const GT::CSizeT<long> knob = KnobSize();
    const long n = GetIndexRange();
    if (n < 2) {
        return 0;
    }
    long t = 0;
    long d = 0;
    long start = 0;
    long end = 0;
    if (mHorizontal) {
        t = point.x - sMouseOffset.x;
        // d is how far the pointer lies beyond one control width from the centre line. It widens
        // the track at both ends, so moving the pointer further away gives finer control.
        d = std::labs(point.y - (mRect.top + mRect.bottom) / 2) - (mRect.bottom - mRect.top);
        d = std::max(d, 0L);
        start = mRect.left - d;
        end = mRect.right - knob.width + d;
    } else {
        t = point.y - sMouseOffset.y;
        d = std::labs(point.x - (mRect.left + mRect.right) / 2) - (mRect.right - mRect.left);
        d = std::max(d, 0L);
        start = mRect.bottom - knob.height + d;
        end = mRect.top - d;
    }
    if (end == start) {
        return 0;
    }
    // The inverse of IndexToKnobPosition, computed in tenths: with its numbers and d 0, an edge at
    // 126 gives (10 x -54 x 10 / -180 + 5) / 10 = 3.
    std::int64_t index = (static_cast<std::int64_t>(n - 1) * (t - start) * 10 / (end - start) + 5) / 10;
    if (mResolution > 1) {
        const CZulValue* value = Value(0);
        const std::int64_t current = value != nullptr ? value->GetIndex() : 0;
        // With a resolution, the result keeps the current value's remainder and takes only whole
        // multiples from the pointer. E.g. resolution 5, current 7 and pointer index 13 give 2 +
        // 10 = 12.
        index = (current - (current / mResolution) * mResolution) + (index / mResolution) * mResolution;
    }
    return static_cast<long>(std::clamp<std::int64_t>(index, 0, n - 1));
}

void CZulSliderControl::UpdateCache()
{
    const CZulValue* value = Value(0);
    mKnobPosition = IndexToKnobPosition(value != nullptr ? value->GetIndex() : 0);
}

void CZulSliderControl::Draw(UL::ADrawInfo* drawInfo)
{
    // Nothing is drawn when the control lies outside the draw region; the knob is state 0 of the
    // bitmap.
    if (drawInfo == nullptr || mKnobBitmap == nullptr || !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    mKnobBitmap->DrawState(drawInfo, mKnobPosition, 0);
}

void CZulSliderControl::BeginDrag(CZulMouseInfo* info)
{
    const GT::CPointT<long> point = info->GetPoint();
    sCurrentPosition = point;
    // A press that ResetOnDefaultClick handles clears the stored position and ends the handling
    // here.
    if (ResetOnDefaultClick(info)) {
        sCurrentPosition = GT::CPointT<long>(kNoPosition, kNoPosition);
        return;
    }
    const GT::CSizeT<long> knob = KnobSize();
    const GT::CRectT<long> knobRect(mKnobPosition.x, mKnobPosition.y, mKnobPosition.x + knob.width,
                                    mKnobPosition.y + knob.height);
    // On the knob, the grab offset keeps that point under the pointer while dragging.
    if (IsInside(knobRect, point)) {
        sMouseOffset = GT::CPointT<long>(point.x - mKnobPosition.x, point.y - mKnobPosition.y);
        return;
    }
    // Elsewhere, the offset along the track is half the knob, so the value jumps to centre the
    // knob on the pointer.
    if (mHorizontal) {
        sMouseOffset = GT::CPointT<long>(knob.width / 2, point.y - mKnobPosition.y);
    } else {
        sMouseOffset = GT::CPointT<long>(point.x - mKnobPosition.x, knob.height / 2);
    }
    ModifyValueIndex(MousePositionToIndex(point));
}

void CZulSliderControl::EndDrag(CZulMouseInfo*)
{
    sCurrentPosition = GT::CPointT<long>(kNoPosition, kNoPosition);
}

bool CZulSliderControl::DoDrag(CZulMouseInfo* info)
{
    const GT::CPointT<long> point = info->GetPoint();
    // An unmoved pointer changes nothing and returns false.
    if (point == sCurrentPosition) {
        return false;
    }
    sCurrentPosition = point;
    ModifyValueIndex(MousePositionToIndex(point));
    return true;
}
