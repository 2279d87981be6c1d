/*
 * Checks the Linux threading helpers: the IMutex scoped lock against a counting mutex, exclusion
 * between factory mutexes, how CThread starts, ends, handles a throwing body, and takes its
 * priority and time constraints, the clock and Sleep, the weak, priority-ordered
 * CSafeReferenceSet, and CEvent's source. The thread tests run a CRunner body and poll with
 * WaitUntil until it reaches the state they check, because the body runs on its own thread. The
 * priority tests read the scheduling back from inside the body.
 */
#include "Library/GT/Com/Event.h"
#include "Library/GT/Com/MutexInterface.h"
#include "Library/GT/Com/SafeReferenceSet.h"
#include "Library/GT/Linux/MutexFactory.h"
#include "Library/GT/Linux/Thread.h"
#include "Library/GT/Linux/ThreadFactory.h"
#include "Library/GT/Linux/Time.h"
#include "Tests/Support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts what the scoped lock does to its mutex.
class CCountingMutex : public GT::IMutex {
public:
    // Lock and Unlock only count, so the scoped lock's calls can be seen without ever blocking.
    void Lock() override { ++mLocks; }
    void Unlock() override { ++mUnlocks; }
    int mLocks = 0;
    int mUnlocks = 0;
};

TEST(MutexLockTest, LockAndUnlockMoveOnlyBetweenTwoStates)
{
    struct Case {
        const char* what;
        std::function<void(GT::IMutex&)> use;
        int locks;
        int unlocks;
    };
    // The lock remembers whether it holds the mutex. Lock while holding it and Unlock while not
    // holding it do nothing, and the destructor unlocks only if it holds the mutex, so "locked
    // twice" counts one lock and one unlock.
    const Case cases[] = {
        {"held for the scope", [](GT::IMutex& m) { GT::IMutex::CLock lock(m); }, 1, 1},
        {"not taken", [](GT::IMutex& m) { GT::IMutex::CLock lock(m, false); lock.Unlock(); }, 0, 0},
        {"taken on request", [](GT::IMutex& m) { GT::IMutex::CLock lock(m, true); }, 1, 1},
        {"locked twice", [](GT::IMutex& m) { GT::IMutex::CLock lock(m, false); lock.Lock(); lock.Lock(); }, 1, 1},
        {"unlocked early",
         [](GT::IMutex& m) { GT::IMutex::CLock lock(m); lock.Unlock(); lock.Unlock(); }, 1, 1},
        {"relocked", [](GT::IMutex& m) { GT::IMutex::CLock lock(m); lock.Unlock(); lock.Lock(); }, 2, 2},
    };
    for (const auto& c : cases) {
        CCountingMutex mutex;
        c.use(mutex);
        EXPECT_EQ(mutex.mLocks, c.locks) << c.what;
        EXPECT_EQ(mutex.mUnlocks, c.unlocks) << c.what;
    }
}

TEST(MutexFactoryTest, MutexesExcludeEachOther)
{
    // Four threads each add 20000 under the lock, so any lost update would leave the counter below
    // 80000.
    const auto mutex = GT::CMutexFactory::Create();
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                GT::IMutex::CLock lock(*mutex);
                ++counter;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
}

class CRunner : public GT::IRunnable {
public:
    explicit CRunner(std::function<void()> body)
        : mBody(std::move(body))
    {
    }
    void Run() override
    {
        // The run is counted before the body is called, so a body that throws is still counted.
        ++mRuns;
        mBody();
    }
    std::atomic<int> mRuns{0};

private:
    std::function<void()> mBody;
};

using QxTest::WaitUntil;

