/*
 * Keeps the menu's items in step with the open windows. Item numbers are 1-based, and the window
 * items start after mItemOffset entries: the menu's own items plus a separator. mItems and
 * mWindows therefore stay aligned by that offset. The current menu is the one in sWindowMenu,
 * which is set on construction and by Initialize and cleared by the destructor. The static command
 * hooks route negative synthetic commands to that menu.
 */
#include "GE/QXE_Editor/Executable/Linux/WindowMenu.h"

#include <algorithm>

CWindowMenu* CWindowMenu::sWindowMenu = nullptr;

CWindowMenu::CWindowMenu(short menuId, std::vector<std::string> items) : mMenuId(menuId) {
    for (auto& text : items) mItems.push_back({std::move(text)});
    sWindowMenu = this;
}

CWindowMenu::~CWindowMenu() {
    if (sWindowMenu == this) sWindowMenu = nullptr;
}

void CWindowMenu::Initialize() {
    mItemOffset = 0;
    sWindowMenu = this;
}

// A window already listed only has its item's title refreshed, so inserting it twice never
// duplicates it.
void CWindowMenu::InsertWindow(const IListedWindow* window) {
    if (!window) return;
    if (const short item = WindowToMenuItem(window)) {
        mItems[std::size_t(item - 1)].text = window->Title();
        return;
    }
    // On the first window the offset becomes the count of the menu's own items, plus one for a
    // separator when there are any. With 3 own items the separator is item 4 and the first window
    // is item 5.
    if (mWindows.empty()) {
        mItemOffset = short(mItems.size());
        if (mItemOffset > 0) {
            SItem separator;
            separator.separator = true;
            separator.enabled = false;
            mItems.push_back(separator);
            ++mItemOffset;
        }
    }
    mWindows.push_back(window);
    mItems.push_back({window->Title()});
    SetCommandKeys();
}

void CWindowMenu::RemoveWindow(const IListedWindow* window) {
    const short item = WindowToMenuItem(window);
    if (item) {
        mItems.erase(mItems.begin() + (item - 1));
        mWindows.erase(mWindows.begin() + (item - 1 - mItemOffset));
        // An offset above 1 means a separator was added; it is removed once the last window goes,
        // so with 3 own items the offset drops from 4 back to 3.
        if (mWindows.empty() && mItemOffset > 1) {
            mItems.erase(mItems.begin() + (mItemOffset - 1));
            --mItemOffset;
        }
    }
    // Runs even when nothing was removed, and renumbers the keys so the windows after a removed
    // one move up.
    SetCommandKeys();
}

IListedWindow* CWindowMenu::MenuItemToWindow(short item) const {
    const int index = item - 1 - mItemOffset;
    if (index < 0 || index >= int(mWindows.size())) return nullptr;
    return const_cast<IListedWindow*>(mWindows[std::size_t(index)]);
}

short CWindowMenu::WindowToMenuItem(const IListedWindow* window) const {
    auto it = std::find(mWindows.begin(), mWindows.end(), window);
    return it == mWindows.end() ? 0 : short(it - mWindows.begin() + 1 + mItemOffset);
}

// Windows from the tenth on get no command key.
void CWindowMenu::SetCommandKeys() {
    for (std::size_t i = 0; i < mWindows.size(); ++i)
        mItems[std::size_t(mItemOffset) + i].commandKey = i < 9 ? char('1' + i) : 0;
}

// The menu id fills the high 16 bits and the item the low 16, and the result is negated. Menu 5,
// item 2 gives -(5·65536 + 2) = -327682, which cannot clash with a non-negative command.
long CWindowMenu::SyntheticCommand(short menuId, short item) {
    return -((long(menuId) << 16) | (long(item) & 0xFFFF));
}

// Reverses SyntheticCommand; any non-negative command is an ordinary one and is not split.
bool CWindowMenu::IsSyntheticCommand(long command, short& menuId, short& item) {
    if (command >= 0) return false;
    const long value = -command;
    menuId = short(value >> 16);
    item = short(value & 0xFFFF);
    return true;
}

bool CWindowMenu::ObeyCommand(long command, void*) {
    short menuId = 0, item = 0;
    if (!sWindowMenu || !IsSyntheticCommand(command, menuId, item) || menuId != sWindowMenu->mMenuId) return false;
    IListedWindow* window = sWindowMenu->MenuItemToWindow(item);
    if (!window || !window->IsVisible()) return false;
    window->Select();
    return true;
}

// Answers true for any item of the current menu. When the item has no window, the outputs are left
// as the caller passed them.
bool CWindowMenu::FindCommandStatus(long command, bool& enabled, bool& usesMark, char& mark) {
    short menuId = 0, item = 0;
    if (!sWindowMenu || !IsSyntheticCommand(command, menuId, item) || menuId != sWindowMenu->mMenuId) return false;
    if (IListedWindow* window = sWindowMenu->MenuItemToWindow(item)) {
        enabled = true;
        usesMark = true;
        mark = window->IsSelected() ? '\x12' : 0;  // the check mark
    }
    return true;
}

// The constructor registers the new menu in sWindowMenu, which is what keeps it reachable;
// RemoveWindowMenu deletes it, and the destructor then clears the pointer.
void CWindowMenu::InstallWindowMenu(short menuId, const std::string& title) {
    if (sWindowMenu) return;
    new CWindowMenu(menuId, {});
    (void)title;
}

void CWindowMenu::RemoveWindowMenu() { delete sWindowMenu; }
