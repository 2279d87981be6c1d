#include "General/Com/Controls/VoiceMonitor.h"

const std::string& CVoiceMonitor::Type()
{
    static const std::string sType = "voiceMonitor";
    return sType;
}

bool CVoiceMonitor::ConvertFromElementDefs(CZulElementDefs& elements)
{
    return CZulPopEditControl::ConvertFromElementDefs(elements);
}

void CVoiceMonitor::UpdateCache()
{
    CZulPopEditControl::UpdateCache();
}

void CVoiceMonitor::Draw(UL::ADrawInfo*)
{
}

bool CVoiceMonitor::HandleTimer(CZulTimerInfo* info)
{
    // The tick goes on to the views after this one: answering "taken" here would starve every
    // later control of its panel (a list's key repeat, a tip's delay) and the panel itself.
    return CZulView::HandleTimer(info);
}
