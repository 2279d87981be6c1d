/*
 * Hands out each new CMutex as an owned IMutex.
 */
#include "Library/GT/Linux/MutexFactory.h"

#include "Library/GT/Linux/Mutex.h"

namespace GT {

std::unique_ptr<IMutex> CMutexFactory::Create()
{
    return std::make_unique<CMutex>();
}

} // namespace GT
