#include "GE/QXE_Editor/Executable/Linux/EditorApp.h"

#include "GE/LibLinux/PP_Supports/BundleIconView.h"
#include "GE/LibLinux/PP_Supports/StCarbonDialogHandler.h"
#include "GE/LibLinux/Utility/UDialogUtils.h"
#include "GE/LibLinux/Utility/UFileUtils.h"
#include "GE/LibLinux/Utility/UPreference.h"
#include "GE/LibLinux/Utility/UResourceStrings.h"
#include "GE/QXE_Editor/Executable/Linux/EditorCore.h"
#include "GE/QXE_Editor/Executable/Linux/ProgressBar.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/Linux/BaseZulWindow.h"
#include "GE/Zul/FrameWork/Linux/MacCursor.h"
#include "GE/Zul/FrameWork/Linux/MacTextOuts.h"
#include "GE/Zul/FrameWork/MidiOperation.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"
#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/GT/Com/TextCodeTable.h"
#include "Platform/Files/Folders.h"
#include "Platform/Ui/Desktop.h"
#include "Platform/Ui/Loop.h"
#include "Platform/Ui/MenuBar.h"
#include "Platform/Ui/Splash.h"

#include <stdexcept>

namespace {

#if defined(__x86_64__)
constexpr const char* kProcessorText = "-x86_64";
#elif defined(__aarch64__)
constexpr const char* kProcessorText = "-aarch64";
#else
constexpr const char* kProcessorText = "-unknown";
#endif

constexpr const char* kTagAppPrefs = "General Settings";
constexpr const char* kParamPrefVers = "Preference Version";

// The splash stays at least its minimum time on every way out of start-up, failures included,
// and the busy cursor goes with it.
class StSplash {
public:
    StSplash()
    {
        mSplash = std::make_unique<Platform::Ui::CSplashWindow>(UFileUtils::ResourceFolder() + "/Splash.png",
                                                                std::string(CEditorApp::kAppName) + " starting");
        // Counted from the moment it is on the screen, not from when making it began.
        mTimer.Set(0, CEditorApp::kSplashMilliseconds);
    }
    ~StSplash()
    {
        if (!mTimer.IsTimeout(0)) {
            const std::int64_t left = CEditorApp::kSplashMilliseconds - mTimer.GetTime(0);
            if (left > 0)
                CZulTimeCounter::Sleep(static_cast<long>(left));
        }
        mTimer.Remove(-1);
        mSplash.reset();
    }

private:
    CZulWaitCursor mWaitCursor;
    CZulTimeCounter mTimer;
    std::unique_ptr<Platform::Ui::CSplashWindow> mSplash;
};

} // namespace

CEditorApp::CEditorApp(std::string dataFolder) : mDataFolder(std::move(dataFolder))
{
    mDriveChangeNotifier = std::make_unique<GT::CDriveChangeNotifier>();
}

CEditorApp::~CEditorApp()
{
    SavePreference();
    mDriveChangeNotifier.reset();
    CMidiOperation::Uninitialize();
}

void CEditorApp::SavePreference()
{
    if (UPreference::SeekTag(kTagAppPrefs, true))
        UPreference::SetParamValue(kParamPrefVers, 1, 0);
    CMacZul::SavePreference();
}

bool CEditorApp::AttemptQuitSelf(unsigned long saveOption)
{
    // A quit that may not ask (a signal) stops the preview and goes.
    if (saveOption == kSaveOptionNo) {
        EditorCore().StopIfPlay();
        return true;
    }
    return EditorCore().AskQuitApplication();
}

void CEditorApp::Initialize()
{
    CMidiOperation::Initialize(static_cast<std::uint32_t>(GetAppCreator()), kAppName, 2, 2);
    LoadPreference();
    CMacZul::Initialize();
}

void CEditorApp::InitializeApp()
{
    CMacZul::InitializeApp();
    StSplash splash;

    GT::FSSpec script;
    const int status = UFileUtils::GetFolderSpec(kScriptLocation, script);
    // The start ends here; the framework goes down without writing the window positions,
    // so a script that could not be read never empties the old ones.
    const auto scriptFailed = [] {
        UDialogUtils::Alert("Unable to read script.", UDialogUtils::AlertIconStop, UDialogUtils::AlertBtnOk);
        throw std::runtime_error("Unable to read script.");
    };
    if (status != GT::kStatusNoError || !GT::IsFileValid(script.mPath))
        scriptFailed();

    InitializeZul();
    if (!LoadScript(script))
        scriptFailed();
    if (!CreateZulObjects())
        throw std::runtime_error("the framework's objects could not be made");
    auto* views = dynamic_cast<CZulViewManager*>(Zul().GetViewManager());
    if (views == nullptr || !views->OpenRootPanel("main"))
        throw std::runtime_error("the main panel could not be opened");
    SetupMenus();

    const bool japanese = UResourceStrings::Get(1001, 1) == "Japanese";
    TextCodeTable()->SetPage(japanese ? GT::CTextCodeTable::PageJapanese : GT::CTextCodeTable::PageEnglish);

    mCoreStarted = true;
    EditorCore().Initialize("/Library/Application Support/");
    CCursor::Initialize();
    EditorCore().InstallDeviceChangeHandler();
    if (CMainZulWindow::sInstance != nullptr)
        CMainZulWindow::UpdateDescriptor(EditorCore().GetMainPanelTitle());
}

void CEditorApp::InitializeZul()
{
    if (Zul().GetProgressBar() == nullptr)
        Zul().SetProgressBar(std::make_shared<CProgressBar>());
    if (Zul().GetErrorOut() == nullptr)
        Zul().SetErrorOut(new CMacErrorOut);
    EditorCore().InstallControlFactory();
    CMacZul::InitializeZul();

    // Only the folder this copy was given: nothing is ever written relative to the working
    // folder, nor in a data folder whose single-copy lock this copy does not hold.
    Zul().mDataFolder = mDataFolder;
}

