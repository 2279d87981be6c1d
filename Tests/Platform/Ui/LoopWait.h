#pragma once
// Waiting on a condition while the toolkit's loop runs, for the tests that drive real windows.

#include "Platform/Ui/Loop.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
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

// Runs a shell command to its end while the loop keeps running (the windows it drives answer
// meanwhile); its exit status. The deadline only ends a command that hangs.
inline int RunBeside(const std::string& command, double seconds = 120.0)
{
    auto done = std::async(std::launch::async, [command] { return std::system(command.c_str()); });
    RunLoopUntil([&done] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, seconds);
    return done.get();
}

} // namespace QxTest
