/*
 * Mirrors a menu's entries into one pop-up item of a dialog. Entry texts go in as Shift_JIS and
 * are converted to UTF-8 for display and back again when read. The item's value range is kept as 1
 * to the entry count, and text changes are only accepted while a menu is attached.
 */
#include "GE/LibLinux/PP_Supports/StdPopupButton.h"

#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/DialogWindow.h"

#include <vector>

CStdPopupButton::CStdPopupButton(Platform::Ui::CDialogWindow& dialog, const std::string& itemId)
    : mDialog(dialog), mItemId(itemId)
{
}

void CStdPopupButton::SetMacMenuH(MenuRef menu)
{
    // Only the pointer is compared: the same menu is not reloaded even if its entries changed.
    if (menu == mMenu)
        return;
    mMenu = menu;
    std::vector<std::string> items;
    if (menu != nullptr)
        for (const std::string& item : menu->Items())
            items.push_back(Draw::ShiftJisToUtf8(item));
    mDialog.SetPopupItems(mItemId, items);
    // A null menu empties the item and leaves the range at 1 to 0.
    mMinimum = 1;
    mMaximum = static_cast<short>(items.size());
}

void CStdPopupButton::SetCurrentMenuItem(short item)
{
    mDialog.SetPopupValue(mItemId, item);
}

short CStdPopupButton::GetCurrentMenuItem() const
{
    return static_cast<short>(mDialog.GetPopupValue(mItemId));
}

void CStdPopupButton::SetMenuItemText(short item, const std::string& sjis)
{
    if (mMenu == nullptr)
        return;
    mDialog.SetPopupItemText(mItemId, item, Draw::ShiftJisToUtf8(sjis));
    // A redraw is asked for only when the changed entry is the one on show.
    if (item == GetCurrentMenuItem())
        mDialog.Redraw();
}

std::string CStdPopupButton::GetMenuItemText(short item) const
{
    if (mMenu == nullptr)
        return std::string();
    std::string sjis;
    // Text read back from the item is converted to Shift_JIS.
    Draw::Utf8ToShiftJis(mDialog.GetPopupItemText(mItemId, item), sjis);
    return sjis;
}
