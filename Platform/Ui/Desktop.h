#pragma once
// Small services of the desktop: the state of the Control key, the clipboard, the screen, the quit signals and sending drawing out.

#include <functional>
#include <string>

namespace Platform::Ui {

// The program's name as windows without a title of their own (alerts) show it.
void SetApplicationName(const std::string& name);

// Whether a Control key is held down now.
bool IsControlKeyDown();

// Replaces the clipboard's text (UTF-8).
void SetClipboardText(const std::string& text);
// The clipboard's text as another application would paste it; empty when it holds none.
std::string GetClipboardText();

// The primary monitor's work area: left, top, right, bottom.
void GetScreenBounds(int& left, int& top, int& right, int& bottom);

// Sends everything drawn so far to the display.
void FlushDisplay();

// The user's first preferred language ("ja", "en_US", ...), as the toolkit orders them.
std::string PreferredLanguage();
// Whether the program speaks Japanese: the user's first preferred language is Japanese ("ja",
// "ja_JP.UTF-8"). Any other speaks English, and so do the toolkit's own texts.
bool PrefersJapanese();

// Calls `handler` with the signal number, from the main loop, for each SIGINT and SIGTERM.
void WatchQuitSignals(std::function<void(int signal)> handler);

// Calls `handler` from the main loop when the program moves to the foreground (one of its
// windows became the active one while none was) or to the background (none of its windows is
// active any longer); a move between two of its own windows is neither. An empty handler stops.
void WatchApplicationActive(std::function<void(bool active)> handler);

}  // namespace Platform::Ui
