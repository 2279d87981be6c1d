#pragma once
// The panes of a window built from an interface file: the registered pane types
// ("QxTextTablePane", "QxHeaderPane", "QxTextHeaderPane", "QxMultiScrollerPane") become
// pane objects with the file's settings, nested as their views are, and are finished once
// all exist. A broken setting is a refusal, not a crash. The panes draw in their views,
// headers take clicks and edge drags, and scrollers get live scroll bars.

#include "GE/LibLinux/HIToolbox/Pane.h"
#include "Platform/Ui/WidgetHandle.h"

#include <memory>
#include <vector>

class CPaneWindow {
public:
    // Registers the pane types, so that interface files can name them.
    static bool RegisterPaneTypes();
    // The width of a scroller's bars.
    static constexpr int kScrollBarWidth = 15;

    CPaneWindow() = default;
    CPaneWindow(const CPaneWindow&) = delete;
    CPaneWindow& operator=(const CPaneWindow&) = delete;
    // The views stop reporting to the panes, which go.
    ~CPaneWindow();

    // Builds the panes below `window`; false (and no panes) on a refused setting.
    bool Build(Platform::Ui::WidgetRef window);
    CPane* FindPaneByID(PaneIDT id) { return mRoot.FindPaneByID(id); }
    OSType LastRefusal() const { return mRefusal; }

private:
    void Collect(Platform::Ui::WidgetRef widget, CPane* super, double x, double y);
    void Connect(CPane& pane);
    void Disconnect();

    CPane mRoot{0};
    std::vector<std::unique_ptr<CPane>> mPanes;
    std::vector<Platform::Ui::CWidgetHandle> mViews;  // kept alive while they report to us
    OSType mRefusal = 0;
};
