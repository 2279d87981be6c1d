#pragma once
// The display for the in-process tests, and waiting on conditions with generous deadlines
// while the loop runs.

#include "Platform/Ui/Loop.h"
#include "Tests/Platform/Ui/LoopWait.h"
#include "Tests/Support/TestDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

inline bool AppDisplay()
{
    return QxTest::OpenTestDisplay();
}

#define QX_REQUIRE_APP_DISPLAY() QX_NEED_TEST_DISPLAY()

inline bool LoopUntil(const std::function<bool()>& condition, double seconds = 30.0)
{
    return QxTest::RunLoopUntil(condition, seconds);
}
