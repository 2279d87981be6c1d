#pragma once
// Waiting on what another thread, process or server does, for the tests that have no toolkit
// loop to run meanwhile (those that have one use RunLoopUntil in Tests/Platform/Ui/LoopWait.h).
// The deadline only ends a real fault: it is set for a loaded machine, never as a measure.

#include <chrono>
#include <functional>
#include <thread>

namespace QxTest {

// Asks the condition until it holds or the deadline passes; false when it passed. Between two
// asks it runs `between`, or sleeps a little where none is given.
inline bool WaitUntil(const std::function<bool()>& condition, double seconds = 60.0,
                      const std::function<void()>& between = {})
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (between)
            between();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace QxTest