TEST(ThreadTest, RunsTheTargetOnceOnItsOwnThread)
{
    std::atomic<bool> release{false};
    std::atomic<bool> sawItself{false};
    std::thread::id ranOn;
    std::unique_ptr<GT::AThread> thread;
    CRunner runner([&] {
        ranOn = std::this_thread::get_id();
        // thread is assigned before Start, so the body can safely read it.
        sawItself = thread->IsCurrentThread();
        WaitUntil([&] { return release.load(); });
    });
    thread = GT::CThreadFactory::Create(runner);
    auto& platformThread = static_cast<GT::CThread&>(*thread);
    // A new CThread reports a priority of 31 before any SetPriority.
    EXPECT_EQ(platformThread.GetPriority(), 31);
    EXPECT_FALSE(thread->IsAlive());

    thread->Start();
    EXPECT_TRUE(thread->IsAlive());
    EXPECT_FALSE(thread->IsCurrentThread());
    // A second start while running is refused.
    thread->Start();
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !thread->IsAlive(); }));
    // ... and after the body has finished.
    thread->Start();
    thread.reset();

    // One run shows that neither the second nor the third Start ran the body again.
    EXPECT_EQ(runner.mRuns, 1);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(sawItself);
}

// The body leaves only 30 ms after it sees the termination flag, so returned being true right
// after reset shows that the destructor waited for the body to return.
TEST(ThreadTest, DestructionWaitsForTheBodyToSeeTheFlag)
{
    std::atomic<bool> returned{false};
    GT::AThread* self = nullptr;
    CRunner runner([&] {
        while (!self->GetTerminationFlag())
            GT::Sleep(10);
        GT::Sleep(30);
        returned = true;
    });
    auto thread = GT::CThreadFactory::Create(runner);
    self = thread.get();
    thread->Start();
    // After 20 ms the body is still looping, and returned must be false because the flag is not
    // yet set.
    GT::Sleep(20);
    EXPECT_FALSE(returned);
    thread->SetTerminationFlag();
    EXPECT_TRUE(thread->GetTerminationFlag());
    thread.reset();
    EXPECT_TRUE(returned);
}

TEST(ThreadTest, AThrowingBodyEndsQuietly)
{
    CRunner runner([] { throw std::runtime_error("body failed"); });
    auto thread = GT::CThreadFactory::Create(runner);
    thread->Start();
    // The exception ends the thread without reaching the test, and the thread then reports itself
    // not alive.
    ASSERT_TRUE(WaitUntil([&] { return !thread->IsAlive(); }));
    thread.reset();
    EXPECT_EQ(runner.mRuns, 1);

    // Never started: destroyed without waiting for anything.
    CRunner idle([] {});
    GT::CThreadFactory::Create(idle).reset();
    EXPECT_EQ(idle.mRuns, 0);
}

TEST(ThreadTest, PriorityIsKeptUntilStartAndAppliedWhileRunning)
{
    std::atomic<bool> changed{false};
    // 1000 is a value no real reading gives here, so the waits poll until the body has overwritten
    // it.
    std::atomic<int> importanceAtStart{1000};
    std::atomic<int> importanceAfterChange{1000};
    std::atomic<bool> fixedAfterChange{true};
    CRunner runner([&] {
        int importance = 0;
        bool fixed = true;
        // Called from the body with pthread_t{}, it is expected to report the body's own thread.
        GT::CThread::GetPThreadPriority(pthread_t{}, &importance, &fixed);
        importanceAtStart = importance;
        WaitUntil([&] { return changed.load(); });
        GT::CThread::GetPThreadPriority(pthread_t{}, &importance, &fixed);
        importanceAfterChange = importance;
        fixedAfterChange = fixed;
    });
    GT::CThread thread(runner);
    // The arguments are the period, computation and constraint in milliseconds and whether the
    // thread may be preempted.
    thread.SetTimeConstraintsInMs(5, 2, 3, true);
    ASSERT_TRUE(thread.IsTimeConstraintsSet());
    // A priority set before the start replaces the constraints.
    thread.SetPriority(25);
    EXPECT_EQ(thread.GetPriority(), 25);
    EXPECT_FALSE(thread.IsTimeConstraintsSet());

    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return importanceAtStart.load() != 1000; }));
    // Lowering a thread's priority needs no privilege, so it always applies.
    EXPECT_EQ(importanceAtStart, 25 - thread.GetBaseThreadPriority());
    // Set while the thread runs, the new priority applies at once. A priority of 20 asks for no
    // fixed policy, so fixed reads back false.
    thread.SetPriority(20);
    changed = true;
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsAlive(); }));
    EXPECT_EQ(importanceAfterChange, 20 - thread.GetBaseThreadPriority());
    EXPECT_FALSE(fixedAfterChange);
}

