/*
 * Runs the program on the platform main loop: Run starts the loop, and the loop's first idle step
 * initialises the framework and the application while the start event is held. Each later step
 * flushes buffered errors, updates functions and releases held events. Every event passes through
 * HandleAppleEventAll and the suspender. A quit, from the menu or a signal, ends the loop through
 * DoQuit, and Run then tears the framework down.
 */
#include "GE/QXE_Editor/Executable/Linux/MacZul.h"

#include "GE/LibLinux/Utility/UBitmap.h"
#include "GE/LibLinux/Utility/UFileUtils.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/Linux/MacCursor.h"
#include "GE/Zul/FrameWork/Linux/MacPanelFactory.h"
#include "GE/Zul/FrameWork/Linux/MacPopupEdit.h"
#include "GE/Zul/FrameWork/Linux/MacPopupMenu.h"
#include "GE/Zul/FrameWork/Linux/MacProgressBar.h"
#include "GE/Zul/FrameWork/Linux/MacResourceFactory.h"
#include "GE/Zul/FrameWork/Linux/MacTextOuts.h"
#include "GE/Zul/FrameWork/Linux/MacTipBar.h"
#include "GE/Zul/FrameWork/Linux/MainLoopTimer.h"
#include "GE/Zul/FrameWork/MidiOperation.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulFunctionManager.h"
#include "GE/Zul/FrameWork/ZulMidiMan.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"
#include "Platform/Ui/Desktop.h"
#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Loop.h"

#include <fstream>
#include <stdexcept>

// Set by the constructor and cleared only by that object's destructor; NoticeWatcher and the
// post-step hook act through it.
CMacZul* CMacZul::sMacZul = nullptr;

// The suspender handles each event it lets through with HandleAppleEventAll, and is told whether a
// UI handler is running.
CMacZul::CMacZul()
    : mSuspender([this](const CAppleEventRef& event) { HandleAppleEventAll(event); },
                 [] { return Platform::Ui::HandlerDepth() > 0; })
{
    sMacZul = this;
    Platform::Ui::WatchApplicationActive([this](bool active) {
        if (active)
            EventResume();
        else
            EventSuspend();
    });
}

CMacZul::~CMacZul()
{
    if (sMacZul == this)
        Platform::Ui::WatchApplicationActive(nullptr);
    Platform::Ui::SetPostStepHook(nullptr);
    Platform::Ui::RemoveSource(mErrorWatcher);
    if (sMacZul == this)
        sMacZul = nullptr;
}

void CMacZul::EventSuspend()
{
    if (CMidiOperation* midi = CMidiOperation::GetCurrent())
        midi->Suspend();
}

void CMacZul::EventResume()
{
    if (CMidiOperation* midi = CMidiOperation::GetCurrent())
        midi->Resume();
}

bool CMacZul::NoticeWatcher()
{
    if (!sMacZul)
        return false;
    sMacZul->HandleWatcher();
    return true;
}

int CMacZul::Run(const std::vector<std::string>& documents)
{
    mStartDocuments = documents;
    // A signal asks nothing and lets nothing hold the quit up: what is open ends now, and
    // the quit follows as soon as the start (when it still runs) is over.
    Platform::Ui::WatchQuitSignals([this](int) {
        Platform::Ui::WindDown();
        auto quit = std::make_shared<SAppleEvent>();
        quit->mKind = SAppleEvent::QuitApplication;
        quit->mSaveOption = kSaveOptionNo;
        HandleAppleEventAll(quit);
    });
    Platform::Ui::AddIdle([this] {
        EventInitialize();
        return false;
    });
    Platform::Ui::RunMainLoop();
    // A failed start was already torn down by AbortStart, so UninitializeApp runs only after a
    // quit that DoQuit accepted; the status is 1 for a failed start, else 0.
    if (mQuitRequested && !mStartFailed)
        UninitializeApp();
    return mStartFailed ? 1 : 0;
}

