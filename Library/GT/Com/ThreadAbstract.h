#pragma once
// A body to run on a thread, and the thread base with its termination flag.

#include <atomic>

namespace GT {

class IRunnable {
public:
    virtual ~IRunnable() = default;
    virtual void Run() = 0;
};

class AThread : public IRunnable {
public:
    AThread() = default;
    explicit AThread(IRunnable& target)
        : mTarget(&target)
    {
    }
    ~AThread() override = default;
    AThread(const AThread&) = delete;
    AThread& operator=(const AThread&) = delete;

    // Runs the target, when there is one.
    void Run() override;
    virtual void SetPriority(int priority) { mPriority = priority; }
    virtual bool IsAlive() const = 0;
    virtual void Start() = 0;
    virtual bool IsCurrentThread() const = 0;
    // Asks the running body to end; the body polls GetTerminationFlag(). Never cleared.
    virtual void SetTerminationFlag() { mTerminationFlag.store(true); }
    virtual bool GetTerminationFlag() { return mTerminationFlag.load(); }

protected:
    int mPriority = 0;
    IRunnable* mTarget = nullptr;
    std::atomic<bool> mTerminationFlag{false};
};

} // namespace GT
