#pragma once
// The display for the in-process tests, and waiting on conditions with generous deadlines
// while the loop runs.

#include "Platform/Ui/Loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

inline bool AppDisplay()
{
    static const bool sHave = Platform::Ui::Initialize(nullptr, nullptr);
    return sHave;
}

#define QX_REQUIRE_APP_DISPLAY()                                                                                        \
    do {                                                                                                                \
        if (!AppDisplay())                                                                                              \
            GTEST_SKIP() << "no display";                                                                               \
    } while (false)

inline bool LoopUntil(const std::function<bool()>& condition, double seconds = 30.0)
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