void CMacZul::PreInitialize()
{
    // Held events are resumed by HandlePostEvent, which the post-step hook installed in Initialize
    // runs.
    mSuspender.SetMode(CAppleEventSuspender::ModeSuspendAll);
}

void CMacZul::EventInitialize()
{
    PreInitialize();
    // The start arrives as the first event; it waits until initialisation is over.
    auto start = std::make_shared<SAppleEvent>();
    start->mKind = mStartDocuments.empty() ? SAppleEvent::OpenApplication : SAppleEvent::OpenDocuments;
    start->mPaths = mStartDocuments;
    HandleAppleEventAll(start);
    // Any start-up exception, such as CEditorApp's unreadable script, marks the start failed,
    // tears down without writing window positions and ends the loop.
    try {
        Initialize();
    } catch (...) {
        mStartFailed = true;
        AbortStart();
        Platform::Ui::QuitMainLoop();
    }
    mSuspender.SetMode(CAppleEventSuspender::ModeOneAtATime);
}

void CMacZul::Initialize()
{
    // The framework's clock and wait scopes: the busy cursor over every window.
    CZulTimeCounter::SetTimeBase(TimeBaseA());
    IZulPeriodicTimerFactory::Install(MainLoopTimerFactoryA());
    // Installed only once, even if Initialize runs again; the destructor removes it.
    if (mErrorWatcher == 0) {
        mErrorWatcher = Platform::Ui::AddTimeout(1000, [] {
            NoticeWatcher();
            return true;
        });
    }
    Platform::Ui::SetPostStepHook([this] {
        if (sMacZul == this)
            HandlePostEvent();
    });
    // The application's start comes last, after the clock and timers it may use, such as the
    // splash's timer.
    InitializeApp();
}

void CMacZul::InitializeZul()
{
    // Each service is made only when none is set: CEditorApp sets its progress bar and error
    // output before calling this, so no CMacProgressBar and no second CMacErrorOut is made for
    // them.
    CZul& zul = Zul();
    if (zul.mResourceManager.GetFactory() == nullptr)
        zul.mResourceManager.SetFactory(std::make_unique<CMacResourceFactory>());
    FunctionManager().Initialize();
    if (zul.GetErrorOut() == nullptr)
        zul.SetErrorOut(new CMacErrorOut);
    if (zul.GetMonitorOut() == nullptr)
        zul.SetMonitorOut(new CMacMonitorOut);
    if (zul.GetClipboardOut() == nullptr)
        zul.SetClipboardOut(new CMacClipboardOut);
    if (zul.GetTipBar() == nullptr)
        zul.SetTipBar(std::make_shared<CMacTipBar>(CZulColor(0, 0, 0), CZulColor(0xFFFF, 0xFFFF, 0xFFFF)));
    if (zul.GetProgressBar() == nullptr)
        zul.SetProgressBar(std::make_shared<CMacProgressBar>());
    if (zul.GetPopupMenu() == nullptr)
        zul.SetPopupMenu(std::make_shared<CMacPopupMenu>());
    if (zul.GetBufferedErrorOut() == nullptr)
        zul.SetBufferedErrorOut(new CZulTextOutBuffer);
    // The view and MIDI layers and the host's panels.
    if (zul.GetViewManager() == nullptr) {
        auto views = std::make_unique<CZulViewManager>();
        views->SetRoot(&zul);
        zul.SetViewManager(std::move(views));
    }
    if (zul.GetMidiManager() == nullptr)
        InstallZulMidi(zul);
    if (CZulPanelFactory::sInstance == nullptr)
        CZulPanelFactory::sInstance = PanelFactoryA();
    if (CZulPopupEdit::sInstance == nullptr)
        CZulPopupEdit::sInstance = PopupEditA();
    // Menus, timers and idles, not only the windows' records: panels and actions a handler
    // lets go wait until the outermost handler has returned.
    Platform::Ui::SetHandlerScope([](const std::function<void()>& handler) {
        const CZulViewManager::CDispatchScope scope;
        handler();
    });
    mZulInitialized = true;
}

