// Real input from xdotool reaching a recording control as the framework's records.

#include "HostTestSupport.h"

#include "GE/Zul/FrameWork/Linux/BaseZulWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace {

class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        QX_REQUIRE_DISPLAY();
        QX_NEED_TOOLS("xdotool");
        ASSERT_TRUE(mF.Build()) << mF.mMonitor;
        ASSERT_TRUE(mF.OpenShown("main"));
        // A first click focuses the recorder for the keys.
        Xdo(At(5, 5) + " click 1");
        ASSERT_TRUE(WaitFor([] { return Records().Has("recorder: mouse 1 5,5 0"); })) << Records().Text();
        Records().Clear();
    }
    std::string At(long x, long y) const
    {
        const auto p = mF.Screen("main", x, y);
        // Not --sync: it waits for a move that never comes when the pointer is there already.
        // The display handles xdotool's requests in order, so the click still lands there.
        return "mousemove " + std::to_string(p.x) + " " + std::to_string(p.y);
    }
    void Xdo(const std::string& arguments) { ASSERT_EQ(RunBeside("xdotool " + arguments), 0) << arguments; }
    // Waits for the records, in this order among the others.
    static bool Got(const std::vector<std::string>& expected)
    {
        return WaitFor([&expected] {
            std::size_t next = 0;
            for (const auto& line : Records().lines)
                if (next < expected.size() && line == expected[next])
                    ++next;
            return next == expected.size();
        });
    }

    CHostFramework mF;
};

TEST_F(Input, ClicksGivePressAndReleaseRecordsOfTheirKindAndModifiers)
{
    struct SCase {
        const char* xdo;
        std::vector<std::string> records;
    } cases[] = {
        {"click 1", {"recorder: mouse 0 50,40 0", "recorder: mouse 1 50,40 0"}},
        {"click --repeat 2 --delay 60 1", {"recorder: mouse 0 50,40 0", "recorder: mouse 2 50,40 0", "recorder: mouse 1 50,40 0"}},
        {"click 3", {"recorder: mouse 4 50,40 0", "recorder: mouse 1 50,40 0"}},
        {"keydown shift click 1 keyup shift", {"recorder: mouse 0 50,40 1", "recorder: mouse 1 50,40 1"}},
        {"keydown ctrl click 1 keyup ctrl", {"recorder: mouse 0 50,40 2", "recorder: mouse 1 50,40 2"}},
        {"keydown ctrl keydown shift click 1 keyup shift keyup ctrl", {"recorder: mouse 0 50,40 3", "recorder: mouse 1 50,40 3"}},
    };
    for (const auto& k : cases) {
        Records().Clear();
        // Far enough in time from the previous click not to count as its second.
        Xdo(At(50, 40) + " sleep 0.6 " + k.xdo);
        EXPECT_TRUE(Got(k.records)) << k.xdo << "\n" << Records().Text();
    }
}

