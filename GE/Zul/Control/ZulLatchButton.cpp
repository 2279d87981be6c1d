/*
 * On each release inside the button, its first integer value flips between the results of the on
 * and off expressions. UpdateCache picks the state from whether the value equals the on result and
 * whether the button is feedbacking, with a further state when the enable condition disables it.
 * The expressions are kept and evaluated again at each use.
 */
#include "GE/Zul/Control/ZulLatchButton.h"

#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <algorithm>

const std::string& CZulLatchButton::Type()
{
    static const std::string sType = "latchButton";
    return sType;
}

bool CZulLatchButton::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulButton::ConvertFromElementDefs(elements)) {
        return false;
    }
    if (mValueRefs.empty()) {
        return Report(FormatString("There is no value reference for latch button. : %s\n", GetAbsoluteName().c_str()));
    }
    for (auto it = elements.begin(); it != elements.end();) {
        const bool on = it->mName == "onValue";
        if (!on && it->mName != "offValue") {
            ++it;
            continue;
        }
        CZulExpression expression(it->mContent);
        long result = 0;
        // This evaluation only checks the expression against mValueRefs; the expression is stored,
        // not the result.
        if (!expression.EvaluateFirst(result, mValueRefs)) {
            return Report(FormatString(on ? "Unable to interpret on value for latch button. : %s : %s\n"
                                          : "Unable to interpret off value for latch button. : %s : %s\n",
                                       GetAbsoluteName().c_str(), it->mContent.c_str()));
        }
        (on ? mOnValue : mOffValue) = expression;
        it = elements.erase(it);
    }
    return true;
}

bool CZulLatchButton::Create(CZulPanel* parent)
{
    if (!CZulButton::Create(parent)) {
        return Report(FormatString("Unable to create latch button. : %s", GetAbsoluteName().c_str()));
    }
    // The states are off, off feedbacking, on and on feedbacking, plus a fifth for disabled when
    // an enable condition exists.
    const long required = HasEnableCondition() ? 5 : 4;
    if (GetStateCount() < required) {
        return Report(FormatString("Latch button bitmap must have %ld states. : %s\n", required,
                                   GetAbsoluteName().c_str()));
    }
    const CZulValue* value = Value(0);
    if (value == nullptr || value->GetType() != 0) {
        return Report(FormatString("Referred value type must be integer for latch button. : %s\n",
                                   GetAbsoluteName().c_str()));
    }
    return true;
}

long CZulLatchButton::GetOn() const
{
    long result = 0;
    // An expression that fails to evaluate counts as 0.
    return mOnValue.Evaluate(result, mValueRefs) ? result : 0;
}

long CZulLatchButton::GetOff() const
{
    long result = 0;
    return mOffValue.Evaluate(result, mValueRefs) ? result : 0;
}

void CZulLatchButton::UpdateCache()
{
    if (EvaluateEnableCondition() == 0) {
        // A disabled button shows the last state, capped at index 4, e.g. 5 states gives 4.
        SetStateId(std::clamp(GetStateCount() - 1, 0L, 4L));
        return;
    }
    const CZulValue* value = Value(0);
    const bool on = value != nullptr && value->GetInteger() == GetOn();
    SetStateId((on ? 2 : 0) + (IsFeedbacking() ? 1 : 0));
}

void CZulLatchButton::HandleRelease(CZulMouseInfo* info)
{
    CZulButton::HandleRelease(info);
    CZulValue* value = Value(0);
    CZulBufferManager* buffers = GetBufferManager();
    if (!mInside || value == nullptr || value->Spec() == nullptr || buffers == nullptr) {
        return;
    }
    const long on = GetOn();
    // Any value other than the exact on result switches to on; only the on result switches to off.
    long next = value->GetInteger() == on ? GetOff() : on;
    const long lower = value->Spec()->mLower;
    const long upper = value->Spec()->mUpper;
    // The bounds are ordered first, so lower 10 and upper 0 still clamp to 0 .. 10.
    next = std::clamp(next, std::min(lower, upper), std::max(lower, upper));
    // The message and view update follow the change, and the modified values are cleared last.
    buffers->ModifyValueInteger(value, next);
    buffers->SendMessage();
    buffers->UpdateView();
    buffers->ClearModifiedValues();
}
