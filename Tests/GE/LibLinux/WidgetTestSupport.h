#pragma once
// What the widget library's tests share: a display (skipped without one) and a window.

#include "Platform/Ui/Loop.h"
#include "Platform/Ui/WidgetHandle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace WidgetTest {

inline bool HaveDisplay() { return Platform::Ui::Initialize(nullptr, nullptr); }

#define QX_NEED_DISPLAY() \
    if (!WidgetTest::HaveDisplay()) GTEST_SKIP() << "no display"

// A window owned by the test, destroyed at the end.
struct SWindow {
    Platform::Ui::WidgetRef window = nullptr;
    SWindow(int width = 400, int height = 300) : window(Platform::Ui::CreateWindow("test", width, height)) {}
    ~SWindow() {
        Platform::Ui::DestroyWindow(window);
        Platform::Ui::WidgetRelease(window);
        Platform::Ui::ProcessPending();
    }
    Platform::Ui::WidgetRef Content() const { return Platform::Ui::ContentOf(window); }
};

// Runs the loop until `done` holds or the deadline passes; returns `done()`.
inline bool WaitFor(const std::function<bool()>& done, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Platform::Ui::ProcessPending(100);
    }
    return true;
}

}  // namespace WidgetTest
