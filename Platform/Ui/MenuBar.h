#pragma once
// The program's menu bar, shown on its main window: menus of plain-text items, each with an
// optional shortcut ("<Control>q"), run from the loop once the menu has closed. The bar is
// one for the process; the program may change it while it is shown, and items may open
// hierarchical menus of the bar by their ids.

#include <functional>
#include <string>
#include <vector>

namespace Platform::Ui {

class CWindow;

struct SMenuBarItem {
    std::string text;  // UTF-8, shown as it stands
    std::string shortcut;
    // Run when chosen; an item without one sends its command to the command handler.
    std::function<void()> action;
    long command = 0;
    bool enabled = true;
    // The id of the hierarchical menu the item opens; 0 for none.
    short submenu = 0;
};

struct SMenuBarMenu {
    std::string title;
    std::vector<SMenuBarItem> items;
    short id = 0;
};

// Puts the menus above the window's content as the program's bar; the content keeps its place on
// the screen unless the bar would push the window off it. One window shows the bar.
bool AttachMenuBar(CWindow& window, const std::vector<SMenuBarMenu>& menus);

// Replaces the program's bar (and its hierarchical menus), shown at once where it is shown.
void SetMenuBar(const std::vector<SMenuBarMenu>& menus);
// Whether the program has a bar (set or attached), and forgets it.
bool HasMenuBar();
void ClearMenuBar();
// A menu of the bar or a hierarchical menu by its id; null without a bar or such a menu. The
// program may change it, then shows the change with UpdateMenuBar.
SMenuBarMenu* FindMenuBarMenu(short id);
// Adds a menu that items open by its id, shown only through them.
bool InsertHierarchicalMenu(const SMenuBarMenu& menu);
void UpdateMenuBar();
// Where an item without an action sends its choice: the menu's id, the item (from 1), its
// command.
void SetMenuCommandHandler(std::function<void(short menuId, int item, long command)> handler);

// The menu bar's items, for whoever drives them without a user (the tests): true when the
// item of that text was found and chosen.
bool ChooseMenuItem(CWindow& window, const std::string& text);
// Whether the shown item of that text (in a submenu as well) can be chosen; false when none.
bool IsMenuItemShownEnabled(CWindow& window, const std::string& text);

}  // namespace Platform::Ui
