/*
 * Steps the index of value 0 by mDeltaValue on a press. While the button is held it steps again
 * after sTimeouts[0] and then every sTimeouts[1] through timer slot 0, and a release removes that
 * slot.
 */
#include "GE/Zul/Control/ZulIncrementButton.h"

#include "GE/Zul/Control/ZulDragControl.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <algorithm>

const std::int32_t CZulIncrementButton::sTimeouts[2] = {200, 50};

const std::string& CZulIncrementButton::Type()
{
    static const std::string sType = "incrementButton";
    return sType;
}

bool CZulIncrementButton::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulButton::ConvertFromElementDefs(elements)) {
        return false;
    }
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName != "deltaValue") {
            ++it;
            continue;
        }
        long delta = 0;
        if (!ParseString(it->mContent, delta)) {
            return Report(FormatString("Increment button delta value is invalid. : %s : %s\n",
                                       GetAbsoluteName().c_str(), it->mContent.c_str()));
        }
        // The step is narrowed to 32 bits and may be negative; a later deltaValue element
        // overrides an earlier one.
        mDeltaValue = static_cast<std::int32_t>(delta);
        it = elements.erase(it);
    }
    return true;
}

void CZulIncrementButton::IncreaseValueIndex()
{
    CZulValue* value = Value(0);
    if (value == nullptr) {
        return;
    }
    const long range = GetValueIndexRange(value);
    if (range < 1) {
        return;
    }
    const long current = value->GetIndex();
    // The new index is clamped to 0..range-1 and written only when it changes: with range 5, index
    // 4 and delta 3 the clamp gives 4, so nothing is modified.
    const long index = std::clamp(current + static_cast<long>(mDeltaValue), 0L, range - 1);
    if (index != current) {
        ModifyValueIndexAndUpdate(value, index);
    }
}

void CZulIncrementButton::HandlePress(CZulMouseInfo* info)
{
    CZulButton::HandlePress(info);
    IncreaseValueIndex();
    mTimer.Set(0, sTimeouts[0]);
}

bool CZulIncrementButton::HandleTimer(CZulTimerInfo* info)
{
    if (CZulButton::HandleTimer(info)) {
        return true;
    }
    // A repeat happens only when the base button did not take the tick and the control is active,
    // pressed and has an expired slot 0; each repeat rearms the slot with the shorter timeout.
    if (IsActive() && IsPressing() && mTimer.Contains(0) && mTimer.IsTimeout(0)) {
        IncreaseValueIndex();
        mTimer.Set(0, sTimeouts[1]);
    }
    return false;
}

void CZulIncrementButton::HandleRelease(CZulMouseInfo* info)
{
    CZulButton::HandleRelease(info);
    mTimer.Remove(0);
}
