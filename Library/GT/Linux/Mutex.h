#pragma once
// The platform mutex: a POSIX mutex with default attributes, so not recursive.

#include "Library/GT/Com/MutexInterface.h"

#include <pthread.h>

namespace GT {

class CMutex : public IMutex {
public:
    CMutex();
    ~CMutex() override;
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    void Lock() override;
    void Unlock() override;

private:
    pthread_mutex_t mMutex;
};

} // namespace GT
