#pragma once
// Waiting on a condition while the main context runs, as the program's main loop would, for the
// tests of what the mount table's notices set off without a toolkit loop of their own.

#include "Platform/Files/Mounts.h"

#include <chrono>
#include <functional>
#include <unistd.h>

namespace QxTest {

// Runs the main context until the condition holds or the deadline passes; false when it passed.
// The deadline only ends a notice that never comes: a loaded machine may be slow to bring one.
inline bool IterateUntil(const std::function<bool()>& condition, double seconds = 60.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (!Platform::Files::IterateMainContext(false))
            ::usleep(10000);
    }
    return true;
}

} // namespace QxTest