TEST_F(Input, ADragGivesDragRecordsAndAHoldGivesTicksAndEscapeRecords)
{
    // The toolkit folds moves that queue up into the last one.
    Xdo(At(20, 20) + " mousedown 1 " + At(60, 50) + " " + At(90, 70) + " mouseup 1");
    EXPECT_TRUE(Got({"recorder: mouse 0 20,20 0", "recorder: mouse 3 90,70 0", "recorder: mouse 1 90,70 0"}))
        << Records().Text();

    // A modifier pressed during the drag gives a drag record with it.
    Records().Clear();
    Xdo(At(20, 20) + " sleep 0.6 mousedown 1 keydown shift keyup shift mouseup 1");
    EXPECT_TRUE(Got({"recorder: mouse 0 20,20 0", "recorder: mouse 3 20,20 1", "recorder: mouse 3 20,20 0",
                     "recorder: mouse 1 20,20 0"}))
        << Records().Text();

    // Held still, the panel gets the tracking timer's ticks, about 60 a second, beside the
    // window's own 10. Neither timer catches up once it falls behind: a loaded machine makes
    // both tick later, never more often, so the tracking ticks are bounded from above by the
    // time held, and from below by the window's own ticks over the same hold. A loop held up
    // delays each tick of either timer by about the same time, so load lowers the ratio (about
    // 6 on a quiet machine, 4 beside busy loops on every core); twice the window's ticks stays
    // well apart from it and from a timer five times slower (about 1.25).
    using Clock = std::chrono::steady_clock;
    Records().Clear();
    CBaseZulWindow* window = mF.Root("main")->GetWindow();
    Clock::time_point pressed;
    Clock::time_point released;
    int ticksAtPress = 0;
    unsigned ownAtPress = 0;
    // When each tracking tick reached the panel, by this test's clock: the window's own ticks
    // count theirs up first, and the tick that comes with the release is no longer tracking.
    std::vector<Clock::time_point> trackingTicks;
    unsigned ownSeen = 0;
    CRecorderControl::onPress = [&] {
        pressed = Clock::now();
        ticksAtPress = Records().ticks;
        ownAtPress = window->TimerTicks();
        ownSeen = ownAtPress;
    };
    CRecorderControl::onRelease = [&] { released = Clock::now(); };
    CRecorderControl::onTick = [&] {
        if (pressed == Clock::time_point() || !window->IsTrackingClick())
            return;
        if (window->TimerTicks() != ownSeen)
            ownSeen = window->TimerTicks();
        else
            trackingTicks.push_back(Clock::now());
    };
    // When this test's loop began a round: each round gives every source that is due by then,
    // the tracking timer among them, before the next begins.
    std::vector<Clock::time_point> rounds;
    const auto xdoWatched = [&rounds](const std::string& arguments, const std::function<bool()>& until) {
        auto done =
            std::async(std::launch::async, [arguments] { return std::system(("xdotool " + arguments).c_str()); });
        const bool met = WaitFor(
            [&] {
                rounds.push_back(Clock::now());
                return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready && until();
            },
            60.0);
        EXPECT_EQ(done.get(), 0) << arguments;
        return met;
    };
    // Held for 20 of the window's own ticks, about two seconds (longer on a loaded machine), so
    // that a repeat that stops anywhere in a hold as long as a user's shows.
    const bool ticked = xdoWatched(At(30, 30) + " sleep 0.6 mousedown 1", [&] {
        return Records().Has("recorder: mouse 0 30,30 0") && window->TimerTicks() - ownAtPress >= 20;
    });
    const bool let = xdoWatched("mouseup 1", [&] { return released != Clock::time_point(); });
    CRecorderControl::onPress = nullptr;
    CRecorderControl::onRelease = nullptr;
    CRecorderControl::onTick = nullptr;
    ASSERT_TRUE(let && Got({"recorder: mouse 0 30,30 0", "recorder: mouse 1 30,30 0"})) << Records().Text();
    const auto since = [&pressed](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t - pressed).count();
    };
    const double held = std::chrono::duration<double>(released - pressed).count();
    const int own = static_cast<int>(window->TimerTicks() - ownAtPress);
    // The tick that comes with the release counts among them.
    const int tracking = Records().ticks - ticksAtPress - own;
    const std::string counts = std::to_string(tracking) + " tracking ticks, " + std::to_string(own) +
                               " of the window's, in " + std::to_string(held) + " s held";
    EXPECT_TRUE(ticked) << counts;
    EXPECT_GE(tracking, 2 * own) << counts;
    EXPECT_LE(tracking, 70 * held) << counts;

    // The ticks go on from the press to the release, the last one close before it, with no
    // gap on the way. The timer lays each tick its period after the last one's handling, which
    // has ended by the loop's next round; a round begun once the tick is due hands it over
    // before the round after it begins. So a working repeat leaves no gap that two rounds begin
    // in after a tick was due, and the test gives the tick a period more before it counts them.
    // A loop held up (a loaded machine) holds back the ticks, the release and the rounds alike:
    // the gap that makes has no rounds in it, and does not count.
    const auto period = std::chrono::milliseconds(CBaseZulWindow::kTrackingTickMs);
    std::vector<Clock::time_point> marks = {pressed};
    marks.insert(marks.end(), trackingTicks.begin(), trackingTicks.end());
    marks.push_back(released);
    int gaps = 0;
    std::string first;
    for (std::size_t i = 1; i < marks.size(); ++i) {
        const auto handled = std::upper_bound(rounds.begin(), rounds.end(), marks[i - 1]);
        if (handled == rounds.end())
            continue;
        const auto overdue = std::upper_bound(handled, rounds.end(), *handled + 2 * period);
        const auto before = std::lower_bound(handled, rounds.end(), marks[i]);
        if (before - overdue < 2)
            continue;
        if (gaps++ == 0)
            first = "from " + std::to_string(since(marks[i - 1])) + " ms to " + std::to_string(since(marks[i])) +
                    " ms into the hold, while the loop began " + std::to_string(before - overdue) +
                    " rounds after the tick was due";
    }
    EXPECT_EQ(gaps, 0) << "no tracking tick reached the panel " << first << " (the release at " << since(released)
                       << " ms); " << counts;

    // Nor does a tick reach the panel only now and then: the timer lays each tick its period
    // after the last was handled, so a loaded machine only ever lengthens a spacing, and most of
    // them stay at the period. Their median is within half a period of it; a panel that got
    // every second tick would see twice the period at the least.
    std::vector<double> spacings;
    for (std::size_t i = 1; i < trackingTicks.size(); ++i)
        spacings.push_back(std::chrono::duration<double, std::milli>(trackingTicks[i] - trackingTicks[i - 1]).count());
    ASSERT_GE(spacings.size(), 10u) << counts;
    std::sort(spacings.begin(), spacings.end());
    const double median = spacings[spacings.size() / 2];
    EXPECT_LT(median, 1.5 * CBaseZulWindow::kTrackingTickMs)
        << "the tracking ticks reached the panel " << median << " ms apart (the median), the timer's period being "
        << CBaseZulWindow::kTrackingTickMs << " ms; the shortest " << spacings.front() << " ms, the longest "
        << spacings.back() << " ms; " << counts;

    // Escape held during a click is told again at every tick, until it is let go.
    Records().Clear();
    const auto escapes = [] {
        int count = 0;
        for (const auto& line : Records().lines)
            count += line == "recorder: key 1 265 0";
        return count;
    };
    Xdo(At(30, 30) + " sleep 0.6 mousedown 1 keydown Escape");
    const bool repeated = WaitFor([&] { return escapes() >= 3; }, 60.0);
    Xdo("keyup Escape mouseup 1");
    ASSERT_TRUE(Got({"recorder: mouse 0 30,30 0", "recorder: key 1 265 0", "recorder: mouse 1 30,30 0"}))
        << Records().Text();
    EXPECT_TRUE(repeated) << escapes();
}

