/*
 * Turns a menu bar item into a submenu and routes the submenu's choices back as commands. Each
 * instance registers itself in sObjects while it lives. Initialize either finds a submenu built
 * earlier (IsExistSubMenu) or builds one: it replaces the parent menu's items for the command with
 * a single parent item and numbers each descriptor by its position in the new submenu.
 * ClickMenuBar maps a chosen (menu id, item number) pair back to a descriptor's command.
 * SetItemsEnabled relies on the same item numbers, so Initialize must have run before items are
 * enabled or disabled.
 */
#include "GE/LibLinux/Utility/UCustomSubMenuUtil.h"

#include "GE/LibLinux/Utility/UMenuUtils.h"
#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/MenuBar.h"

#include <algorithm>

namespace UI = Platform::Ui;

// Each live instance is listed here so that the static ClickMenuBar can find the instance whose
// submenu a choice came from; the destructor takes the instance out again.
std::vector<UCustomSubMenuUtil*> UCustomSubMenuUtil::sObjects;
// Set by the first Initialize that finds no existing submenu, even if that call then throws or
// builds nothing. UpdateMenus and FindCommandStatus do nothing while it is false.
bool UCustomSubMenuUtil::sIsCustom = false;

UCustomSubMenuUtil::UCustomSubMenuUtil()
{
    sObjects.push_back(this);
}

UCustomSubMenuUtil::~UCustomSubMenuUtil()
{
    sObjects.erase(std::remove(sObjects.begin(), sObjects.end(), this), sObjects.end());
}

void UCustomSubMenuUtil::Initialize(const tagSSubMenuItemDes* items, short menuId, long command, CCommander* target)
{
    mItems.clear();
    // A null `items` gives an empty list; the descriptor whose command is 0 is not copied.
    for (const tagSSubMenuItemDes* item = items; item != nullptr && item->command != 0; ++item)
        mItems.push_back(*item);
    mMenuId = menuId;
    mCommand = command;
    mTarget = target;
    // A submenu already present is reused as it stands, and its numbers come from IsExistSubMenu.
    // An empty descriptor list also returns here, because IsExistSubMenu is true for it.
    if (IsExistSubMenu())
        return;
    sIsCustom = true;
    UI::SMenuBarMenu* menu = UI::HasMenuBar() ? UI::FindMenuBarMenu(menuId) : nullptr;
    if (menu == nullptr)
        throw CMenuError(UMenuUtils::kNilPointer);
    std::string text;
    std::size_t at = menu->items.size();
    bool found = false;
    // The loop walks backwards so that each erase leaves the unvisited indices in place, and it
    // ends holding the lowest matching index. For example, with matches at 5 and 2, item 5 is
    // erased first and then item 2; the parent is inserted at 2 with item 2's text.
    for (auto item = menu->items.size(); item-- > 0;) {
        if (menu->items[item].command == command) {
            text = menu->items[item].text;
            at = item;
            found = true;
            menu->items.erase(menu->items.begin() + static_cast<long>(item));
        }
    }
    if (!found)
        return;
    // -1 means ids 1 to 255 are all taken.
    const short id = UMenuUtils::FindSafeMenuID();
    if (id < 0)
        throw CMenuError(UMenuUtils::kAssert);
    UI::SMenuBarItem parent;
    parent.text = text;
    parent.command = command;
    parent.submenu = id;
    menu->items.insert(menu->items.begin() + static_cast<long>(at), parent);
    UI::SMenuBarMenu submenu;
    submenu.id = id;
    for (tagSSubMenuItemDes& item : mItems) {
        UI::SMenuBarItem entry;
        const std::string_view sjis(item.text);
        // Only the first ShiftJisCut(text, 255) bytes of the stored text are converted to UTF-8
        // for the menu bar.
        entry.text = Draw::ShiftJisToUtf8(sjis.substr(0, Draw::ShiftJisCut(item.text, 255)));
        entry.command = item.command;
        submenu.items.push_back(entry);
        // This is the 1-based position just pushed, the same numbering that ClickMenuBar and
        // SetItemsEnabled use.
        item.itemNumber = static_cast<SInt16>(submenu.items.size());
    }
    UI::InsertHierarchicalMenu(submenu);
    mSubMenuId = id;
    UI::UpdateMenuBar();
}

