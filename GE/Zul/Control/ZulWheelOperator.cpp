/*
 * Turns wheel records into index changes of a single-value control's integer value: ToIncrement
 * converts the delta to whole steps and IncreaseValueIndex clamps the new index into the range
 * before handing it to the control.
 */
#include "GE/Zul/Control/ZulWheelOperator.h"

#include "GE/Zul/Control/ZulDragControl.h"
#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <algorithm>
#include <cmath>

CZulSingleWheelOperator::CZulSingleWheelOperator(IZulSingleControl& single)
    : CZulWheelOperator(single.Control()), mSingle(single)
{
}

void CZulSingleWheelOperator::HandleWheel(CZulWheelInfo& info)
{
    if (info.mHorizontal != 0) {
        return;
    }
    IncreaseValueIndex(ToIncrement(info));
}

long CZulSingleWheelOperator::GetIndexRange() const
{
    return mSingle.GetIndexRange();
}

long CZulSingleWheelOperator::ToIncrement(const CZulWheelInfo& info) const
{
    // The host's delta is trusted only within a sane range.
    const double steps = info.mDelta / 1000.0;
    // Example: delta 2500 gives 2 steps and 999 gives 0; the fraction is cut toward zero and a
    // non-finite result counts as 0.
    long n = std::isfinite(steps) ? static_cast<long>(std::clamp(steps, -1.0e6, 1.0e6)) : 0;
    if ((info.mModifiers & 1) != 0) {
        // Example: range 100 and n 8 give min(80, 50) = 50, while n -8 gives -80, clamped later in
        // IncreaseValueIndex.
        n = std::min(10 * n, GetIndexRange() / 2);
    }
    return n;
}

bool CZulSingleWheelOperator::IncreaseValueIndex(long n)
{
    CZulValue* value = mControl.Value(-1);
    if (value == nullptr || value->Spec() == nullptr || !value->Spec()->IsInteger()) {
        return false;
    }
    const long range = GetIndexRange();
    if (range <= 0) {
        return false;
    }
    const long i = value->GetIndex();
    // Example: index 95, n 10, range 100 give 99; an unchanged index returns false and leaves the
    // control alone.
    const long j = std::clamp(i + n, 0L, range - 1);
    if (j == i) {
        return false;
    }
    mSingle.ModifyValueIndex(j);
    return true;
}