std::string CEditorApp::DataFolder()
{
    const std::string support = GT::GetSpecialFolderName(GT::kUserDomain, GT::kApplicationSupportFolderType);
    if (support.empty() || support.front() != '/')
        return std::string();
    return support + "/" + EditorCore().GetCompanyName() + "/" + EditorCore().GetProductName() + "/";
}

std::string CEditorApp::WantedDataFolder()
{
    std::string support = Platform::Files::UserDataFolder();
    while (support.size() > 1 && support.back() == '/')
        support.pop_back();
    if (support.empty() || support.front() != '/')
        return std::string();
    return support + "/" + EditorCore().GetCompanyName() + "/" + EditorCore().GetProductName() + "/";
}

void CEditorApp::UninitializeApp()
{
    if (mCoreStarted) {
        mCoreStarted = false;
        EditorCore().Finalize();
    }
    CMainZulWindow::sCloseRequestHandler = nullptr;
    CMacZul::UninitializeApp();
}

void CEditorApp::AbortStart()
{
    if (mCoreStarted) {
        mCoreStarted = false;
        EditorCore().Finalize();
    }
    CMainZulWindow::sCloseRequestHandler = nullptr;
    CMacZul::AbortStart();
}

void CEditorApp::SetupMenus()
{
    // Quit may take the windows down: it runs from the loop, not under the window's handler.
    CMainZulWindow::sCloseRequestHandler = [this] {
        // Whatever alert, chooser or menu is open ends first, as its Cancel would.
        Platform::Ui::EndNestedLoops();
        Platform::Ui::AddIdle([this] {
            DoQuit(0x61736b20);
            return false;
        });
    };
    if (CMainZulWindow::sInstance == nullptr)
        return;
    std::vector<Platform::Ui::SMenuBarMenu> menus;
    menus.push_back({UResourceStrings::Get(128, 1),
                     {{UResourceStrings::Get(128, 2), "<Control>q", [this] { DoQuit(0x61736b20); }}}});
    menus.push_back({UResourceStrings::Get(129, 1),
                     {{UResourceStrings::Get(1000, 1), "", [this] { DoHelp(); }},
                      {UResourceStrings::Get(129, 2), "", [this] { ShowAboutBox(); }}}});
    Platform::Ui::AttachMenuBar(CMainZulWindow::sInstance->PlatformWindow(), menus);
}

std::string CEditorApp::ManualPath()
{
    const GT::CTextCodeTable* table = TextCodeTable();
    std::string path = table->ToText(9);
    if (path.empty()) {
        // The editor's messages name the manual; until they are loaded, the same names.
        path = table->GetPage() == GT::CTextCodeTable::PageJapanese ? "Manual/QX-410TRRhythmEditorManualJ.pdf"
                                                                     : "Manual/QX-410TRRhythmEditorManualE.pdf";
    }
    return path;
}

void CEditorApp::DoHelp()
{
    const std::string folder = UFileUtils::ProgramFolder();
    const std::string manual = (folder.empty() ? std::string() : folder + "/") + ManualPath();
    int status = GT::kStatusIoError;
    try {
        GT::FSSpec spec{manual};
        status = UFileUtils::SendFinderOpenAE(&spec);
    } catch (...) {
    }
    // A launch the desktop reports as started is the application's own from there on.
    if (status == GT::kStatusNoError)
        return;
    UDialogUtils::AlertUtf8(ManualNotOpenedText(status == GT::kStatusFileNotFound, manual), UDialogUtils::AlertIconCaution,
                            UDialogUtils::AlertBtnOk);
}

std::string CEditorApp::ManualNotOpenedText(bool missing, const std::string& path)
{
    // In UTF-8 all the way: the path must stand whole, whatever its length or its characters,
    // for the musician to open the file by hand.
    return UResourceStrings::Get(missing ? "help.manualMissing" : "help.manualNotOpened") + "\n" + path;
}

std::string CEditorApp::VersionCaption(const std::string& build, bool controlDown)
{
    std::string caption = "Version " + UFileUtils::GetAppProperty("CFBundleVersion");
    if (controlDown)
        caption += " (" + build + kProcessorText + ")";
    return caption;
}

std::string CEditorApp::NoticeCaption(const std::string& infoString)
{
    const auto at = infoString.find("Copyright");
    return at == std::string::npos ? std::string() : infoString.substr(at);
}

void CEditorApp::ShowAboutBox()
{
    EditorCore().StopIfPlay();
    auto window = Platform::Ui::CDialogWindow::Load(UFileUtils::ResourceFolder() + "/About.ui");
    if (!window || !window->HasItem("VERS") || !window->HasItem("COPY"))
        return;
    window->SetCloseMessage(kAboutOkMessage);
    StCarbonDialogHandler handler(std::move(window));
    Platform::Ui::CDialogWindow& dialog = *handler.GetDialog();
    dialog.SetText("VERS", VersionCaption(kBuildText, Platform::Ui::IsControlKeyDown()));
    dialog.SetText("COPY", NoticeCaption(UFileUtils::GetAppProperty("CFBundleGetInfoString")));
    CBundleIconView icon(dialog, "ICON");
    icon.LoadBundleIcnsFile("App.icns", false);
    dialog.Show();
    // A quit asked for meanwhile ends the box as its OK would.
    const unsigned ends = Platform::Ui::NestedLoopEnds();
    while (handler.DoDialog() != kAboutOkMessage && Platform::Ui::NestedLoopEnds() == ends) {
    }
}
