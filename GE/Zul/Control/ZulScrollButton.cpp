/*
 * Moves a scroll bar's window by a fixed step from a button. A press shifts the current range
 * lower and upper values (references 0 and 1) together, within the scroll range (references 2 and
 * 3). Release sets the operated value (reference 4) to 1. Each change goes to the buffer manager
 * as modify, send, update view, then clear.
 */
#include "GE/Zul/Control/ZulScrollButton.h"

#include "GE/Zul/Control/ZulScrollControl.h"
#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <algorithm>

const std::string& CZulScrollButton::Type()
{
    static const std::string sType = "scrollButton";
    return sType;
}

bool CZulScrollButton::ConvertFromElementDefs(CZulElementDefs& elements)
{
    // The button reads its references from the script's keywords, not from "valueRef": the
    // increment button's conversion would find none, so the check waits for creation.
    return CZulIncrementButton::ConvertFromElementDefs(elements) &&
           CZulScrollControl::ConvertScrollRefs(elements, mValueRefs);
}

bool CZulScrollButton::Create(CZulPanel* parent)
{
    if (!CZulIncrementButton::Create(parent)) {
        return Report(FormatString("Unable to create scroll button. : %s\n", GetAbsoluteName().c_str()));
    }
    return true;
}

void CZulScrollButton::IncreaseValueIndex()
{
    CZulValue* values[4] = {Value(0), Value(1), Value(2), Value(3)};
    CZulBufferManager* buffers = GetBufferManager();
    if (values[0] == nullptr || values[1] == nullptr || values[2] == nullptr || values[3] == nullptr ||
        buffers == nullptr) {
        return;
    }
    const long cl = values[0]->GetIndex();
    const long span = values[1]->GetIndex() - cl;
    const long sl = values[2]->GetIndex();
    const long free = CZulScrollControl::GetLowerScrollRange(*values[0], *values[1], *values[2], *values[3]);
    // The window keeps its span, and its lower end stays within sl..sl + free. E.g. cl 10, cu 30,
    // sl 0, su 100 give span 20 and free 80: a step of 5 moves the window to 15..35, and a step of
    // -20 stops it at 0..20. With no free range the lower end snaps to sl.
    const long target = free > 0 ? std::clamp(cl + static_cast<long>(mDeltaValue), sl, sl + free) : sl;
    if (target == cl) {
        return;
    }
    buffers->ModifyValueIndex(values[0], target);
    buffers->ModifyValueIndex(values[1], target + span);
    buffers->SendMessage();
    buffers->UpdateView();
    buffers->ClearModifiedValues();
}

void CZulScrollButton::HandleRelease(CZulMouseInfo* info)
{
    // The base release runs first; then the operated value marks the end of the gesture.
    CZulIncrementButton::HandleRelease(info);
    CZulBufferManager* buffers = GetBufferManager();
    if (Value(4) == nullptr || buffers == nullptr) {
        return;
    }
    buffers->ModifyValueIndex(Value(4), 1);
    buffers->SendMessage();
    buffers->UpdateView();
    buffers->ClearModifiedValues();
}
