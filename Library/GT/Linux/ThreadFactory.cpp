/*
 * Wraps a runnable in a new, unstarted CThread owned by the caller.
 */
#include "Library/GT/Linux/ThreadFactory.h"

#include "Library/GT/Linux/Thread.h"

namespace GT {

std::unique_ptr<AThread> CThreadFactory::Create(IRunnable& target)
{
    return std::make_unique<CThread>(target);
}

} // namespace GT
