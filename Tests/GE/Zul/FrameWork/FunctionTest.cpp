// Millisecond timers, the busy cursor, the function manager and the buffer functors.

#include "ZulTestSupport.h"

#include "GE/Zul/FrameWork/ZulFunctionManager.h"
#include "GE/Zul/FrameWork/ZulMidiOutInterface.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace {

// A time base whose clock moves only when a test changes mNow, and which counts wait-cursor starts
// and ends. The counters are mutable because the overrides are const.
class CManualTime : public IZulTimeBase {
public:
    std::int64_t GetCurrentTime() const override { return mNow; }
    void StartWaitCursor(long) const override { ++mStarts; }
    void EndWaitCursor() const override { ++mEnds; }

    std::int64_t mNow = 1000;
    mutable int mStarts = 0;
    mutable int mEnds = 0;
};

struct ManualClock : ::testing::Test {
    // Installs the manual clock as CZulTimeCounter's static time base for each test. TearDown
    // clears it again, so no later test reads a destroyed object.
    void SetUp() override { CZulTimeCounter::SetTimeBase(&mTime); }
    void TearDown() override { CZulTimeCounter::SetTimeBase(nullptr); }
    CManualTime mTime;
};

// Logs its tag plus the argument, then runs an optional action that lets a test reenter the
// manager during a call. It returns "ran " plus the argument.
class CRecordingFunctor : public IZulFunctor {
public:
    explicit CRecordingFunctor(std::vector<std::string>& log, std::string tag = "") : mLog(log), mTag(std::move(tag)) {}
    std::string operator()(const std::string& argument) override
    {
        mLog.push_back(mTag + argument);
        if (mAction) {
            mAction();
        }
        return "ran " + argument;
    }
    std::function<void()> mAction;

private:
    // A reference to the test's log, which must outlive the functor.
    std::vector<std::string>& mLog;
    std::string mTag;
};

} // namespace

TEST_F(ManualClock, TimersExpireAndRestart)
{
    CZulTimeCounter timers;
    // An id that was never set counts as expired, with zero elapsed.
    EXPECT_TRUE(timers.IsTimeout(5));
    EXPECT_EQ(timers.GetTime(5), 0);
    timers.Set(1, 0);
    EXPECT_TRUE(timers.IsTimeout(1));
    timers.Set(2, 100);
    // After 99 of the 100 units have passed, the timer has not expired and reports 99 elapsed.
    mTime.mNow += 99;
    EXPECT_FALSE(timers.IsTimeout(2));
    EXPECT_EQ(timers.GetTime(2), 99);
    timers.Set(2, 10); // restarted with the new duration
    mTime.mNow += 10;
    // Exactly 10 units after the restart the timer has expired, so an elapsed time equal to the
    // duration counts as a timeout.
    EXPECT_TRUE(timers.IsTimeout(2));
    // Reset(-1) restarts timer 2, and Remove(-1) then removes it.
    timers.Reset(-1);
    EXPECT_FALSE(timers.IsTimeout(2));
    timers.Remove(-1);
    EXPECT_FALSE(timers.Contains(2));
    // Far beyond 31 bits of clock units timers still count.
    mTime.mNow = (std::int64_t{1} << 31) + 5;
    timers.Set(3, 10);
    mTime.mNow += 11;
    // Starting at 2^31 + 5 and advancing 11 gives 11 elapsed, with no wrap at 31 bits.
    EXPECT_TRUE(timers.IsTimeout(3));
    EXPECT_EQ(timers.GetTime(3), 11);
}

// The built-in sleep blocks the thread: the splash's wait must leave the processor to the rest of
// the start-up and to other programs. A wait that polls the clock spends about its whole length
// on the processor; a blocking one next to nothing.
TEST(BuiltInClock, SleepWaitsPastTheMarkWithoutSpendingTheProcessor)
{
    // The calling thread's processor time as a chrono duration, read from the thread CPU clock.
    const auto threadCpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    struct Case {
        long milliseconds;
    };
    for (const Case c : {Case{0}, Case{1}, Case{300}}) {
        const auto begun = std::chrono::steady_clock::now();
        const auto cpuBefore = threadCpu();
        CZulTimeCounter::Sleep(c.milliseconds);
        const auto cpu = threadCpu() - cpuBefore;
        const auto passed = std::chrono::steady_clock::now() - begun;
        // More than the count has passed, so even 0 waits for the clock to move on.
        EXPECT_GT(passed, std::chrono::milliseconds(c.milliseconds)) << c.milliseconds;
        // The processor bound is checked only for the 300 ms wait, where a third is 100 ms. A
        // polling wait would spend close to 300 ms there.
        if (c.milliseconds >= 300) {
            EXPECT_LT(cpu, std::chrono::milliseconds(c.milliseconds / 3)) << c.milliseconds;
        }
    }
}

TEST_F(ManualClock, NestedWaitCursorsStartAndEndOnce)
{
    {
        // Nesting raises the count to 2. Only the outer cursor calls StartWaitCursor, and the
        // inner one's end does not call EndWaitCursor.
        CZulWaitCursor outer(1000);
        {
            CZulWaitCursor inner(1000);
            EXPECT_EQ(CZulWaitCursor::GetRefCount(), 2u);
        }
        EXPECT_EQ(mTime.mEnds, 0);
    }
    EXPECT_EQ(mTime.mStarts, 1);
    EXPECT_EQ(mTime.mEnds, 1);
}

