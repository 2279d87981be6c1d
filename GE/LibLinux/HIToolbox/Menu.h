#pragma once
// A menu as the widget layer's pop-up button and in-place pop-up offer it: an id, a title and
// items counted from 1, their texts in the system's bytes (Shift_JIS), each with the command
// it stands for (0 none).

#include "GE/LibLinux/HIToolbox/ToolboxTypes.h"

#include <string>
#include <vector>

class CMenu {
public:
    explicit CMenu(SInt16 id = 0) : mId(id) {}
    SInt16 Id() const { return mId; }
    const std::string& Title() const { return mTitle; }
    void SetTitle(const std::string& sjis) { mTitle = sjis; }
    void AppendItem(const std::string& sjis, SInt32 command = 0) {
        mItems.push_back(sjis);
        mCommands.push_back(command);
    }
    // 0 for an item outside 1 to the count.
    SInt32 ItemCommand(int item) const {
        return item >= 1 && item <= CountItems() ? mCommands[static_cast<std::size_t>(item - 1)] : 0;
    }
    int CountItems() const { return static_cast<int>(mItems.size()); }
    // Empty for an item outside 1 to the count.
    std::string ItemText(int item) const {
        return item >= 1 && item <= CountItems() ? mItems[static_cast<std::size_t>(item - 1)] : std::string();
    }
    const std::vector<std::string>& Items() const { return mItems; }

private:
    SInt16 mId = 0;
    std::string mTitle;
    std::vector<std::string> mItems;
    std::vector<SInt32> mCommands;
};
using MenuRef = CMenu*;

// Menus for the program's menu bar: titled menus with ids, and the hierarchical menus their
// items open.
class CMenuBar {
public:
    std::vector<CMenu> menus;
    std::vector<CMenu> hierarchical;
};
