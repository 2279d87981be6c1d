/*
 * Hands out menu ids not used by the menu bar or by menus registered with InstallMenuID, and
 * removes menu bar items by command. Callers must register an id they take and remove it when
 * done, or it stays reserved.
 */
#include "GE/LibLinux/Utility/UMenuUtils.h"

#include "Platform/Ui/MenuBar.h"

std::set<short> UMenuUtils::sInstalled;

short UMenuUtils::FindSafeMenuID()
{
    // An id must be free in both places: the set of installed ids and the menu bar.
    for (short id = 1; id <= 255; ++id) {
        if (sInstalled.count(id) == 0 && Platform::Ui::FindMenuBarMenu(id) == nullptr)
            return id;
    }
    return -1;
}

void UMenuUtils::DeleteMenuItem(short menuId, long command)
{
    if (!Platform::Ui::HasMenuBar())
        throw CMenuError(kNilPointer);
    Platform::Ui::SMenuBarMenu* menu = Platform::Ui::FindMenuBarMenu(menuId);
    if (menu == nullptr)
        return;
    // The loop runs backwards so that each erase leaves the unvisited indices in place.
    for (auto item = menu->items.size(); item-- > 0;) {
        if (menu->items[item].command == command)
            menu->items.erase(menu->items.begin() + static_cast<long>(item));
    }
    Platform::Ui::UpdateMenuBar();
}
