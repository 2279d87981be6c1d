#pragma once
// A lock on a file that only one process holds at a time; the system lets it go when the
// process ends, however it ends.

#include <string>

namespace Platform::Files {

class CInstanceLock {
public:
    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    enum class EAcquire { Acquired, HeldByAnother, Failed };
    // Acquired when this process now holds the lock of the regular file at `path` (made when
    // missing); HeldByAnother when another process holds it; Failed when something else stands
    // there (a folder, a link, a pipe), which is left as it is, or the file cannot be made, opened
    // or locked. Never waits and never follows a link.
    EAcquire Acquire(const std::string& path);
    bool IsHeld() const { return mFd >= 0; }
    // Why the last Acquire failed, to follow the file's name in a sentence ("is a folder, not a
    // regular file", "cannot be opened: Permission denied"); empty after any other outcome.
    const std::string& FailureReason() const { return mFailureReason; }

private:
    int mFd = -1;
    std::string mFailureReason;
};

}  // namespace Platform::Files
