#pragma once
// The script's "voiceMonitor": a pop-up edit that takes part in its panel's layout, value
// binding and timer ticks but draws nothing and never opens its editor.

#include "GE/Zul/Control/ZulPopEditControl.h"

#include <string>
#include <vector>

class CVoiceMonitor : public CZulPopEditControl {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    void UpdateCache() override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    std::string GetText() const override { return {}; }
    void DoPopup() override {}
    bool HandleTimer(CZulTimerInfo* info) override;
    const std::string& GetType() const override { return Type(); }

private:
    std::vector<std::string> mTexts; // nothing fills it
};
