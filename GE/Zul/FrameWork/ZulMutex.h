#pragma once
// The framework's mutex, for framework code that shares data with another thread. It is the
// platform's non-recursive mutex: Lock waits while another thread holds it.

#include <mutex>

class CZulMutex {
public:
    CZulMutex() = default;
    virtual ~CZulMutex();
    CZulMutex(const CZulMutex&) = delete;
    CZulMutex& operator=(const CZulMutex&) = delete;

    virtual void Lock();
    virtual void Unlock();

    // The installed mutex; without one, the process-wide mutex is made, installed and returned.
    static CZulMutex* Mutex();
    static CZulMutex* sMutex;

private:
    std::mutex mMutex;
};
