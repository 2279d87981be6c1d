#pragma once
// The host's tip bar: a small window that never takes the focus, kept in step with the tip
// bar's lines, position and shown flag a few times a second.

#include "GE/Zul/Control/ZulTipBar.h"
#include "GE/Zul/FrameWork/ZulColor.h"
#include "Platform/Ui/Loop.h"
#include "Platform/Ui/Window.h"

#include <memory>

class CMacTipBar : public CZulTipBar, private Platform::Ui::IWindowListener {
public:
    CMacTipBar(const CZulColor& foreground = CZulColor(0, 0, 0),
               const CZulColor& background = CZulColor(0xFFFF, 0xFFFF, 0xFFFF));
    ~CMacTipBar() override;
    CMacTipBar(const CMacTipBar&) = delete;
    CMacTipBar& operator=(const CMacTipBar&) = delete;

    // Shows or hides the window; a changed tip is sized to its lines and redrawn.
    void Update() override;

    Platform::Ui::CWindow& Window() { return *mWindow; }
    // The size the lines need with the margins.
    GT::CPointT<long> ContentSize() const;

    static constexpr unsigned kUpdateMs = 150;
    static constexpr int kFontSize = 12;

private:
    void OnDraw(Draw::CCanvas& canvas) override;
    int LineHeight() const;

    std::unique_ptr<Platform::Ui::CWindow> mWindow;
    CZulColor mForeground;
    CZulColor mBackground;
    Platform::Ui::SourceId mTimer = 0;
};