TEST_F(Input, KeysGiveTheFrameworkCodesDownAndUp)
{
    Xdo("key Return key KP_Enter key Delete key BackSpace key n key Escape key Up key space key ctrl+n key shift+Home");
    EXPECT_TRUE(Got({"recorder: key 1 264 0", "recorder: key 2 264 0", "recorder: key 1 264 0", "recorder: key 1 266 0",
                     "recorder: key 1 266 0", "recorder: key 1 45 0", "recorder: key 2 45 0", "recorder: key 1 265 0",
                     "recorder: key 1 257 0", "recorder: key 1 271 0", "recorder: key 1 45 2", "recorder: key 1 256 1"}))
        << Records().Text();
}

TEST_F(Input, WheelTurnsOnBothAxes)
{
    Xdo(At(40, 40) + " click 4 click 5 click 6 click 7 keydown ctrl click 4 keyup ctrl");
    EXPECT_TRUE(Got({"recorder: wheel 1000 0 0", "recorder: wheel -1000 0 0", "recorder: wheel 1000 1 0",
                     "recorder: wheel -1000 1 0", "recorder: wheel 1000 0 2"}))
        << Records().Text();
}

TEST_F(Input, SmoothScrollFractionsAddUpToWholeStepsPerDirection)
{
    // The test display sends no smooth scrolling; the events go through the window's own
    // handling all the same. Deltas in wheel steps, positive downward; times in milliseconds.
    struct SScroll {
        double dx;
        double dy;
        unsigned time;
    };
    struct Case {
        const char* what;
        std::vector<SScroll> events;
        std::vector<std::string> records;
    };
    const std::vector<Case> cases = {
        {"a slow swipe", {{0, 0.15, 0}, {0, 0.15, 10}, {0, 0.15, 20}, {0, 0.15, 30}, {0, 0.15, 40}, {0, 0.15, 50},
                          {0, 0.15, 60}, {0, 0.15, 70}},
         {"recorder: wheel -1000 0 0"}},
        {"a fast swipe keeps its remainder", {{0, -2.6, 0}, {0, -0.5, 10}}, {"recorder: wheel 2000 0 0", "recorder: wheel 1000 0 0"}},
        {"wheel notches", {{0, 1, 0}, {0, 1, 300}, {0, -1, 600}},
         {"recorder: wheel -1000 0 0", "recorder: wheel -1000 0 0", "recorder: wheel 1000 0 0"}},
        {"a turn the other way starts anew", {{0, 0.7, 0}, {0, -0.7, 10}, {0, 0.7, 20}, {0, 0.7, 30}},
         {"recorder: wheel -1000 0 0"}},
        {"a pause starts anew", {{0, 0.7, 0}, {0, 0.7, 2000}}, {}},
        {"sideways, apart from the vertical sum", {{0.6, 0, 0}, {0, 0.6, 10}, {0.6, 0, 20}}, {"recorder: wheel -1000 1 0"}},
    };
    auto& window = mF.Root("main")->GetWindow()->PlatformWindow();
    unsigned start = 100000;
    for (const Case& c : cases) {
        Records().Clear();
        for (const SScroll& e : c.events)
            EXPECT_TRUE(window.SendSmoothScroll(40, 40, e.dx, e.dy, start + e.time)) << c.what;
        EXPECT_EQ(Records().lines, c.records) << c.what;
        // Each case begins after a pause, with nothing left over from the one before.
        start += 100000;
    }
}

