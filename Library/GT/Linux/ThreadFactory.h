#pragma once
// Makes the platform thread that runs a runnable; not started.

#include "Library/GT/Com/ThreadAbstract.h"

#include <memory>

namespace GT {

class CThreadFactory {
public:
    static std::unique_ptr<AThread> Create(IRunnable& target);
};

} // namespace GT
