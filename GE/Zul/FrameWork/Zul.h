#pragma once
// The framework root: reads the script, owns the managers built from it (resources, the
// parameter store, and the MIDI and view managers the host installs), the text outputs and the
// host's services, the script and data folders, and keeps window positions in
// "WindowPosition.txt".

#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulDef.h"
#include "GE/Zul/FrameWork/ZulMidiManagerInterface.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulViewManagerInterface.h"
#include "GE/Zul/FrameWork/ZulX.h"

#include <istream>
#include <memory>
#include <string>
#include <vector>

class CZulTipBar;
class CZulPopupMenu;

class CZul : public CZulX {
public:
    CZul();
    ~CZul() override;

    // Reads every top-level definition of the script into the managers' lists.
    bool ReadScript(std::istream& in);
    // Builds resources, parameter trees, MIDI objects and root panels, in this order.
    bool Create();
    // Tears the run-time state down at quit.
    void Initialize();
    void ReadPreference();
    void WritePreference() const;
    std::string WindowPositionFileName() const { return mDataFolder + "WindowPosition.txt"; }

    void SetMonitorOut(CZulTextOut* out) override;
    void SetProgressBar(std::shared_ptr<CZulProgressBar> bar);

    // The view and MIDI layers install their managers; definitions read before that are
    // handed over on installation.
    void SetViewManager(std::unique_ptr<IZulViewManager> views);
    void SetMidiManager(std::unique_ptr<IZulMidiManager> midi);
    IZulViewManager* GetViewManager() const { return mViewManager.get(); }
    IZulMidiManager* GetMidiManager() const { return mMidiManager.get(); }

    void SetTipBar(std::shared_ptr<CZulTipBar> tipBar) { mTipBar = std::move(tipBar); }
    CZulTipBar* GetTipBar() const { return mTipBar.get(); }
    void SetPopupMenu(std::shared_ptr<CZulPopupMenu> menu) { mPopupMenu = std::move(menu); }
    CZulPopupMenu* GetPopupMenu() const { return mPopupMenu.get(); }

    void Dump(CZulTextOut& out) const;
    void DumpAbsoluteName(CZulTextOut& out) const;

    CZulBufferManager mBufferManager;
    CZulResourceManager mResourceManager;
    std::string mScriptFolder; // ends with "/"
    std::string mDataFolder;   // ends with "/"

private:
    std::unique_ptr<IZulViewManager> mViewManager;
    std::unique_ptr<IZulMidiManager> mMidiManager;
    std::shared_ptr<CZulTipBar> mTipBar;
    std::shared_ptr<CZulPopupMenu> mPopupMenu;
    // Definitions read while no manager of their kind was installed.
    std::vector<CZulTypeDef> mPendingPanelTypeDefs;
    std::vector<CZulDef> mPendingRootPanelDefs;
    std::vector<CZulDef> mPendingMidiInDefs;
    std::vector<CZulDef> mPendingMidiOutDefs;
};

CZul& Zul();
CZulBufferManager& BufferManagerX();
