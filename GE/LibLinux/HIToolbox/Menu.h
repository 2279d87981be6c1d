#pragma once
// A menu as the widget layer's pop-up button and in-place pop-up offer it: an id and item
// texts in the system's bytes (Shift_JIS), counted from 1.

#include "GE/LibLinux/HIToolbox/ToolboxTypes.h"

#include <string>
#include <vector>

class CMenu {
public:
    explicit CMenu(SInt16 id = 0) : mId(id) {}
    SInt16 Id() const { return mId; }
    void AppendItem(const std::string& sjis) { mItems.push_back(sjis); }
    int CountItems() const { return static_cast<int>(mItems.size()); }
    // Empty for an item outside 1 to the count.
    std::string ItemText(int item) const {
        return item >= 1 && item <= CountItems() ? mItems[static_cast<std::size_t>(item - 1)] : std::string();
    }
    const std::vector<std::string>& Items() const { return mItems; }

private:
    SInt16 mId = 0;
    std::vector<std::string> mItems;
};
using MenuRef = CMenu*;
