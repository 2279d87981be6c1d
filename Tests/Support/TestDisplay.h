#pragma once
// The display for the tests that open windows in their own process. Opening it is tried again
// for a little while: an X server that is busy, or that was just started beside the tests, may
// refuse one connection among many, and a refusal taken at once would end a test that had every
// need met. Where a run promised the display (QX_TESTS_MUST_RUN) it is given longer still.

#include "Platform/Ui/Loop.h"
#include "Tests/Support/TestNeeds.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace QxTest {

// Opens the display of $DISPLAY once for this process; false when it cannot be had.
inline bool OpenTestDisplay()
{
    static const bool sOpen = [] {
        bool open = Platform::Ui::Initialize(nullptr, nullptr);
        // Without a display named there is nothing to wait for.
        if (!open && std::getenv("DISPLAY") == nullptr)
            return false;
        const auto patience = MustRun() ? std::chrono::seconds(20) : std::chrono::seconds(3);
        const auto end = std::chrono::steady_clock::now() + patience;
        while (!open && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            open = Platform::Ui::Initialize(nullptr, nullptr);
        }
        if (open)
            ReleaseInputLeftDown();
        return open;
    }();
    return sOpen;
}

} // namespace QxTest

// Ends the test, as QX_NEED_MISSING does, when the display cannot be opened.
#define QX_NEED_TEST_DISPLAY()                                                                                         \
    do {                                                                                                               \
        if (!::QxTest::OpenTestDisplay())                                                                              \
            QX_NEED_MISSING("no display (DISPLAY=" << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "unset")    \
                                                   << "); run the tests through scripts/with-test-services.sh");       \
    } while (false)
