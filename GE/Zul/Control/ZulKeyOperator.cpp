/*
 * Implements the single-value key strategy. An arrow key down sets mStep, steps the index at once
 * and arms timer slot 0 for the first repeat. A key up clears the step and arms the focus timeout.
 * Each timer tick while the control is active either repeats the step or, with no step,
 * deactivates the control once the focus time has run out and no drag is in progress. Presses and
 * wheel turns activate the control, and activation resets the step and the timer.
 */
#include "GE/Zul/Control/ZulKeyOperator.h"

#include "GE/Zul/Control/ZulDragControl.h"
#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <algorithm>

const std::int32_t CZulSingleKeyOperator::sTimeouts[3] = {4000, 200, 50};

namespace {

bool IsArrow(int code)
{
    return code == CZulKeyInfo::KeyUp || code == CZulKeyInfo::KeyDown || code == CZulKeyInfo::KeyLeft ||
           code == CZulKeyInfo::KeyRight;
}

} // namespace

CZulSingleKeyOperator::CZulSingleKeyOperator(IZulSingleControl& single)
    : CZulKeyOperator(single.Control()), mSingle(&single)
{
}

long CZulSingleKeyOperator::GetIndexRange() const
{
    return mSingle->GetIndexRange();
}

// Kinds 0 to 2 index sTimeouts; any other kind, such as TimerRemove, clears slot 0.
void CZulSingleKeyOperator::SetTimeCounter(int kind)
{
    if (kind >= 0 && kind <= 2) {
        mTimeCounter.Set(0, sTimeouts[kind]);
    } else {
        mTimeCounter.Remove(0);
    }
}

bool CZulSingleKeyOperator::IsTimeout() const
{
    return mTimeCounter.IsTimeout(0);
}

bool CZulSingleKeyOperator::HandleKey(CZulKeyInfo* info)
{
    if (!IsArrow(info->mKeyCode)) {
        return false;
    }
    if (info->mType == CZulKeyInfo::TypeDown) {
        long size = 1;
        if ((info->mModifiers & 1) != 0) {
            // Shift steps by min(10, range / 2): range 128 gives 10, range 7 gives 3, and range 1
            // gives 0, which changes nothing.
            size = std::min(10L, GetIndexRange() / 2);
        }
        // Up and right raise the index; down and left lower it.
        const bool up = info->mKeyCode == CZulKeyInfo::KeyUp || info->mKeyCode == CZulKeyInfo::KeyRight;
        mStep = up ? size : -size;
        IncreaseValueIndex();
        SetTimeCounter(TimerFirstRepeat);
        return true;
    }
    if (info->mType == CZulKeyInfo::TypeUp) {
        mStep = 0;
        SetTimeCounter(TimerFocus);
        return true;
    }
    return false;
}

void CZulSingleKeyOperator::IncreaseValueIndex()
{
    CZulValue* value = mControl.Value(-1);
    // Only values whose spec is integer are stepped.
    if (value == nullptr || value->Spec() == nullptr || !value->Spec()->IsInteger()) {
        return;
    }
    const long range = GetIndexRange();
    if (range <= 0) {
        return;
    }
    const long current = value->GetIndex();
    // The index is clamped to 0..range-1 and written through the single control only when it
    // changes.
    const long next = std::clamp(current + mStep, 0L, range - 1);
    if (next != current) {
        mSingle->ModifyValueIndex(next);
    }
}

bool CZulSingleKeyOperator::HandleTimer(CZulTimerInfo*)
{
    if (!mControl.IsActive()) {
        return false;
    }
    if (mStep == 0) {
        if (!mControl.IsDragging() && IsTimeout()) {
            mControl.Activate(false);
        }
        return false;
    }
    if (IsTimeout()) {
        IncreaseValueIndex();
        SetTimeCounter(TimerRepeat);
    }
    return false;
}

bool CZulSingleKeyOperator::HandleMouse(CZulMouseInfo* info)
{
    switch (info->mType) {
    case CZulMouseInfo::TypePress:
    case CZulMouseInfo::TypeDoublePress:
        if (!mControl.IsActive()) {
            mControl.Activate(true);
        }
        return true;
    case CZulMouseInfo::TypeRelease:
    case CZulMouseInfo::TypeMove:
        // A release or move during a drag rearms the focus timeout, so the control stays active
        // for that long after the drag ends.
        if (mControl.IsDragging()) {
            SetTimeCounter(TimerFocus);
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool CZulSingleKeyOperator::HandleWheel(CZulWheelInfo*)
{
    // Returns false so the wheel event still reaches the control's own handling.
    mControl.Activate(true);
    return false;
}

void CZulSingleKeyOperator::Activate(bool active)
{
    SetTimeCounter(active ? TimerFocus : TimerRemove);
    mStep = 0;
}
