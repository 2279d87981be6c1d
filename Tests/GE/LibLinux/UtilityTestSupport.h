#pragma once
// Opens the display once for the tests that show real dialogs; without one they skip (or fail,
// where the run promised a display).

#include "Platform/Ui/Loop.h"
#include "Tests/Support/TestDisplay.h"

#include <gtest/gtest.h>

inline bool UtilityTestDisplay()
{
    return QxTest::OpenTestDisplay();
}

#define QX_REQUIRE_UTILITY_DISPLAY() QX_NEED_TEST_DISPLAY()
