/*
 * Checks the guard that runs each toolkit handler, and the loops built on it. RunGuarded raises
 * the handler depth and reports any exception to the reporter hook instead of letting it out.
 * After the outermost handler it runs the post-step hook once, and the handler-scope hook wraps
 * each handler but not the step. The loop tests check how timeouts, EndNestedLoops and WindDown
 * end nested loops.
 */
#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Loop.h"
#include "Tests/Support/TestDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <stdexcept>
#include <vector>

namespace {

using namespace Platform::Ui;

// Clears every hook even when an ASSERT returns early, so no later test calls a lambda that holds
// references to this test's locals.
struct HookScope {
    ~HookScope() {
        SetPostStepHook(nullptr);
        SetExceptionReporter(nullptr);
        SetHandlerScope(nullptr);
    }
};

// The step runs once, after the outer handler returns, still at depth 1, and the RunGuarded inside
// it starts no second step.
TEST(Guard, PostStepRunsOnceAfterTheOutermostHandlerWithTheDepthRaised) {
    HookScope scope;
    std::vector<std::string> log;
    SetPostStepHook([&] {
        log.push_back("step at depth " + std::to_string(HandlerDepth()));
        // A handler the step dispatches (an alert's) must not start the step again.
        RunGuarded([&] { log.push_back("nested in step"); });
    });
    RunGuarded([&] {
        RunGuarded([&] { log.push_back("inner"); });
        log.push_back("outer");
    });
    const std::vector<std::string> expected = {"inner", "outer", "step at depth 1", "nested in step"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(HandlerDepth(), 0);
}

TEST(Guard, ExceptionsAreReportedAndNeverEscape) {
    HookScope scope;
    std::vector<std::string> reports;
    int steps = 0;
    SetExceptionReporter([&](const std::string& what) { reports.push_back(what); });
    SetPostStepHook([&] {
        ++steps;
        throw 42;
    });
    EXPECT_FALSE(RunGuarded([] { throw std::runtime_error("handler failed"); }));
    // On a throw RunGuardedFor returns its first argument, -1 here; otherwise it returns the
    // handler's result.
    EXPECT_EQ(RunGuardedFor(-1, []() -> int { throw std::logic_error("no result"); }), -1);
    EXPECT_EQ(RunGuardedFor(0, [] { return 7; }), 7);
    // All three outermost calls run the step, even after a throw, and each step throws: 2 handler
    // exceptions plus 3 step exceptions make the 5 reports, the thrown int among them.
    EXPECT_EQ(steps, 3);
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[0], "handler failed");
    EXPECT_EQ(HandlerDepth(), 0);
}

TEST(Guard, EveryHandlerRunsInsideTheScopeAndTheStepOutsideIt) {
    HookScope scope;
    std::vector<std::string> log;
    SetHandlerScope([&](const std::function<void()>& handler) {
        log.push_back("enter");
        handler();
        log.push_back("leave");
    });
    SetPostStepHook([&] { log.push_back("step"); });
    SetExceptionReporter([](const std::string&) {});
    RunGuarded([&] {
        RunGuarded([&] { log.push_back("inner"); });
    });
    // A handler that throws still leaves its scope's caller standing.
    EXPECT_FALSE(RunGuarded([] { throw std::runtime_error("thrown"); }));
    // Both handlers sit inside a scope and the step comes after the last leave. The throwing
    // handler's scope logs no leave, because the exception passes out through it, yet the step
    // still runs.
    const std::vector<std::string> expected = {"enter", "enter", "inner", "leave", "leave", "step", "enter", "step"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(HandlerDepth(), 0);
}

TEST(Loop, TimeoutsIdlesAndNestedLoopsRunGuarded) {
    QX_NEED_TEST_DISPLAY();
    HookScope scope;
    int ticks = 0;
    int steps = 0;
    SetPostStepHook([&] { ++steps; });
    CNestedLoop loop;
    AddTimeout(5, [&] {
        ++ticks;
        // The third tick quits the loop, so ticks ends at exactly 3; each tick runs guarded, which
        // is why steps reaches at least 3.
        if (ticks == 3) loop.Quit();
        return ticks < 3;
    });
    const SourceId idle = AddIdle([] { return true; });
    RemoveSource(idle);
    RemoveSource(idle);  // already gone: nothing happens
    EXPECT_TRUE(loop.Run());
    EXPECT_EQ(ticks, 3);
    EXPECT_GE(steps, 3);
    EXPECT_FALSE(loop.IsRunning());
}

TEST(Loop, EndingNestedLoopsEndsEveryOneRunningAndLaterOnesRunAgain) {
    QX_NEED_TEST_DISPLAY();
    HookScope scope;
    const unsigned endsBefore = NestedLoopEnds();
    CNestedLoop outer;
    CNestedLoop inner;
    bool innerRan = false;
    // Each loop ends by itself only after a long while, and a loop ended so fails the test: only
    // EndNestedLoops may end them.
    bool innerOutwaited = false;
    bool outerOutwaited = false;
    AddTimeout(5, [&] {
        const SourceId late = AddTimeout(20000, [&] {
            innerOutwaited = true;
            inner.Quit();
            return false;
        });
        AddTimeout(5, [] {
            // This one EndNestedLoops ends both the inner loop and the outer one it runs within,
            // and NestedLoopEnds counts it as a single end.
            EndNestedLoops();
            return false;
        });
        innerRan = inner.Run();
        // Removes the long fallback so that it cannot fire during a loop that runs later.
        RemoveSource(late);
        return false;
    });
    const SourceId late = AddTimeout(20000, [&] {
        outerOutwaited = true;
        outer.Quit();
        return false;
    });
    EXPECT_TRUE(outer.Run());
    RemoveSource(late);
    EXPECT_FALSE(innerOutwaited);
    EXPECT_FALSE(outerOutwaited);
    EXPECT_TRUE(innerRan);
    EXPECT_EQ(NestedLoopEnds(), endsBefore + 1);
    EXPECT_FALSE(IsWindingDown());
    // Ending is not refusing: the next loop runs until it is quit.
    int ticks = 0;
    CNestedLoop next;
    AddTimeout(5, [&] {
        if (++ticks == 2) next.Quit();
        return ticks < 2;
    });
    EXPECT_TRUE(next.Run());
    EXPECT_EQ(ticks, 2);
}

TEST(LoopDeathTest, WindingDownEndsTheRunningLoopAndRefusesLaterOnes) {
    QX_NEED_TEST_DISPLAY();
    // WindDown leaves the process winding down, as IsWindingDown shows, so the check runs in a
    // child started afresh by the threadsafe style and answers through its exit code.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CNestedLoop loop;
            AddTimeout(5, [] {
                WindDown();
                return false;
            });
            const bool ran = loop.Run();
            CNestedLoop later;
            const bool refused = !later.Run();
            std::exit(ran && refused && IsWindingDown() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
