/*
 * Runs an AThread's target on a POSIX thread. Start creates the thread under mHandleMutex;
 * ThreadEntry records the thread id, reads the wanted priority or real-time setting under the same
 * lock, applies it, calls Run, then clears mAlive. Settings made before Start are only stored for
 * the entry to apply, while settings made on a running thread take effect at once. The destructor
 * joins the thread, or detaches it when the thread destroys its own object.
 */
#include "Library/GT/Linux/Thread.h"

#include "Platform/Threads/Scheduling.h"

namespace GT {

CThread::CThread()
{
    // 31 is the normal priority; the base is read from the constructing thread, and ApplyPriority
    // passes priorities relative to it.
    mPriority = 31;
    mBaseThreadPriority = Platform::Threads::CurrentBasePriority();
}

CThread::CThread(IRunnable& target)
    : AThread(target)
{
    mPriority = 31;
    mBaseThreadPriority = Platform::Threads::CurrentBasePriority();
}

CThread::~CThread()
{
    pthread_t handle{};
    bool joinable = false;
    {
        // The handle is taken and mJoinable cleared under the lock, so only one destruction joins;
        // the join runs outside the lock because the entry takes the same lock.
        std::lock_guard<std::mutex> lock(mHandleMutex);
        handle = mThread;
        joinable = mJoinable;
        mJoinable = false;
    }
    if (!joinable)
        return;
    // A target that destroys its own thread object cannot wait for itself.
    if (pthread_equal(handle, pthread_self()))
        pthread_detach(handle);
    else
        pthread_join(handle, nullptr);
}

void CThread::Start()
{
    std::lock_guard<std::mutex> lock(mHandleMutex);
    if (mStarted)
        return;
    mStarted = true;
    // Set before the thread exists so IsAlive is true right after Start.
    mAlive.store(true);
    // The entry waits for this lock before it reads its settings, so it always finds
    // the handle in place.
    if (pthread_create(&mThread, nullptr, &CThread::ThreadEntry, this) != 0) {
        // A failed creation undoes the start state, so a later Start may try again.
        mThread = pthread_t{};
        mAlive.store(false);
        mStarted = false;
        return;
    }
    mJoinable = true;
}

void* CThread::ThreadEntry(void* argument)
{
    auto* self = static_cast<CThread*>(argument);
    // Stored before anything else so ApplyPriority, called below on this thread, has the id.
    self->mThreadId.store(Platform::Threads::CurrentThreadId());
    try {
        bool constrained = false;
        int priority = 31;
        {
            std::lock_guard<std::mutex> lock(self->mHandleMutex);
            constrained = self->mIsTimeConstraintsSet;
            priority = self->mPriority;
        }
        // A real-time setting takes precedence over the stored priority.
        if (constrained)
            self->ApplyTimeConstraints();
        else
            self->ApplyPriority(priority);
        self->Run();
    } catch (...) {
        // Nothing may leave a thread's entry; the thread simply ends.
    }
    self->mAlive.store(false);
    return nullptr;
}

bool CThread::IsAlive() const
{
    return mAlive.load();
}

bool CThread::IsCurrentThread() const
{
    std::lock_guard<std::mutex> lock(mHandleMutex);
    // mJoinable is false before Start, so the empty handle of a thread never started is not
    // compared.
    return mAlive.load() && mJoinable && pthread_equal(mThread, pthread_self());
}

int CThread::ApplyPriority(int priority)
{
    pthread_t handle{};
    {
        std::lock_guard<std::mutex> lock(mHandleMutex);
        handle = mThread;
    }
    // Example: 70 becomes fixed platform priority 7; 40 stays 40 and is not fixed. Either way it
    // is passed relative to the base priority.
    const bool isFixed = priority > 63;
    const int platformPriority = isFixed ? priority - 63 : priority;
    return Platform::Threads::SetPriority(handle, mThreadId.load(), platformPriority - mBaseThreadPriority,
                                          isFixed);
}

int CThread::ApplyTimeConstraints()
{
    pthread_t handle{};
    {
        std::lock_guard<std::mutex> lock(mHandleMutex);
        handle = mThread;
    }
    return Platform::Threads::SetRealTime(handle);
}

void CThread::SetPriority(int priority)
{
    {
        std::lock_guard<std::mutex> lock(mHandleMutex);
        mPriority = priority;
        mIsTimeConstraintsSet = false;
        // Not running yet: the value waits for ThreadEntry. The apply call comes after the lock is
        // dropped because ApplyPriority takes the lock itself.
        if (!mJoinable || !mAlive.load())
            return;
    }
    ApplyPriority(priority);
}

void CThread::SetTimeConstraints(unsigned period, unsigned computation, unsigned constraint, bool isPreemptible)
{
    {
        std::lock_guard<std::mutex> lock(mHandleMutex);
        mPeriod = period;
        mComputation = computation;
        mConstraint = constraint;
        mIsPreemptible = isPreemptible;
        mIsTimeConstraintsSet = true;
        if (!mJoinable || !mAlive.load())
            return;
    }
    ApplyTimeConstraints();
}

void CThread::SetTimeConstraintsInNanoseconds(Nanoseconds period, Nanoseconds computation, Nanoseconds constraint,
                                              bool isPreemptible)
{
    // Absolute-time units are nanoseconds here; the low word is what is kept.
    SetTimeConstraints(static_cast<std::uint32_t>(period), static_cast<std::uint32_t>(computation),
                       static_cast<std::uint32_t>(constraint), isPreemptible);
}

void CThread::SetTimeConstraintsInMs(unsigned period, unsigned computation, unsigned constraint, bool isPreemptible)
{
    const auto toNanoseconds = [](unsigned ms) {
        // Example: 5 ms gives 5,000,000; 5000 ms wraps in 32 bits to 705,032,704.
        return static_cast<Nanoseconds>(static_cast<std::uint32_t>(ms * 1000000u));
    };
    SetTimeConstraintsInNanoseconds(toNanoseconds(period), toNanoseconds(computation), toNanoseconds(constraint),
                                    isPreemptible);
}

int CThread::SetPThreadPriority(pthread_t inThread, int inPriority, bool isFixed)
{
    // Passes thread id 0, and the priority as given rather than relative to a base.
    return Platform::Threads::SetPriority(inThread, 0, inPriority, isFixed);
}

int CThread::GetPThreadPriority(pthread_t inThread, int* outPriority, bool* outFixed)
{
    return Platform::Threads::GetPriority(inThread, 0, outPriority, outFixed);
}

} // namespace GT
