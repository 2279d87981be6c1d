#pragma once
// Makes the platform's non-recursive mutexes.

#include "Library/GT/Com/MutexInterface.h"

#include <memory>

namespace GT {

class CMutexFactory {
public:
    static std::unique_ptr<IMutex> Create();
};

} // namespace GT