// Whether this process may use real-time policies (root with CAP_SYS_NICE, or an
// RLIMIT_RTPRIO allowance); tests accept either answer but check it is the right one.
bool RealTimeGranted()
{
    bool ok = false;
    std::thread probe([&] {
        sched_param param{};
        param.sched_priority = 1;
        ok = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    });
    probe.join();
    return ok;
}

TEST(ThreadTest, PrioritiesAboveSixtyThreeAreFixed)
{
    std::atomic<int> importance{1000};
    std::atomic<int> fixed{-1};
    CRunner runner([&] {
        int value = 0;
        bool isFixed = false;
        GT::CThread::GetPThreadPriority(pthread_t{}, &value, &isFixed);
        importance = value;
        fixed = isFixed ? 1 : 0;
    });
    GT::CThread thread(runner);
    // Above 63 the thread asks for a fixed policy, with importance 100 - 63 less the base
    // priority. Without real-time rights it runs on the ordinary policy instead.
    thread.SetPriority(100);
    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsAlive(); }));
    if (RealTimeGranted()) {
        EXPECT_EQ(fixed, 1);
        EXPECT_EQ(importance, 100 - 63 - thread.GetBaseThreadPriority());
    } else {
        EXPECT_EQ(fixed, 0);
    }
    EXPECT_EQ(runner.mRuns, 1);
}

TEST(ThreadTest, TimeConstraintsAskForTheFifoPolicyAndFallBackQuietly)
{
    std::atomic<int> policyFixed{-1};
    CRunner runner([&] {
        bool fixed = false;
        GT::CThread::GetPThreadPriority(pthread_t{}, nullptr, &fixed);
        policyFixed = fixed ? 1 : 0;
    });
    GT::CThread thread(runner);
    thread.SetTimeConstraintsInMs(5, 2, 3, false);
    // Milliseconds are stored as nanoseconds, so 5 ms gives 5000000.
    EXPECT_EQ(thread.GetPeriod(), 5000000u);
    EXPECT_EQ(thread.GetComputation(), 2000000u);
    EXPECT_EQ(thread.GetConstraint(), 3000000u);
    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsAlive(); }));

    EXPECT_EQ(policyFixed, RealTimeGranted() ? 1 : 0);
    EXPECT_EQ(runner.mRuns, 1);

    // The milliseconds are multiplied in 32 bits.
    thread.SetTimeConstraintsInMs(5000, 4295, 4294, true);
    EXPECT_EQ(thread.GetPeriod(), static_cast<std::uint32_t>(5000ull * 1000000ull));
    EXPECT_EQ(thread.GetComputation(), static_cast<std::uint32_t>(4295ull * 1000000ull));
    // 4294 ms fits in 32 bits, while 4295 ms would be 4295000000 ns, 32704 past 2 to the 32nd.
    EXPECT_EQ(thread.GetConstraint(), 4294000000u);
    EXPECT_TRUE(thread.IsPreemptible());
}

