#pragma once
// The window shown while the program starts: a picture without a frame, centred on the
// screen, drawn at once so that it shows while start-up blocks the loop.

#include <memory>
#include <string>

namespace Platform::Ui {

class CSplashWindow {
public:
    // Shows the picture (or, when it cannot be read, the title as text) and draws it now.
    CSplashWindow(const std::string& picturePath, const std::string& title);
    ~CSplashWindow();
    CSplashWindow(const CSplashWindow&) = delete;
    CSplashWindow& operator=(const CSplashWindow&) = delete;

private:
    struct SImpl;
    std::unique_ptr<SImpl> mImpl;
};

}  // namespace Platform::Ui
