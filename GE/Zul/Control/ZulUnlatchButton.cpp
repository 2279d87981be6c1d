/*
 * A button that calls a named function through the function manager. With action 0 the call
 * happens on the press; otherwise it happens on a release inside the button. Reading adds the
 * function, its arguments and the action to the button's elements, and Create demands enough
 * bitmap states. UpdateCache picks the state, and IsEnable reads it back.
 */
#include "GE/Zul/Control/ZulUnlatchButton.h"

#include "GE/Zul/FrameWork/ZulFunctionManager.h"
#include "GE/Zul/FrameWork/ZulString.h"

#include <algorithm>

const std::string& CZulUnlatchButton::Type()
{
    static const std::string sType = "unlatchButton";
    return sType;
}

bool CZulUnlatchButton::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulButton::ConvertFromElementDefs(elements)) {
        return false;
    }
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName == "function") {
            mFunction = it->mContent;
        } else if (it->mName == "arguments") {
            mArguments = it->mContent;
        } else if (it->mName == "action") {
            long action = 0;
            // An unparsable action is ignored, leaving the previous value, 0 by default.
            if (ParseString(it->mContent, action)) {
                mAction = static_cast<std::int32_t>(action);
            }
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    return true;
}

bool CZulUnlatchButton::Create(CZulPanel* parent)
{
    if (!CZulButton::Create(parent)) {
        return Report(FormatString("Unable to create unlatch button. : %s", GetAbsoluteName().c_str()));
    }
    // The third state is needed only with an enable condition, since UpdateCache uses state 2 for
    // the disabled image.
    const long required = HasEnableCondition() ? 3 : 2;
    if (GetStateCount() < required) {
        return Report(FormatString("Unlatch button bitmap must have %ld states. : %s\n", required,
                                   GetAbsoluteName().c_str()));
    }
    return true;
}

void CZulUnlatchButton::UpdateCache()
{
    if (EvaluateEnableCondition() == 0) {
        // Disabled picks the last state, capped at 2: 2 states give 1, and 3 or more give 2.
        // Enabled picks 1 while feedbacking and 0 otherwise.
        SetStateId(std::clamp(GetStateCount() - 1, 0L, 2L));
    } else {
        SetStateId(IsFeedbacking() ? 1 : 0);
    }
}

void CZulUnlatchButton::HandlePress(CZulMouseInfo* info)
{
    CZulButton::HandlePress(info);
    if (mAction != 0) {
        return;
    }
    FunctionManager().Call(mFunction, mArguments, -1);
    // The call may have changed the screen; the press ends here so that the release finds no
    // drag to finish.
    mInside = false;
    SetDragging(false);
    Activate(false);
    // Exit and release are sent at once to end the press; with action 0, the release override
    // makes no call of its own.
    HandleExit(info);
    HandleRelease(info);
    Invalidate(nullptr);
}

void CZulUnlatchButton::HandleRelease(CZulMouseInfo* info)
{
    CZulButton::HandleRelease(info);
    // The call needs a nonzero action and the pointer still inside the button at release.
    if (mAction != 0 && mInside) {
        FunctionManager().Call(mFunction, mArguments, 0);
    }
}