TEST(TimeTest, ClockUnitsAndWrap)
{
    // The clock counts units of 1024 microseconds, kept modulo 2 to the 31st so the count stays a
    // non-negative int32. For example, 1023 gives 0, 1024 gives 1, 2^31 * 1024 wraps to 0, and ~0
    // gives 0x7FFFFFFF.
    struct Case {
        std::uint64_t microseconds;
        std::int32_t units;
    };
    const Case cases[] = {
        {0, 0},
        {1023, 0},
        {1024, 1},
        {1024ull * 1000, 1000},
        {(1ull << 31) * 1024 - 1, 0x7FFFFFFF},
        {(1ull << 31) * 1024, 0},
        {(1ull << 31) * 1024 + 5 * 1024, 5},
        {~0ull, 0x7FFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GT::Implement::TimeFromMicroseconds(c.microseconds), c.units) << c.microseconds;

    const std::int32_t before = GT::GetCurrentTimeA();
    GT::Sleep(30);
    const std::int32_t after = GT::GetCurrentTimeA();
    EXPECT_GE(before, 0);
    // 30 ms are about 29.3 units of 1024 microseconds, so at least 29 units must pass.
    EXPECT_GE(after - before, 29);
    EXPECT_LT(after - before, 2000);
}

TEST(TimeTest, SleepSplitsSecondsAndReturnsAtOnceForNothing)
{
    const auto measure = [](long ms) {
        const auto start = std::chrono::steady_clock::now();
        GT::Sleep(ms);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    EXPECT_LT(measure(0), 50);
    EXPECT_LT(measure(-1500), 50);
    // 1020 ms crosses a whole second, and the full length must still be slept. A zero or negative
    // time returns at once.
    const auto slept = measure(1020);
    EXPECT_GE(slept, 1020);
    EXPECT_LT(slept, 1500);
}

struct SListener {
    explicit SListener(int id)
        : mId(id)
    {
    }
    int mId;
};

std::vector<int> Order(const GT::CSafeReferenceSet<SListener>& set)
{
    std::vector<int> ids;
    const auto iterator = set.CreateIterator();
    while (iterator->HasNext()) {
        const auto listener = iterator->Next();
        // An entry whose listener is gone between HasNext and Next comes back null, recorded here
        // as -1.
        ids.push_back(listener ? listener->mId : -1);
    }
    return ids;
}

TEST(SafeReferenceSetTest, PriorityOrderWeakEntriesAndDuplicates)
{
    GT::CSafeReferenceSet<SListener> set;
    EXPECT_TRUE(set.IsEmpty());
    auto a = std::make_shared<SListener>(1);
    auto b = std::make_shared<SListener>(2);
    auto c = std::make_shared<SListener>(3);
    auto d = std::make_shared<SListener>(4);
    set.Add(a, 0);
    set.Add(b, 5);
    set.Add(c, 0);
    set.Add(d, 5);
    set.Add(a, 10);  // already present: keeps its place and first priority
    // A higher priority comes first, and equal priorities keep the order they were added in, so b
    // and d at 5 come before a and c at 0. The set holds weak references, so a's use count stays
    // 1.
    EXPECT_EQ(Order(set), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(a.use_count(), 1);

    b.reset();
    c.reset();
    // Expired entries are skipped, and the set reports itself empty once every listener is gone.
    EXPECT_EQ(Order(set), (std::vector<int>{4, 1}));
    a.reset();
    d.reset();
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_TRUE(Order(set).empty());

    auto e = std::make_shared<SListener>(5);
    set.Add(e, -1);
    EXPECT_FALSE(set.IsEmpty());
    EXPECT_EQ(Order(set), std::vector<int>{5});
}

TEST(SafeReferenceSetTest, AListenerGoingDuringIterationIsSkippedOrNull)
{
    GT::CSafeReferenceSet<SListener> set;
    auto a = std::make_shared<SListener>(1);
    auto b = std::make_shared<SListener>(2);
    auto c = std::make_shared<SListener>(3);
    set.Add(a, 3);
    set.Add(b, 2);
    set.Add(c, 1);
    // The iteration runs from the highest priority down: a, then b, then c.
    const auto iterator = set.CreateIterator();
    ASSERT_TRUE(iterator->HasNext());
    EXPECT_EQ(iterator->Next()->mId, 1);
    // The iterator already stands on b; it comes back null. c is still there.
    b.reset();
    ASSERT_TRUE(iterator->HasNext());
    EXPECT_EQ(iterator->Next(), nullptr);
    ASSERT_TRUE(iterator->HasNext());
    EXPECT_EQ(iterator->Next()->mId, 3);
    EXPECT_FALSE(iterator->HasNext());
}

TEST(EventTest, CarriesItsSource)
{
    const GT::CEvent event(std::string("device"));
    // The source is kept as a std::any, and any_cast to the type that was stored, std::string,
    // gets it back.
    EXPECT_EQ(std::any_cast<std::string>(event.GetSource()), "device");
}

} // namespace
