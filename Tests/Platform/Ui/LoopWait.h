#pragma once
// Waiting on a condition while the toolkit's loop runs, for the tests that drive real windows.

#include "Platform/Ui/Loop.h"

#include <chrono>
#include <functional>
#include <thread>

namespace QxTest {

// Runs the loop until the condition holds or the deadline passes; false when it passed.
inline bool RunLoopUntil(const std::function<bool()>& condition, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Platform::Ui::ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace QxTest