TEST_F(Input, AViewClosingItsPanelOnAClickEndsTheClickWithoutARelease)
{
    ASSERT_TRUE(mF.OpenShown("second"));
    const auto p = mF.Screen("second", 10, 10);
    Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
    EXPECT_TRUE(Got({"closer: mouse 0 10,10 0"})) << Records().Text();
    EXPECT_EQ(mF.Root("second")->GetWindow(), nullptr);
    EXPECT_FALSE(Records().Has("closer: mouse 1 10,10 0"));
    EXPECT_EQ(CBaseZulWindow::CurrentModalWindow(), nullptr);
    Platform::Ui::ProcessPending();
}

TEST_F(Input, AModalWindowKeepsClicksFromTheOthers)
{
    ASSERT_TRUE(mF.OpenShown("dialog"));
    Records().Clear();
    Xdo(At(50, 40) + " click 1");
    const auto p = mF.Screen("dialog", 10, 10);
    Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
    ASSERT_TRUE(Got({"recorder: mouse 0 10,10 0", "recorder: mouse 1 10,10 0"})) << Records().Text();
    EXPECT_FALSE(Records().Has("recorder: mouse 0 50,40 0"));
}

}  // namespace

namespace {

TEST_F(Input, AClickOnAWindowInTheBackgroundOnlyBringsItToTheFront)
{
    ASSERT_TRUE(mF.OpenShown("valued"));
    Records().Clear();
    Xdo(At(50, 40) + " sleep 0.6 click 1");
    ASSERT_TRUE(WaitFor([this] { return mF.Root("main")->GetWindow()->IsActive(); }));
    EXPECT_FALSE(Records().Has("recorder: mouse 0 50,40 0")) << Records().Text();
    Xdo(At(50, 40) + " sleep 0.6 click 1");
    EXPECT_TRUE(Got({"recorder: mouse 0 50,40 0", "recorder: mouse 1 50,40 0"})) << Records().Text();
}

TEST_F(Input, AViewClosingItsPanelWhileTheButtonIsHeldEndsTheClick)
{
    bool pressed = false;
    CRecorderControl::onPress = [&pressed] { pressed = true; };
    CRecorderControl::onTick = [this, &pressed] {
        if (pressed && mF.Root("main")->GetWindow() != nullptr && mF.Root("main")->GetWindow()->IsTrackingClick())
            mF.Root("main")->Close();
    };
    const auto p = mF.Screen("main", 30, 30);
    auto holding = std::async(std::launch::async, [p] {
        return std::system(("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) +
                            " sleep 0.6 mousedown 1").c_str());
    });
    EXPECT_TRUE(WaitFor([this] { return mF.Root("main")->GetWindow() == nullptr; })) << Records().Text();
    holding.get();
    EXPECT_EQ(RunBeside("xdotool mouseup 1"), 0);
    Platform::Ui::ProcessPending();
    CRecorderControl::onTick = nullptr;
    EXPECT_TRUE(Records().Has("recorder: mouse 0 30,30 0"));
    EXPECT_FALSE(Records().Has("recorder: mouse 1 30,30 0"));
    EXPECT_EQ(mF.Root("main")->GetWindowPosition(), (GT::CPointT<long>{100, 80}));
}

TEST_F(Input, AMainWindowCloseRequestGoesToTheProgram)
{
    int requests = 0;
    CMainZulWindow::sCloseRequestHandler = [&requests] { ++requests; };
    Platform::Ui::RunGuarded([this] { mF.Root("main")->GetWindow()->OnCloseRequest(); });
    EXPECT_EQ(requests, 1);
    EXPECT_NE(mF.Root("main")->GetWindow(), nullptr);
    // Also under a modal panel: the session's close ends the program, the panel no stop.
    ASSERT_TRUE(mF.OpenShown("dialog"));
    ASSERT_NE(CBaseZulWindow::CurrentModalWindow(), nullptr);
    Platform::Ui::RunGuarded([this] { mF.Root("main")->GetWindow()->OnCloseRequest(); });
    CMainZulWindow::sCloseRequestHandler = nullptr;
    EXPECT_EQ(requests, 2);
    EXPECT_NE(mF.Root("main")->GetWindow(), nullptr);
}

}  // namespace
