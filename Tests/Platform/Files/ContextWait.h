#pragma once
// Waiting on a condition while the main context runs, as the program's main loop would, for the
// tests of what the mount table's notices set off without a toolkit loop of their own.

#include "Platform/Files/Mounts.h"
#include "Tests/Support/Wait.h"

#include <functional>
#include <unistd.h>

namespace QxTest {

// Runs the main context until the condition holds or the deadline passes; false when it passed.
// The deadline only ends a notice that never comes: a loaded machine may be slow to bring one.
inline bool IterateUntil(const std::function<bool()>& condition, double seconds = 60.0)
{
    return WaitUntil(condition, seconds, [] {
        if (!Platform::Files::IterateMainContext(false))
            ::usleep(10000);
    });
}

} // namespace QxTest
