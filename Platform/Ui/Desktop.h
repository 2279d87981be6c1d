#pragma once
// Small services of the desktop: the busy cursor over every window of the program, the state
// of the Control key, the clipboard, the screen, the quit signals and sending drawing out.

#include <functional>
#include <string>

namespace Platform::Ui {

// Shows the watch cursor over every window of the program (or takes it away) and sends it to
// the display at once, so it shows while the loop is blocked. Never throws.
void SetBusyCursor(bool busy) noexcept;

// Whether a Control key is held down now.
bool IsControlKeyDown();

// Replaces the clipboard's text (UTF-8).
void SetClipboardText(const std::string& text);

// The primary monitor's work area: left, top, right, bottom.
void GetScreenBounds(int& left, int& top, int& right, int& bottom);

// Sends everything drawn so far to the display.
void FlushDisplay();

// Calls `handler` with the signal number, from the main loop, for each SIGINT and SIGTERM.
void WatchQuitSignals(std::function<void(int signal)> handler);

}  // namespace Platform::Ui
