/*
 * A play or stop button for the pattern and arrangement previews. Create decides from the script's
 * function whether this is a stop button. Draw moves a stop button's bitmap state up by two for
 * that one draw. DoAction sends the function to the domain's matching play or stop call.
 */
#include "GE/QXE_Editor/Executable/Com/PlayButton.h"

#include "GE/QXE_Editor/Executable/Com/Domain.h"
#include "General/Com/Controls/Utilities.h"

bool CPlayButton::sIsScopeButtonFuncPattern = false;

const std::string& CPlayButton::Type()
{
    static const std::string sType = "playButton";
    return sType;
}

bool CPlayButton::Create(CZulPanel* parent)
{
    if (!ADomainButton::Create(parent)) {
        return false;
    }
    mIsStop = GetFunction() == "StopPattern" || GetFunction() == "StopArrange";
    return true;
}

void CPlayButton::Draw(UL::ADrawInfo* drawInfo)
{
    if (!mIsStop) {
        ADomainButton::Draw(drawInfo);
        return;
    }
    const long state = GetStateId();
    // With the shift, a stop button in state 1 draws state 3; state 1 is then put back, so the
    // stored state never changes.
    SetStateId(state + 2);
    ADomainButton::Draw(drawInfo);
    SetStateId(state);
}

void CPlayButton::DoAction(const std::string& function)
{
    if (function == "PlayPattern") {
        Domain().PlayPattern(false);
    } else if (function == "StopPattern") {
        // sIsScopeButtonFuncPattern is set only for the StopPattern call and is reset as this
        // scope ends.
        const U::CFlagScope scope(sIsScopeButtonFuncPattern);
        Domain().StopPattern(true);
    } else if (function == "PlayArrange") {
        Domain().PlayArrange(false);
    } else if (function == "StopArrange") {
        Domain().StopArrange(true);
    }
}
