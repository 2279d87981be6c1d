#pragma once
// What the widget library's tests share: a display (skipped without one, failed without one where
// the run promised it) and a window.

#include "Platform/Ui/Loop.h"
#include "Platform/Ui/WidgetHandle.h"
#include "Tests/Support/TestDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

namespace WidgetTest {

inline bool HaveDisplay() { return QxTest::OpenTestDisplay(); }

#define QX_NEED_DISPLAY() QX_NEED_TEST_DISPLAY()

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

inline bool HaveXdotool() {
    return std::system("command -v xdotool >/dev/null && command -v import >/dev/null") == 0;
}

// Runs an xdotool command against the window named `title`, in the background so that our
// loop keeps dispatching while it runs.
inline void Xdotool(const std::string& title, const std::string& actions) {
    const std::string command = "xdotool search --sync --onlyvisible --name '" + title + "' " + actions +
                                " >/dev/null 2>&1 &";
    std::system(command.c_str());
}

// A screenshot of the window named `title` in the build folder.
inline void Screenshot(const std::string& title, const std::string& name) {
    const std::string command = "import -window \"$(xdotool search --onlyvisible --name '" + title +
                                "' | head -1)\" '" QX_BINARY_DIR "/" + name + ".png' >/dev/null 2>&1";
    std::system(command.c_str());
}

}  // namespace WidgetTest
