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
    // Acquired when this process now holds the lock of the file (made when missing);
    // HeldByAnother when another process holds it; Failed when the file cannot be made or
    // locked for another reason, which errno then tells.
    EAcquire Acquire(const std::string& path);
    bool IsHeld() const { return mFd >= 0; }

private:
    int mFd = -1;
};

}  // namespace Platform::Files