bool CMacZul::LoadScript(const GT::FSSpec& script)
{
    // The script's folder with a closing "/" (for example "/opt/app/Script/" for
    // "/opt/app/Script/Script.xml") becomes the base for script files and state bitmaps, and it is
    // set before the script is read.
    GT::FSSpec folder = script;
    if (UFileUtils::GetParentFolderSpec(folder) != GT::kStatusNoError)
        return false;
    std::string path;
    UFileUtils::GetFullPathString(folder, path, true);
    if (path.empty())
        return false;
    path += "/";
    Zul().mScriptFolder = path;
    CZulStateBitmap::SetDirectoryName(path);
    std::ifstream in(script.mPath, std::ios::binary);
    if (!in)
        return false;
    return Zul().ReadScript(in);
}

bool CMacZul::CreateZulObjects()
{
    // Preferences are read only once the objects exist, and MIDI is set up after that; a failed
    // Create does neither.
    if (!Zul().Create())
        return false;
    Zul().ReadPreference();
    SetupMidiDevices();
    return true;
}

void CMacZul::UninitializeApp()
{
    // A normal quit releases MIDI and writes window positions; AbortStart does neither.
    if (CMidiOperation* midi = CMidiOperation::GetCurrent())
        midi->Release();
    UninitializeZul();
    mSuspender.Clear();
}

void CMacZul::AbortStart()
{
    UninitializeZul(false);
    mSuspender.Clear();
}

void CMacZul::UninitializeZul(bool writePositions)
{
    // Dropped first, so no handler run during or after the reset is wrapped in the view manager's
    // scope.
    Platform::Ui::SetHandlerScope(nullptr);
    if (mZulInitialized) {
        if (writePositions)
            Zul().WritePreference();
        Zul().Initialize();
    }
    UBitmap::CleanupEntriesQ();
    mZulInitialized = false;
}

void CMacZul::HandleAppleEventAll(const CAppleEventRef& event)
{
    // A null event is ignored, and an event the suspender holds is not handled now.
    if (!event || mSuspender.BeginProcess(event))
        return;
    // Handler exceptions are swallowed so that EndProcess is always reached and held events can
    // resume.
    try {
        HandleAppleEvent(*event);
    } catch (...) {
    }
    mSuspender.EndProcess(event.get(), CAppleEventSuspender::ResumeAll);
}

void CMacZul::HandleAppleEvent(const SAppleEvent& event)
{
    switch (event.mKind) {
    case SAppleEvent::OpenApplication: StartUp(); break;
    case SAppleEvent::OpenDocuments:
        for (const std::string& path : event.mPaths)
            OpenDocument(path);
        break;
    case SAppleEvent::QuitApplication: DoQuit(event.mSaveOption); break;
    }
    // Until mDocValidated is set, opening the application validates with 0 and opening documents
    // with 1; a quit never validates.
    if (!mDocValidated) {
        if (event.mKind == SAppleEvent::OpenApplication)
            ValidateDoc(0);
        else if (event.mKind == SAppleEvent::OpenDocuments)
            ValidateDoc(1);
    }
}

bool CMacZul::AttemptQuitSelf(unsigned long)
{
    return true;
}

void CMacZul::DoQuit(unsigned long saveOption)
{
    // A second quit is ignored. A refused quit leaves mQuitRequested false, so a later Quit asks
    // again. With kSaveOptionNo, CEditorApp stops playback and accepts.
    if (mQuitRequested || !AttemptQuitSelf(saveOption))
        return;
    mQuitRequested = true;
    Platform::Ui::QuitMainLoop();
}

void CMacZul::HandlePostEvent()
{
    if (sMacZul != nullptr) {
        // Errors buffered during the step reach the real error output here, and only when some
        // text is waiting.
        if (auto* buffer = dynamic_cast<CZulTextOutBuffer*>(Zul().GetBufferedErrorOut())) {
            if (!buffer->GetText().empty())
                buffer->Flush(Zul().GetErrorOut());
        }
    }
    FunctionManager().Update();
    mSuspender.Resume(CAppleEventSuspender::ResumeAll);
}
