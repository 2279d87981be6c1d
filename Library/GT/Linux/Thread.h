#pragma once
// The platform thread: runs its target once on a POSIX thread, applies its priority
// (or real-time constraint) as it starts, and is always joined when destroyed.

#include "Library/GT/Com/ThreadAbstract.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <pthread.h>

namespace GT {

// A duration in nanoseconds.
using Nanoseconds = std::uint64_t;

class CThread : public AThread {
public:
    CThread();
    explicit CThread(IRunnable& target);
    // Waits for the running target to return.
    ~CThread() override;

    // Priorities run 0..127 with 31 for a normal thread; above 63 they are fixed
    // (real-time round robin). Before Start() the value is kept for the start.
    void SetPriority(int priority) override;
    bool IsAlive() const override;
    // Starts the thread once; later calls are refused and do nothing.
    void Start() override;
    bool IsCurrentThread() const override;

    // Runs the thread under the real-time FIFO policy. The durations are in
    // nanoseconds and kept as given (their low 32 bits).
    void SetTimeConstraints(unsigned period, unsigned computation, unsigned constraint, bool isPreemptible);
    void SetTimeConstraintsInNanoseconds(Nanoseconds period, Nanoseconds computation, Nanoseconds constraint,
                                         bool isPreemptible);
    // Each duration times 1,000,000 in 32-bit arithmetic, so exact up to 4294 ms.
    void SetTimeConstraintsInMs(unsigned period, unsigned computation, unsigned constraint, bool isPreemptible);

    int GetPriority() const { return mPriority; }
    bool IsTimeConstraintsSet() const { return mIsTimeConstraintsSet; }
    unsigned GetPeriod() const { return mPeriod; }
    unsigned GetComputation() const { return mComputation; }
    unsigned GetConstraint() const { return mConstraint; }
    bool IsPreemptible() const { return mIsPreemptible; }
    int GetBaseThreadPriority() const { return mBaseThreadPriority; }

    // A null thread is the calling one. 0, or the system's refusal (an errno value).
    static int SetPThreadPriority(pthread_t inThread, int inPriority, bool isFixed);
    static int GetPThreadPriority(pthread_t inThread, int* outPriority, bool* outFixed);

private:
    static void* ThreadEntry(void* self);
    int ApplyPriority(int priority);
    int ApplyTimeConstraints();

    // Guards the handle and the start state: Start(), the entry and other threads
    // asking about the thread may meet.
    mutable std::mutex mHandleMutex;
    pthread_t mThread{};
    bool mStarted = false;
    bool mJoinable = false;
    std::atomic<bool> mAlive{false};
    std::atomic<int> mThreadId{0};

    bool mIsTimeConstraintsSet = false;
    unsigned mPeriod = 0;
    unsigned mComputation = 0;
    unsigned mConstraint = 0;
    bool mIsPreemptible = false;
    int mBaseThreadPriority = 0;
};

} // namespace GT
