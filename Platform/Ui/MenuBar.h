#pragma once
// The menu bar of the program's main window: menus of plain-text items, each with an optional
// shortcut ("<Control>q"), run from the loop once the menu has closed.

#include <functional>
#include <string>
#include <vector>

namespace Platform::Ui {

class CWindow;

struct SMenuBarItem {
    std::string text;  // UTF-8, shown as it stands
    std::string shortcut;
    std::function<void()> action;
};

struct SMenuBarMenu {
    std::string title;
    std::vector<SMenuBarItem> items;
};

// Puts the menus above the window's content; the content keeps its place on the screen unless
// the bar would push the window off it.
bool AttachMenuBar(CWindow& window, const std::vector<SMenuBarMenu>& menus);

// The menu bar's items, for whoever drives them without a user (the tests): true when the
// item of that text was found and chosen.
bool ChooseMenuItem(CWindow& window, const std::string& text);

}  // namespace Platform::Ui