TEST_F(ManualClock, CallsRunAtOnceOrWhenDue)
{
    CZulFunctionManager manager;
    std::vector<std::string> log;
    CRecordingFunctor f(log);
    manager.Initialize();
    EXPECT_TRUE(manager.Add("f", f));
    // A name that is already registered is refused.
    EXPECT_FALSE(manager.Add("f", f));
    // A delay of -1 runs the functor at once and returns its text. An unknown name returns an
    // empty string.
    EXPECT_EQ(manager.Call("f", "now", -1), "ran now");
    EXPECT_EQ(manager.Call("nothing", "x", -1), "");
    // A delay of 0 queues the call for the current clock value and returns an empty string.
    EXPECT_EQ(manager.Call("f", "a", 0), "");
    EXPECT_EQ(manager.Call("f", "b", 0), "");
    manager.Update(); // due time equals the clock: not yet
    EXPECT_EQ(log, (std::vector<std::string>{"now"}));
    ++mTime.mNow;
    manager.Update();
    // Once the clock has moved by 1, both queued calls run in the order they were queued.
    EXPECT_EQ(log, (std::vector<std::string>{"now", "a", "b"}));

    // Initialize forgets names but keeps queued calls.
    manager.Call("f", "kept", 0);
    // The call queued just before Initialize still runs in the later Update, as the log's last
    // entry shows.
    manager.Initialize();
    EXPECT_FALSE(manager.Contains("f"));
    EXPECT_TRUE(manager.Contains("SendDt1"));
    ++mTime.mNow;
    manager.Update();
    EXPECT_EQ(log.back(), "kept");
}

TEST_F(ManualClock, QueueChangesDuringAWalk)
{
    CZulFunctionManager manager;
    std::vector<std::string> log;
    CRecordingFunctor first(log, "1:");
    CRecordingFunctor second(log, "2:");
    CRecordingFunctor third(log, "3:");
    manager.Add("first", first);
    manager.Add("second", second);
    manager.Add("third", third);
    // A call that queues more calls and removes a functor whose calls wait behind it.
    first.mAction = [&] {
        manager.Call("third", "appended", -5);
        manager.Remove("second");
    };
    manager.Call("first", "x", 0);
    manager.Call("second", "purged", 0);
    manager.Call("third", "y", 0);
    ++mTime.mNow;
    manager.Update();
    // Second's pending call is dropped, and the call appended during the walk runs in the same
    // Update, after "y".
    EXPECT_EQ(log, (std::vector<std::string>{"1:x", "3:y", "3:appended"}));
    EXPECT_EQ(manager.GetQueuedCount(), 0u);
    // Second is already gone, so removing it again fails.
    EXPECT_FALSE(manager.Remove("second"));
}

namespace {

// Records each DT1 by address and byte count, and each RQ1 by address and size.
class CLoggingMidiOut : public IZulMidiOut {
public:
    void SendCorvanDt1Message(const CZulAddress& address, const std::vector<unsigned char>& bytes) override
    {
        mLog.push_back(FormatString("DT1 %d %zu", address.Get(), bytes.size()));
    }
    void SendCorvanRq1Message(const CZulAddress& address, long size) override
    {
        mLog.push_back(FormatString("RQ1 %d %ld", address.Get(), size));
    }
    std::vector<std::string> mLog;
};

} // namespace

TEST_F(ManualClock, BufferFunctorsSendNamedParameters)
{
    CTestFramework framework;
    ASSERT_TRUE(framework.Build(ReadFixture("Basic.xml"))) << framework.mMonitor;
    CLoggingMidiOut out;
    CZulFunctionManager manager;
    manager.Initialize();
    // The list is split on commas and the spaces are trimmed. The empty entry and "nothing"
    // produce no message. The call returns "1" and starts the wait cursor once.
    EXPECT_EQ(manager.Call("SendDt1", " vs.common.wide ,, vs.pads.pad[1] , nothing", -1), "1");
    EXPECT_EQ(mTime.mStarts, 1);
    EXPECT_TRUE(out.mLog.empty()); // no MIDI out linked yet

    // Links the logger to the first root struct, so the same call now sends.
    dynamic_cast<CZulRootStruct*>(framework.mZul->mBufferManager.GetRootStructs()[0])->SetMidiOut(&out);
    // The root address the expected lines build on. vs.common.wide sits 1 above it with 2 bytes,
    // and pad[1] sits 128*128+16 above it with 1 byte.
    const int root = 0x10 << 21;
    EXPECT_EQ(manager.Call("SendDt1", " vs.common.wide ,, vs.pads.pad[1] , nothing", -1), "1");
    EXPECT_EQ(manager.Call("SendRq1", "vs.common", -1), "1");
    // SendRq1 sends a single 30-byte RQ1 at the root. RequestRq1Dt1 and the empty SendDt1 both
    // return "1" but add nothing to the log.
    EXPECT_EQ(manager.Call("RequestRq1Dt1", "vs.common", -1), "1");
    EXPECT_EQ(manager.Call("SendDt1", "", -1), "1");
    EXPECT_EQ(out.mLog, (std::vector<std::string>{FormatString("DT1 %d 2", root + 1),
                                                  FormatString("DT1 %d 1", root + 128 * 128 + 16),
                                                  FormatString("RQ1 %d 30", root)}));
}
