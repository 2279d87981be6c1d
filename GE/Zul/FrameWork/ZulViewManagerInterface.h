#pragma once
// What the framework core needs of the view layer's manager: it receives the script's panel
// definitions, builds the root panels, refreshes views on value changes and carries the window
// positions of the root panels. The view layer implements it; the framework root owns it.

#include "GE/Zul/FrameWork/ZulDef.h"

#include <cstddef>
#include <string>
#include <vector>

class CZulBufferManager;
class CZulResourceManager;
class CZulTextOut;
class CZulValue;
class CZulProgressBar;

class IZulViewManager {
public:
    virtual ~IZulViewManager() = default;

    virtual void AddPanelTypeDef(const CZulTypeDef& def) = 0;
    virtual void AddRootPanelDef(const CZulDef& def) = 0;
    virtual bool Create(CZulBufferManager& buffers, CZulResourceManager& resources) = 0;
    virtual void Initialize() = 0;
    virtual void SetMonitorOut(CZulTextOut* out) = 0;
    virtual void SetProgressBar(CZulProgressBar*) {}
    // Every view bound to one of the values refreshes.
    virtual void Update(const std::vector<CZulValue*>& values) = 0;

    // Root panels in script order, for "WindowPosition.txt".
    virtual std::size_t GetRootPanelCount() const = 0;
    virtual std::string GetRootPanelName(std::size_t index) const = 0;
    virtual bool IsRootPanelOpen(std::size_t index) const = 0;
    // Closing records the window's final position into the panel.
    virtual void CloseRootPanel(std::size_t index) = 0;
    virtual void GetWindowPosition(std::size_t index, long& x, long& y) const = 0;
    virtual void SetWindowPosition(std::size_t index, long x, long y) = 0;

    // Diagnostic listings: the root panels with their views, and every view's absolute name.
    virtual void Dump(CZulTextOut&) const {}
    virtual void DumpAbsoluteName(CZulTextOut&) const {}
};
