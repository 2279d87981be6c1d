#pragma once
// A FIFO in place of a chosen file, with a guard for code that waits on it: once a generous
// while has passed, the guard opens the FIFO for writing and closes it again, so that a reader
// blocked in its open (or its reads) gets an end of file and the test goes on and fails instead of
// hanging. Code that never waits on the FIFO is done long before and never needs the guard.

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace TestSupport {

class CFifoGuard {
public:
    explicit CFifoGuard(const std::string& path, std::chrono::seconds patience = std::chrono::seconds(30)) : mPath(path)
    {
        mMade = ::mkfifo(path.c_str(), 0600) == 0;
        if (mMade) {
            mThread = std::thread([this, patience] { Guard(patience); });
        }
    }
    ~CFifoGuard()
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mWake.notify_all();
        if (mThread.joinable()) {
            mThread.join();
        }
        ::unlink(mPath.c_str());
    }
    CFifoGuard(const CFifoGuard&) = delete;
    CFifoGuard& operator=(const CFifoGuard&) = delete;

    bool IsMade() const { return mMade; }
    // Whether a reader was still waiting on the FIFO when the guard's patience ran out.
    bool WasNeeded() const
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mNeeded;
    }

private:
    void Guard(std::chrono::seconds patience)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (mWake.wait_for(lock, patience, [this] { return mStop; })) {
            return;
        }
        while (!mStop) {
            // Succeeds only while someone has the FIFO open for reading.
            const int fd = ::open(mPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                mNeeded = true;
                ::close(fd);
            }
            mWake.wait_for(lock, std::chrono::milliseconds(50), [this] { return mStop; });
        }
    }

    std::string mPath;
    bool mMade = false;
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    bool mStop = false;
    bool mNeeded = false;
    std::thread mThread;
};

} // namespace TestSupport
