#pragma once
// Owner of the whole view tree: keeps the script's panel types and root panel definitions,
// builds every root panel with its child panels and controls, holds the framework-wide view
// state (focused view, active root panel, dragging view), opens root panels by name and
// carries value changes to the views.

#include "GE/Zul/Control/ZulPanel.h"
#include "GE/Zul/Control/ZulViewPositionPicker.h"
#include "GE/Zul/FrameWork/ZulDef.h"
#include "GE/Zul/FrameWork/ZulViewManagerInterface.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CZul;
class CZulTipBar;
class CZulControl;

class CZulViewManager : public IZulViewManager {
public:
    // Values are handed to the views in chunks of this many, so one pass stays bounded.
    static constexpr std::size_t kChunkSize = 8192;

    CZulViewManager();
    ~CZulViewManager() override;
    CZulViewManager(const CZulViewManager&) = delete;
    CZulViewManager& operator=(const CZulViewManager&) = delete;

    // IZulViewManager
    void AddPanelTypeDef(const CZulTypeDef& def) override { mPanelTypeDefs.push_back(def); }
    void AddRootPanelDef(const CZulDef& def) override { mRootPanelDefs.push_back(def); }
    bool Create(CZulBufferManager& buffers, CZulResourceManager& resources) override;
    void Initialize() override;
    void SetMonitorOut(CZulTextOut* out) override { mMonitorOut = out; }
    void SetProgressBar(CZulProgressBar* bar) override { mProgressBar = bar; }
    void Update(const std::vector<CZulValue*>& values) override { UpdateViews(values); }
    std::size_t GetRootPanelCount() const override { return mRootPanels.size(); }
    std::string GetRootPanelName(std::size_t index) const override;
    bool IsRootPanelOpen(std::size_t index) const override;
    void CloseRootPanel(std::size_t index) override;
    void GetWindowPosition(std::size_t index, long& x, long& y) const override;
    void SetWindowPosition(std::size_t index, long x, long y) override;

    bool PanelDefToPanel(const CZulDef& def, CZulPanel& panel);
    bool OpenRootPanel(const std::string& name);
    // True when any view changed.
    bool UpdateViews(const std::vector<CZulValue*>& values);
    bool NameToControl(const CZulName& name, CZulControl*& control) const;
    bool NameToPanel(const CZulName& name, CZulPanel*& panel) const;
    void Dump(CZulTextOut& out) const override;
    void DumpAbsoluteName(CZulTextOut& out) const override;

    CZulTypeDefs& PanelTypeDefs() { return mPanelTypeDefs; }
    std::vector<CZulDef>& RootPanelDefs() { return mRootPanelDefs; }
    CZulPanels& RootPanels() { return mRootPanels; }
    const CZulPanels& RootPanels() const { return mRootPanels; }

    // Framework-wide view state, read and written by the views themselves.
    CZulView* mFocusedView = nullptr;
    CZulPanel* mActiveRootPanel = nullptr;
    CZulView* mDraggingView = nullptr;
    CZulViewPositionPicker mPositionPicker;

    CZulBufferManager* GetBufferManager() const { return mBufferManager; }
    CZulResourceManager* GetResourceManager() const { return mResourceManager; }
    CZulTextOut* GetMonitorOut() const { return mMonitorOut; }
    CZulProgressBar* GetProgressBar() const { return mProgressBar; }

    // The framework root whose tip bar and clipboard output the views use; Zul() unless set.
    void SetRoot(CZul* root) { mRoot = root; }
    CZul& Root() const;
    CZulTipBar* GetTipBar() const;

    // Views forget themselves here when they are destroyed.
    void ForgetView(const CZulView* view);

    // While an event record travels down a root panel, panels that are let go (Initialize
    // from inside a click) and actions deferred with Defer wait until the outermost record
    // has been handled, so nothing on the call stack is destroyed under it.
    class CDispatchScope {
    public:
        CDispatchScope();
        ~CDispatchScope();
        CDispatchScope(const CDispatchScope&) = delete;
        CDispatchScope& operator=(const CDispatchScope&) = delete;

    private:
        CZulViewManager* mManager;
    };
    bool IsDispatching() const { return mDispatchDepth > 0; }
    // Runs the action at once when no record is being handled, else after the outermost one.
    void Defer(std::function<void()> action);

private:
    void EndDispatch();

    CZulTypeDefs mPanelTypeDefs;
    std::vector<CZulDef> mRootPanelDefs;
    CZulPanels mRootPanels;
    CZulBufferManager* mBufferManager = nullptr;
    CZulResourceManager* mResourceManager = nullptr;
    CZulTextOut* mMonitorOut = nullptr;
    CZulProgressBar* mProgressBar = nullptr;
    CZul* mRoot = nullptr;
    int mDispatchDepth = 0;
    std::vector<std::unique_ptr<CZulPanels>> mRetired;
    std::vector<std::function<void()>> mDeferred;
};
