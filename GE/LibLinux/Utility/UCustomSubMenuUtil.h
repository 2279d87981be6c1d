#pragma once
// Turns one item of the menu bar into a submenu of commands: the items of a menu that stand
// for one command become a single item that opens a menu of the given commands, whose
// choices go to the current target.

#include "GE/LibLinux/HIToolbox/Commander.h"

#include <string>
#include <vector>

class UCustomSubMenuUtil {
public:
    struct tagSSubMenuItemDes {
        SInt32 command = 0;
        // The item's number in the submenu, set when the submenu is built or found; -1 while
        // missing.
        SInt16 itemNumber = 0;
        std::string text;  // the system's bytes (Shift_JIS), up to 255
    };

    UCustomSubMenuUtil();
    virtual ~UCustomSubMenuUtil();
    UCustomSubMenuUtil(const UCustomSubMenuUtil&) = delete;
    UCustomSubMenuUtil& operator=(const UCustomSubMenuUtil&) = delete;

    // `items` ends with a descriptor whose command is 0. The items of menu `menuId` with
    // `command` are replaced by one item, with the text of the first of them, that opens the
    // submenu; when the menu has no such item there is no text to give it, and nothing is
    // built. Throws CMenuError: 'nilP' without the menu bar or the menu, 'asrt' when no
    // menu id is free.
    void Initialize(const tagSSubMenuItemDes* items, short menuId, long command, CCommander* target);
    // Whether every descriptor's command is in a submenu the parent item opens; each found
    // descriptor gets the number of its item there.
    bool IsExistSubMenu();
    // Asks the target about each command (its answer is its own business); without a target
    // the submenu's items are disabled.
    void UpdateMenus();
    void FindCommandStatus(long command, bool enabled);
    // What the menu bar's choice of an item (menu id, item from 1, its command) does: a
    // submenu item of an instance sends its command to the current target, then makes the
    // instance's target current (true); any other choice's command goes to the current
    // target (false).
    static bool ClickMenuBar(short menuId, int item, long command);

    const std::vector<tagSSubMenuItemDes>& Items() const { return mItems; }
    short SubMenuId() const { return mSubMenuId; }

    static std::vector<UCustomSubMenuUtil*> sObjects;
    static bool sIsCustom;

private:
    void SetItemsEnabled(long command, bool all, bool enabled);

    long mCommandNumber = -1;
    short mSubMenuId = 0;
    std::vector<tagSSubMenuItemDes> mItems;
    short mMenuId = 0;
    long mCommand = 0;
    CCommander* mTarget = nullptr;
};
