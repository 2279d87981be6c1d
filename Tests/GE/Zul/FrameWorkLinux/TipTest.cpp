// The tip window follows the tip bar's state without taking the focus.

#include "HostTestSupport.h"

#include "GE/Zul/FrameWork/Linux/MacTipBar.h"
#include "Platform/Draw/TextLayout.h"

namespace {

// Opens the tip with two lines at a screen point. It checks that the window lands there and is
// sized to its text plus a margin, and that showing it leaves the main window active.
TEST(TipBar, ATwoLineTipIsSizedToItsTextAndLeavesTheMainWindowActive)
{
    QX_REQUIRE_DISPLAY();
    CHostFramework f;
    ASSERT_TRUE(f.Build()) << f.mMonitor;
    ASSERT_TRUE(f.OpenShown("main"));
    CMacTipBar tip;
    // The second argument is the tip window's screen origin, awaited below.
    tip.SetTexts({"Tempo 120", "\x83\x65\x83\x93\x83\x7C"}, {400, 500});  // "tenpo" in katakana
    tip.SetVisible(true);
    // The window appears and moves asynchronously, so the test polls rather than checking once.
    ASSERT_TRUE(WaitFor([&] {
        int x = 0, y = 0;
        return tip.Window().IsVisible() && tip.Window().Origin(x, y) && x == 400 && y == 500;
    }));
    const auto a = Draw::MeasureText("Tempo 120", {"DEFAULT", CMacTipBar::kFontSize});
    const auto b = Draw::MeasureText("\xE3\x83\x86\xE3\x83\xB3\xE3\x83\x9D", {"DEFAULT", CMacTipBar::kFontSize});
    int width = 0, height = 0;
    tip.Window().Size(width, height);
    EXPECT_EQ(width, std::max(a.width, b.width) + 4);
    EXPECT_EQ(height, 2 * (a.ascent + a.descent) + 4);
    // No change is pending once the window has taken its size.
    EXPECT_FALSE(tip.IsChanged());
    // Events are flushed first, so a focus change caused by the tip would already have reached the
    // main window.
    Platform::Ui::ProcessPending();
    EXPECT_TRUE(f.Root("main")->GetWindow()->IsActive());

    // A move keeps the size; no lines give a window of the margins; hiding hides it.
    tip.SetPosition({420, 520});
    // Only the origin changes here; the width is compared with the one from before the move.
    ASSERT_TRUE(WaitFor([&] {
        int x = 0, y = 0;
        return tip.Window().Origin(x, y) && x == 420 && y == 520;
    }));
    int movedWidth = 0, movedHeight = 0;
    tip.Window().Size(movedWidth, movedHeight);
    EXPECT_EQ(movedWidth, width);
    // An empty list leaves only the 4-pixel margin in each direction. The test waits for the
    // pending change to be applied before reading the size.
    tip.SetTexts({});
    ASSERT_TRUE(WaitFor([&] { return !tip.IsChanged(); }));
    tip.Window().Size(width, height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 4);
    tip.SetVisible(false);
    EXPECT_TRUE(WaitFor([&] { return !tip.Window().IsVisible(); }));
}

}  // namespace

namespace {

// A tip registered with the framework hides, and clears its own visible flag, when another
// program's window takes the keyboard. Coming back to the front does not bring the old tip back,
// but a fresh SetVisible shows one.
TEST(TipBar, AnotherProgramInFrontHidesTheTipUntilTheFrameworkShowsOneAnew)
{
    QX_REQUIRE_DISPLAY();
    // The helper script for the other window needs python3-gi; without it the test is reported as
    // needing it instead of failing.
    if (std::system("/usr/bin/python3 -c 'import gi' 2>/dev/null") != 0)
        QX_NEED_MISSING("python3-gi is needed for the other program's window");
    CHostFramework f;
    ASSERT_TRUE(f.Build()) << f.mMonitor;
    auto tip = std::make_shared<CMacTipBar>();
    // Unlike the tip in the previous test, this one is handed to the framework with SetTipBar
    // before the main panel opens.
    f.mZul->SetTipBar(tip);
    ASSERT_TRUE(f.OpenShown("main"));
    tip->SetTexts({"Tempo"}, {400, 500});
    tip->SetVisible(true);
    ASSERT_TRUE(WaitFor([&] { return tip->Window().IsVisible(); }));

    // Another program's window takes the keyboard.
    FILE* other = popen(("/usr/bin/python3 '" + std::string(QX_FIXTURES_DIR) +
                         "/Script/Host/drag-source.py' 800 100 file:///tmp/x").c_str(), "r");
    ASSERT_NE(other, nullptr);
    char line[64] = {};
    // fgets blocks until the script writes its first line, so it runs on its own thread. The main
    // thread polls the future for up to 60 seconds.
    auto ready = std::async(std::launch::async, [&] { return fgets(line, sizeof line, other) != nullptr; });
    ASSERT_TRUE(WaitFor([&] { return ready.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60.0));
    ready.get();
    // xdotool moves the keyboard focus to the script's window, found by its title.
    EXPECT_EQ(RunBeside("xdotool search --name 'drag source' windowfocus"), 0);
    EXPECT_TRUE(WaitFor([&] { return !tip->Window().IsVisible(); }));
    // Both the tip's own flag and its pending-change state are cleared, not only the platform
    // window.
    EXPECT_FALSE(tip->IsVisible());
    EXPECT_FALSE(tip->IsChanged());

    // Back in front, the tip stays away; a new one shows.
    f.Root("main")->GetWindow()->Select();
    ASSERT_TRUE(WaitFor([&] { return f.Root("main")->GetWindow()->IsActive(); }));
    // Pending events are flushed so that any late reshow would already have happened before the
    // visibility check.
    Platform::Ui::ProcessPending();
    EXPECT_FALSE(tip->Window().IsVisible());
    // A new text and SetVisible are what bring a tip back.
    tip->SetText("Level");
    tip->SetVisible(true);
    EXPECT_TRUE(WaitFor([&] { return tip->Window().IsVisible(); }));
    RunBeside("xdotool search --name 'drag source' windowkill");
    // pclose waits for the script to exit, so it runs on another thread while the main thread
    // polls for up to 60 seconds.
    auto closed = std::async(std::launch::async, [other] { return pclose(other); });
    WaitFor([&] { return closed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60.0);
    closed.get();
}

}  // namespace
