#pragma once
// The panes of a window built from an interface file: the registered pane types
// ("QxTextTablePane", "QxHeaderPane", "QxTextHeaderPane", "QxMultiScrollerPane") become
// pane objects with the file's settings, nested as their views are, and are finished once
// all exist. A broken setting is a refusal, not a crash.

#include "GE/LibLinux/HIToolbox/Pane.h"
#include "Platform/Ui/WidgetHandle.h"

#include <memory>
#include <vector>

class CPaneWindow {
public:
    // Registers the pane types, so that interface files can name them.
    static bool RegisterPaneTypes();

    // Builds the panes below `window`; false (and no panes) on a refused setting.
    bool Build(Platform::Ui::WidgetRef window);
    CPane* FindPaneByID(PaneIDT id) { return mRoot.FindPaneByID(id); }
    OSType LastRefusal() const { return mRefusal; }

private:
    void Collect(Platform::Ui::WidgetRef widget, CPane* super, double x, double y);

    CPane mRoot{0};
    std::vector<std::unique_ptr<CPane>> mPanes;
    OSType mRefusal = 0;
};
