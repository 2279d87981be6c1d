#pragma once
// The host's cursor service: the framework's cursor types as pointer shapes on the owner's
// window, and the busy cursor of the framework's wait scopes.

#include "GE/Zul/Control/ZulCursor.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"
#include "Platform/Ui/Window.h"

class CCursor : public CZulCursor {
public:
    // Installs the process-wide service as the framework's; every call installs it again.
    static void Initialize();

    // A type outside 0..15 makes the view the owner and leaves the shape as it is.
    void SetCursor(EType type, CZulView& view) override;
    void ResetCursor() override;

    // The shape a type shows; the arrow outside 0..15.
    static Platform::Ui::CWindow::ECursor Shape(EType type);
};

// The framework's clock and sleep as built in, with the busy cursor over every window.
class CMacTimeBase : public IZulTimeBase {
public:
    // Shown at once, whatever the delay, and flushed so it shows while the loop is blocked.
    void StartWaitCursor(long delay) const override;
    void EndWaitCursor() const override;
};

// The process-wide time base, made on first use; start-up installs it.
CMacTimeBase* TimeBaseA();
