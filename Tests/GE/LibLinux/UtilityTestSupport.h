#pragma once
// Opens the display once for the tests that show real dialogs; they skip without one.

#include "Platform/Ui/Loop.h"

#include <gtest/gtest.h>

inline bool UtilityTestDisplay()
{
    static const bool sHave = Platform::Ui::Initialize(nullptr, nullptr);
    return sHave;
}

#define QX_REQUIRE_UTILITY_DISPLAY()                                                                                            \
    do {                                                                                                                \
        if (!UtilityTestDisplay())                                                                                             \
            GTEST_SKIP() << "no display";                                                                               \
    } while (false)
