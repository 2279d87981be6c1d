/*
 * Wraps one POSIX mutex for the object's lifetime, forwarding Lock and Unlock to it.
 */
#include "Library/GT/Linux/Mutex.h"

namespace GT {

CMutex::CMutex()
{
    pthread_mutex_init(&mMutex, nullptr);
}

CMutex::~CMutex()
{
    pthread_mutex_destroy(&mMutex);
}

void CMutex::Lock()
{
    pthread_mutex_lock(&mMutex);
}

void CMutex::Unlock()
{
    pthread_mutex_unlock(&mMutex);
}

} // namespace GT
