#pragma once
// The play and stop buttons of the pattern and arrangement previews ("function" PlayPattern,
// StopPattern, PlayArrange or StopArrange). A stop button draws from the bitmap's states 2 and
// 3, so a play and a stop button can share one four-state strip; every preview start and stop
// redraws them.

#include "GE/QXE_Editor/Executable/Com/CommandButton.h"
#include "General/Com/Preview.h"

class CPlayButton : public ADomainButton, public CPreview::IListener {
public:
    static const std::string& Type();
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    const std::string& GetType() const override { return Type(); }
    void DoAction(const std::string& function) override;
    void Handle(CPreview::IListener::EEvent) override { Invalidate(nullptr); }
    bool IsStop() const { return mIsStop; }

    // True while the play button's stop command is carried out: further stop presses then step
    // the pattern grid through its stop states.
    static bool sIsScopeButtonFuncPattern;

private:
    bool mIsStop = false;
};