bool UCustomSubMenuUtil::IsExistSubMenu()
{
    // A descriptor found keeps the number of its item, so that a choice of it is still
    // recognised after the submenu has been looked for again.
    for (tagSSubMenuItemDes& item : mItems)
        item.itemNumber = -1;
    // Without the parent menu every descriptor stays at -1, so the result is false unless the list
    // is empty.
    const UI::SMenuBarMenu* parent = UI::FindMenuBarMenu(mMenuId);
    if (parent != nullptr) {
        for (const UI::SMenuBarItem& entry : parent->items) {
            if (entry.command != mCommand)
                continue;
            const UI::SMenuBarMenu* submenu = entry.submenu != 0 ? UI::FindMenuBarMenu(entry.submenu) : nullptr;
            // The first parent item with the command decides the result: if it opens no submenu,
            // the answer is false even when a later item would open one.
            if (submenu == nullptr)
                return false;
            mSubMenuId = submenu->id;
            for (tagSSubMenuItemDes& item : mItems) {
                if (item.command == mCommandNumber)
                    item.itemNumber = 0;
                // Numbers run from 1. When the submenu holds the command more than once, the last
                // position wins.
                for (std::size_t number = 1; number <= submenu->items.size(); ++number)
                    if (submenu->items[number - 1].command == item.command)
                        item.itemNumber = static_cast<SInt16>(number);
            }
        }
    }
    // This is true for an empty descriptor list.
    return std::none_of(mItems.begin(), mItems.end(), [](const tagSSubMenuItemDes& item) { return item.itemNumber < 0; });
}

void UCustomSubMenuUtil::SetItemsEnabled(long command, bool all, bool enabled)
{
    // mSubMenuId stays 0 until a submenu is built or found, so calls made before that change
    // nothing.
    UI::SMenuBarMenu* submenu = mSubMenuId != 0 ? UI::FindMenuBarMenu(mSubMenuId) : nullptr;
    if (submenu == nullptr)
        return;
    for (const tagSSubMenuItemDes& item : mItems) {
        if (!all && item.command != command)
            continue;
        // Numbers of -1 or 0, and numbers past the submenu's current length, are skipped.
        if (item.itemNumber >= 1 && static_cast<std::size_t>(item.itemNumber) <= submenu->items.size())
            submenu->items[static_cast<std::size_t>(item.itemNumber - 1)].enabled = enabled;
    }
    UI::UpdateMenuBar();
}

void UCustomSubMenuUtil::UpdateMenus()
{
    if (!sIsCustom)
        return;
    // Without a target there is nobody to ask, so every submenu item is disabled.
    if (mTarget == nullptr) {
        SetItemsEnabled(0, true, false);
        return;
    }
    for (const tagSSubMenuItemDes& item : mItems) {
        bool enabled = false;
        bool usesMark = false;
        UInt16 mark = 0;
        unsigned char name[256] = {0};
        mTarget->FindCommandStatus(item.command, enabled, usesMark, mark, name);
    }
}

void UCustomSubMenuUtil::FindCommandStatus(long command, bool enabled)
{
    if (sIsCustom)
        SetItemsEnabled(command, false, enabled);
}

bool UCustomSubMenuUtil::ClickMenuBar(short menuId, int item, long command)
{
    // The first instance whose submenu id equals menuId and that has a descriptor with this item
    // number handles the choice. Instances whose id is 0 are skipped, so menu id 0 never matches.
    for (UCustomSubMenuUtil* object : sObjects) {
        if (object->mSubMenuId == 0 || object->mSubMenuId != menuId)
            continue;
        for (const tagSSubMenuItemDes& entry : object->mItems) {
            if (entry.itemNumber != item)
                continue;
            if (CCommander* target = CCommander::GetTarget())
                target->ObeyCommand(entry.command, nullptr);
            // The instance's own target is made current only after the command has gone to the
            // current target.
            if (object->mTarget != nullptr)
                object->mTarget->RestoreTarget();
            return true;
        }
    }
    // Choices that belong to no instance's submenu still reach the current target with the command
    // the menu bar gave.
    if (CCommander* target = CCommander::GetTarget())
        target->ObeyCommand(static_cast<CommandT>(command), nullptr);
    return false;
}
