#pragma once
// What the widget library's tests share: a display (skipped without one, failed without one where
// the run promised it) and a window.

#include "Platform/Draw/Image.h"
#include "Platform/Ui/Loop.h"
#include "Platform/Ui/WidgetHandle.h"
#include "Tests/Platform/Ui/LoopWait.h"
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

// Runs the loop until `done` holds or the deadline passes; false when it passed.
inline bool WaitFor(const std::function<bool()>& done, double seconds = 20.0) {
    return QxTest::RunLoopUntil(done, seconds);
}

inline bool HaveXdotool() {
    return std::system("command -v xdotool >/dev/null && command -v import >/dev/null") == 0;
}

inline std::string XdotoolCommand(const std::string& title, const std::string& actions) {
    return "xdotool search --sync --onlyvisible --name '" + title + "' " + actions + " >/dev/null 2>&1";
}

// Runs an xdotool command against the window named `title`, in the background so that our
// loop keeps dispatching while it runs.
inline void Xdotool(const std::string& title, const std::string& actions) {
    std::system((XdotoolCommand(title, actions) + " &").c_str());
}

// The same, waiting (the loop running) until xdotool has sent the last of its input: what a
// test does next cannot meet a button of this command still held.
inline bool XdotoolToEnd(const std::string& title, const std::string& actions) {
    return QxTest::RunBeside(XdotoolCommand(title, actions)) == 0;
}

// A screenshot of the window named `title` in the build folder.
inline void Screenshot(const std::string& title, const std::string& name) {
    const std::string command = "import -window \"$(xdotool search --onlyvisible --name '" + title +
                                "' | head -1)\" '" QX_BINARY_DIR "/" + name + ".png' >/dev/null 2>&1";
    std::system(command.c_str());
}

// Dark pixels (text, arrows) in a rectangle of a picture: those whose blue is below the given level.
inline int DarkPixels(const Draw::CImage& image, int x0, int y0, int x1, int y1, unsigned below = 0x70) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += (image.PixelArgb(x, y) & 0xFF) < below;
    return n;
}

}  // namespace WidgetTest
