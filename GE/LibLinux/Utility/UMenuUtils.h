#pragma once
// Menu ids handed out to menus the program builds on the fly (pop-up menus and their
// submenus), so that two menus up at once never share one.

#include <set>

class UMenuUtils {
public:
    // The first id from 1 on that no menu holds; -1 when 1 to 255 are all taken.
    static short FindSafeMenuID();
    static void InstallMenuID(short id) { sInstalled.insert(id); }
    static void RemoveMenuID(short id) { sInstalled.erase(id); }

private:
    static std::set<short> sInstalled;
};
