#include "GE/LibLinux/Utility/UMenuUtils.h"

std::set<short> UMenuUtils::sInstalled;

short UMenuUtils::FindSafeMenuID()
{
    for (short id = 1; id <= 255; ++id) {
        if (sInstalled.count(id) == 0)
            return id;
    }
    return -1;
}
