#pragma once
// The editor's application logic, one object reached through Domain(): what the host calls at
// start-up and quit, the connection to the device's volume, the commands and functors the
// script's buttons and panels invoke, and preview play and stop.
//
// The host's calls, in order:
//   at start-up, after the script was read, the managers created, the main root panel opened
//   and the message page chosen:
//     Domain().Initialize(applicationSupportFolder);   // result may be ignored
//     DeviceChangeHandlerA().Initialize();              // volume notices reach the editor
//     UpdateMainPanelTitle(Domain().GetMainPanelTitle());
//   the data folder: <Application Support>/CDomain::GetCompanyName()/CDomain::GetProductName()/
//   a quit request:   return Domain().AskQuitApplication();   // false keeps running
//   the About box:    Domain().StopIfPlay() first
//   after the event loop ended, before the framework is torn down: Domain().Finalize();
// The host also installs the platform services of IDomainHost (file chooser, main window
// title) with SetDomainHost.

#include "GE/QXE_Editor/Executable/Com/Model.h"
#include "GE/QXE_Editor/Executable/Com/Preferences.h"
#include "GE/Zul/FrameWork/ZulFunctionManager.h"
#include "GE/Zul/FrameWork/ZulPeriodicTimer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CZulStruct;

// What the editor needs of the platform host that the framework does not carry: the open-file
// chooser with its remembered folders and the main window's title. The Linux host implements
// it; tests install a recording one.
class IDomainHost {
public:
    virtual ~IDomainHost() = default;
    // Shows the open dialog starting in the folder (empty: the host's default), listing the
    // files whose names end with one of the extensions; true with the chosen file's full path.
    virtual bool AskOpenOneFile(const std::vector<std::string>& extensions, const std::string& startFolder,
                                std::string& chosenPath) = 0;
    // The folder remembered under a text-preferences section; false when there is none.
    virtual bool LoadDefaultLocation(const std::string& section, std::string& folder) = 0;
    virtual void SaveDefaultLocation(const std::string& section, const std::string& folder) = 0;
    // Sets the main window's title (nothing when there is no main window).
    virtual void UpdateMainPanelTitle(const std::string& title) = 0;
    // True while the host shows an alert, so a new one would not be shown.
    virtual bool IsAlertOnScreen() const { return false; }
};

// Installs the host's services (not owned; null removes them).
void SetDomainHost(IDomainHost* host);
IDomainHost* GetDomainHost();

// The main window's title, through the host (nothing without one).
void UpdateMainPanelTitle(const std::string& title);
// The import dialogs; the first argument is not used. True with the chosen file's full path.
bool OpenFileDialogSMF(bool, std::string& path);
bool OpenFileDialogWAV(bool, std::string& path);

class CDomain {
public:
    class CFunctor {
    public:
        class CReadSong : public IZulFunctor {
        public:
            std::string operator()(const std::string&) override;
        };
        class CWriteDrumKit : public IZulFunctor {
        public:
            std::string operator()(const std::string&) override;
        };
        class CToneCopy : public IZulFunctor {
        public:
            std::string operator()(const std::string&) override;
        };
        class CWritePattern : public IZulFunctor {
        public:
            std::string operator()(const std::string&) override;
        };
        class CExportPattern : public IZulFunctor {
        public:
            std::string operator()(const std::string&) override;
        };
        class CWriteArrange : public IZulFunctor {
        public:
            std::string operator()(const std::string&) override;
        };
        class CExportArrange : public IZulFunctor {
        public:
            std::string operator()(const std::string&) override;
        };

        CReadSong mReadSong;
        CWriteDrumKit mWriteDrumKit;
        CToneCopy mToneCopy;
        CWritePattern mWritePattern;
        CExportPattern mExportPattern;
        CWriteArrange mWriteArrange;
        CExportArrange mExportArrange;
    };

    CDomain() = default;
    CDomain(const CDomain&) = delete;
    CDomain& operator=(const CDomain&) = delete;
    virtual ~CDomain() = default;

    static const std::string& GetProductName();
    static const std::string& GetCompanyName();
    static const std::string& GetEditorName();
    static const std::string& GetRrefFileName();

    // Start-up and shut-down.
    bool Initialize(const std::string& applicationSupportFolder);
    bool Finalize();
    // Stops any preview; asks before discarding unsaved edits. False keeps the program running.
    bool AskQuitApplication();
    void InitializeTextCodeTable();
    bool IsInitialized() const { return mIsInitialized; }
    const std::string& GetPreferencesPath() const { return mPreferencesPath; }
    CZulStruct* FileModelStruct() const;

    // Connection.
    bool IsConnect() const { return !mRootPath.empty(); }
    bool Connect(bool isAutomatic);
    void Disconnect(bool isAsk, bool isEject);
    void ToggleConnect();
    bool RemoveDevice(const std::string& path);
    // True while the volume connected is still the one mounted at its path, or while nothing is
    // connected. A volume gone, or another one put in its place whose notice has not been
    // handled yet, is taken as the connected one's removal: disconnected, message 28, false.
    // Called before anything reads or writes the device's files on the user's request.
    bool CheckDeviceUnchanged();
    std::string GetRootPathQX0() const;
    const std::string& GetRootPath() const { return mRootPath; }
    std::string GetMainPanelTitle() const;

    // Commands and functors.
    static void DoCommandFunction(const std::string& command);
    void FuncReadSongPanel();
    void FuncReadSong(bool isKeepTemporary, bool isCleanSongTones);
    void FuncToneLoad();
    void FuncToneCopyPanel();
    void FuncToneCopy();
    void FuncClearPattern();
    void FuncImportPattern();
    void FuncClearArrange();
    void FuncConnect();
    void FuncWriteDrumKitPanel();
    void FuncWritePatternPanel();
    void FuncWriteArrangePanel();
    void FuncWritePattern();
    void FuncWriteArrange();
    void FuncWriteDrumKit();
    void FuncToneToNoAssign();

    // Previews.
    void PlayPattern(bool isRestartOnly);
    void PlayArrange(bool isRestartOnly);
    void StopPattern(bool isFromButton);
    void StopArrange(bool isFromButton);
    void StopIfPlay();
    void PatternPreviewerPlay();
    void PatternPreviewerStop();
    void ArrangePreviewerPlay();
    void ArrangePreviewerStop();
    void RemoveAllVoicesIfStoped();
    void FirePreviewStatePattern(CModelEvent::ESubject subject, long first, long second);
    CModelEvent::ESubject GetPatternPreviewState() const { return mPatternPreviewState; }

    // The notice on the first edit made without a loaded song; shown after the event.
    void NoticeIsEditValueUpdate();

private:
    // How much a disconnect may touch: a volume that went away, or a song that could not be
    // read, must not have tone files deleted or its working copies replaced.
    enum EDisconnect { eDisconnectRequested, eDisconnectReadFailed, eDisconnectRemoved };
    void DisconnectSub(bool isAsk, bool isEject, EDisconnect how);
    void ClosePanels();

    CFunctor mFunctor;
    std::string mRootPath;
    // Which mounting of the volume at mRootPath was connected to.
    std::uint64_t mRootMountId = 0;
    std::string mPreferencesPath;
    bool mIsInitialized = false;
    // Looks after the audio output from start-up to shut-down (KeepOutput).
    std::unique_ptr<IZulPeriodicTimer> mOutputKeeper;
    CModelEvent::ESubject mPatternPreviewState = CModelEvent::ePreviewStatePatternStop1;
};

CDomain& Domain();

