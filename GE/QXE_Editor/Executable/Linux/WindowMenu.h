#pragma once
// The Window menu: the open windows listed after the menu's own items (and a separator),
// the first nine with the command keys 1 to 9, the selected one checked; choosing an item
// brings its window to the front. Nothing in this editor installs one; the class-wide
// command hooks answer "not handled" while none exists.

#include <string>
#include <vector>

// What the menu needs of a window.
class IListedWindow {
public:
    virtual ~IListedWindow() = default;
    virtual std::string Title() const = 0;  // Shift_JIS
    virtual bool IsVisible() const = 0;
    virtual bool IsSelected() const = 0;
    virtual void Select() = 0;
};

class CWindowMenu {
public:
    struct SItem {
        std::string text;
        char commandKey = 0;
        bool separator = false;
        bool enabled = true;
        bool checked = false;
    };

    // A menu of the given id with its own items; it becomes the window menu.
    CWindowMenu(short menuId, std::vector<std::string> items);
    virtual ~CWindowMenu();
    CWindowMenu(const CWindowMenu&) = delete;
    CWindowMenu& operator=(const CWindowMenu&) = delete;

    virtual void InsertWindow(const IListedWindow* window);
    virtual void RemoveWindow(const IListedWindow* window);
    virtual IListedWindow* MenuItemToWindow(short item) const;
    virtual short WindowToMenuItem(const IListedWindow* window) const;
    virtual void SetCommandKeys();
    // Makes this menu the window menu, with no items before the windows.
    void Initialize();

    short MenuId() const { return mMenuId; }
    const std::vector<SItem>& Items() const { return mItems; }

    // The command of an item of a menu, as menus report a choice; and its parts.
    static long SyntheticCommand(short menuId, short item);
    static bool IsSyntheticCommand(long command, short& menuId, short& item);
    static bool ObeyCommand(long command, void* param);
    static bool FindCommandStatus(long command, bool& enabled, bool& usesMark, char& mark);

    static void InstallWindowMenu(short menuId, const std::string& title);
    static void RemoveWindowMenu();
    static CWindowMenu* sWindowMenu;

private:
    short mMenuId;
    short mItemOffset = 0;
    std::vector<const IListedWindow*> mWindows;
    std::vector<SItem> mItems;
};
