/*
 * Drives the application object's post-event step, its buffered error alerts and its MIDI handling
 * as focus moves. A counting subclass counts each HandlePostEvent, a recording MIDI operation logs
 * its calls, and a helper starts another program's window so that focus can leave and come back.
 * Each test installs its alert, post-step or MIDI hooks and removes them before it checks the
 * counts.
 */
#include "GE/QXE_Editor/Executable/Linux/MacZul.h"
#include "GE/Zul/FrameWork/Linux/MacTextOuts.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "Platform/Ui/Alert.h"
#include "Platform/Ui/Guard.h"
#include "GE/Zul/FrameWork/MidiOperation.h"
#include "Platform/Ui/Window.h"
#include "Tests/App/AppTestSupport.h"

#include <csignal>
#include <cstdio>
#include <future>

namespace {

class CCountingZul : public CMacZul {
public:
    unsigned long GetAppCreator() const override { return 0; }
    // Counts each call, then delegates, so the base step still turns buffered errors into an
    // alert.
    void HandlePostEvent() override
    {
        ++mSteps;
        CMacZul::HandlePostEvent();
    }
    int mSteps = 0;
};

TEST(MacZul, AnAlertShownByThePostStepWhileTimersTickRunsTheStepOnce)
{
    QX_REQUIRE_APP_DISPLAY();
    CCountingZul app;
    Zul().SetErrorOut(new CMacErrorOut);
    Zul().SetBufferedErrorOut(new CZulTextOutBuffer);
    // After each guarded handler the post step runs the app's step, which is where the buffered
    // errors are shown.
    Platform::Ui::SetPostStepHook([&app] { app.HandlePostEvent(); });

    int ticks = 0;
    const auto timer = Platform::Ui::AddTimeout(10, [&ticks] {
        ++ticks;
        return true;
    });
    std::vector<std::string> alerts;
    Platform::Ui::SetAlertHook([&](Platform::Ui::IAlertDriver& d) {
        alerts.push_back(d.Message());
        // The window's timers keep ticking under the alert, each a handler of its own.
        LoopUntil([&ticks] { return ticks >= 5; });
        d.Press(1);
    });
    // Two errors collected during one handler come out as one alert after it.
    Platform::Ui::RunGuarded([] {
        Zul().GetBufferedErrorOut()->Write("first error\n");
        Zul().GetBufferedErrorOut()->Write("second error\n");
    });
    Platform::Ui::RemoveSource(timer);
    Platform::Ui::SetAlertHook(nullptr);
    Platform::Ui::SetPostStepHook(nullptr);
    Zul().Initialize();

    EXPECT_EQ(app.mSteps, 1);
    EXPECT_GE(ticks, 5);
    ASSERT_EQ(alerts.size(), 1u);
    // Both writes come out in the single alert; the check looks for the later one.
    EXPECT_NE(alerts[0].find("second error"), std::string::npos);
}

TEST(MacZul, AnEmptyErrorBufferShowsNoAlert)
{
    QX_REQUIRE_APP_DISPLAY();
    CCountingZul app;
    Zul().SetErrorOut(new CMacErrorOut);
    Zul().SetBufferedErrorOut(new CZulTextOutBuffer);
    int alerts = 0;
    Platform::Ui::SetAlertHook([&](Platform::Ui::IAlertDriver& d) {
        ++alerts;
        d.Press(1);
    });
    // Called directly with nothing buffered, the step must show no alert.
    app.HandlePostEvent();
    Platform::Ui::SetAlertHook(nullptr);
    Zul().Initialize();
    EXPECT_EQ(alerts, 0);
}

// Records Release, Resume and Suspend in call order; opening ports always succeeds and closing
// does nothing.
class CRecordingMidiSystem : public CMidiOperation {
public:
    void Release() override { mLog.push_back("release"); }
    void Resume() override { mLog.push_back("resume"); }
    void Suspend() override { mLog.push_back("suspend"); }
    bool OpenPorts() override { return true; }
    void ClosePorts() override {}
    std::vector<std::string> mLog;
};

// The using-declaration makes UninitializeApp public, so the test can quit the app at a point of
// its choosing.
class CQuittingZul : public CCountingZul {
public:
    using CMacZul::UninitializeApp;
};

class CBlankWindow : public Platform::Ui::IWindowListener {
public:
    void OnDraw(Draw::CCanvas&) override {}
};

// Another program's window: the drag source of the drop tests, which only has to be there.
struct SOtherProgram {
    // The shell prints its own pid and then execs python, so the pid read is the script's and
    // SIGTERM reaches it. A worker thread reads the pid line and waits for "ready"; the main
    // thread runs the event loop for up to 60 seconds until that read ends.
    bool Start()
    {
        const std::string command = "echo $$; exec /usr/bin/python3 '" + std::string(QX_FIXTURES_DIR)
            + "/Script/Host/drag-source.py' 700 500 file:///nothing";
        mPipe = popen(command.c_str(), "r");
        if (mPipe == nullptr)
            return false;
        // Reading on another thread keeps fgets from blocking the event loop that the windows
        // need.
        auto ready = std::async(std::launch::async, [this] {
            char line[64] = {};
            if (fgets(line, sizeof line, mPipe) == nullptr)
                return false;
            mPid = std::atoi(line);
            return fgets(line, sizeof line, mPipe) != nullptr && std::string(line) == "ready\n";
        });
        LoopUntil([&ready] { return ready.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60.0);
        return ready.get();
    }
    // The child is sent SIGTERM before pclose, since pclose waits for it to end.
    ~SOtherProgram()
    {
        if (mPid > 0)
            kill(mPid, SIGTERM);
        if (mPipe != nullptr)
            pclose(mPipe);
    }
    FILE* mPipe = nullptr;
    int mPid = 0;
};

TEST(MacZul, TheCurrentMidiSystemFollowsTheProgramToTheBackgroundAndBackAndIsReleasedAtQuit)
{
    QX_REQUIRE_APP_DISPLAY();
    // The drag-source script needs python3-gi; without it the test is skipped.
    if (std::system("/usr/bin/python3 -c 'import gi' 2>/dev/null") != 0)
        QX_NEED_MISSING("python3-gi is needed for the other program's window");
    CMidiOperation::Initialize(0, "test", 2, 2);
    CRecordingMidiSystem midi;
    CMidiOperation::SetCurrent(&midi);
    using Log = std::vector<std::string>;
    // What earlier tests' windows left to be noticed is noticed before the program is there.
    LoopUntil([] { return false; }, 0.3);
    {
        CQuittingZul app;
        CBlankWindow blank;
        Platform::Ui::SWindowOptions options;
        options.title = "ours";
        options.x = 100;
        options.y = 100;
        Platform::Ui::CWindow window(&blank, options);
        window.Present();
        ASSERT_TRUE(LoopUntil([&] { return window.IsActive(); }));
        // Once our window is active, a single Resume is logged.
        EXPECT_TRUE(LoopUntil([&] { return midi.mLog == Log{"resume"}; })) << midi.mLog.size();

        // Another program takes the keyboard: the background.
        SOtherProgram other;
        ASSERT_TRUE(other.Start());
        // Moving the keyboard focus to the other program's window puts ours in the background,
        // which should log Suspend.
        ASSERT_EQ(QxTest::RunBeside("xdotool search --sync --name '^drag source$' windowfocus --sync"), 0);
        EXPECT_TRUE(LoopUntil([&] { return midi.mLog == Log{"resume", "suspend"}; })) << midi.mLog.size();
        EXPECT_FALSE(window.IsActive());

        // Back to ours.
        window.Present();
        EXPECT_TRUE(LoopUntil([&] { return midi.mLog == Log{"resume", "suspend", "resume"}; })) << midi.mLog.size();

        // Quitting adds Release after the last Resume.
        app.UninitializeApp();
        EXPECT_EQ(midi.mLog, (Log{"resume", "suspend", "resume", "release"}));
    }
    // The current operation is cleared before midi, a local, goes out of scope.
    CMidiOperation::SetCurrent(nullptr);
    CMidiOperation::Uninitialize();
}

} // namespace
