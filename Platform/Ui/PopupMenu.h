#pragma once
// A pop-up menu with sub-menus, shown at a screen point and run modally: the call returns once
// an item was chosen or the menu dismissed. Only one runs at a time.

#include <string>
#include <vector>

namespace Platform::Ui {

struct SMenuItem {
    std::string text;  // UTF-8, shown as plain text
    bool enabled = true;
    bool separator = false;
    // Shown with the command key (Control) and this letter or digit; 0 for none.
    char shortcut = 0;
    bool hasSubmenu = false;
    std::vector<SMenuItem> submenu;
};

enum class EMenuResult { Chosen, Dismissed, Refused };

// Shows the menu with its first item's top-left at (x, y) on the screen. Chosen fills `path`
// with the positions from the top list down to the chosen item; otherwise it is left empty.
// Refused while another menu is open.
EMenuResult RunPopupMenu(const std::vector<SMenuItem>& items, int x, int y, std::vector<long>& path);

// True while a menu of RunPopupMenu is on the screen with its pointer grab (tests wait for it).
bool IsPopupMenuShown();

}  // namespace Platform::Ui
