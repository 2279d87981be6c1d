/*
 * Helpers for the item tree. One maps a leaf's serial number to its index path by counting leaves
 * depth-first. Others collapse lone sub-menu levels, count the menus a tree needs and reorder a
 * list by a string table. None keeps state between calls.
 */
#include "GE/Zul/FrameWork/ZulPopupMenu.h"

#include "GE/Zul/FrameWork/ZulTable.h"

#include <algorithm>

CZulPopupMenu::CItem::CItem(const std::string& text, std::unique_ptr<CItems> subItems, bool enabled)
    : mText(text), mSubItems(std::move(subItems)), mEnabled(enabled)
{
}

CZulPopupMenu::CItem::~CItem() = default;

// Resets the items front to back before the vector frees its slots, so nested sub-menus are
// destroyed in list order.
CZulPopupMenu::CItems::~CItems()
{
    for (auto& item : *this) {
        item.reset();
    }
}

// The returned reference stays valid after later Adds, since each item lives in its own
// allocation.
CZulPopupMenu::CItem& CZulPopupMenu::CItems::Add(const std::string& text, bool subMenu, bool enabled)
{
    push_back(std::make_unique<CItem>(text, subMenu ? std::make_unique<CItems>() : nullptr, enabled));
    return *back();
}

namespace {

// Counts leaves depth-first in counter; on a hit, builds path from the leaf upward by inserting
// each index at the front. Empty sub-menus count nothing. Example: in [a, S[x, y], b], serial 2
// reaches y and gives path {1, 1}.
bool FindSerial(const CZulPopupMenu::CItems& items, long serial, long& counter, std::vector<long>& path)
{
    if (counter > serial) {
        return false;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const CZulPopupMenu::CItem& item = *items[i];
        bool found = false;
        if (item.mSubItems == nullptr) {
            found = counter++ >= serial;
        } else {
            found = FindSerial(*item.mSubItems, serial, counter, path);
        }
        if (found) {
            path.insert(path.begin(), static_cast<long>(i));
            return true;
        }
    }
    return false;
}

} // namespace

void CZulPopupMenu::SerialToTreeIndex(const CItems& items, long serial, std::vector<long>& path)
{
    path.clear();
    long counter = 0;
    if (serial < 0 || !FindSerial(items, serial, counter, path)) {
        path.clear();
    }
}

void CZulPopupMenu::TrimMenuItems(CItem& item)
{
    if (item.mSubItems == nullptr) {
        return;
    }
    for (auto& child : *item.mSubItems) {
        TrimMenuItems(*child);
    }
    // Children were trimmed first, so the adopted list is never itself a lone sub-menu. The item
    // keeps its own text; the lone child's text is dropped.
    if (item.mSubItems->size() == 1 && (*item.mSubItems)[0]->mSubItems != nullptr) {
        std::unique_ptr<CItems> inner = std::move((*item.mSubItems)[0]->mSubItems);
        item.mSubItems = std::move(inner);
    }
}

long CZulPopupMenu::GetPopupWindowCount(CItem& item)
{
    if (item.mSubItems == nullptr) {
        return 0;
    }
    // A leaf needs no menu. Each item with sub-items, even an empty list, needs one plus those of
    // its children: [a, S[x]] gives 2.
    long count = 1;
    for (auto& child : *item.mSubItems) {
        count += GetPopupWindowCount(*child);
    }
    return count;
}

void CZulPopupMenu::SortMenuItems(CItems& items, const CZulStringTable& table)
{
    const auto& elements = table.GetElements();
    for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
        const auto it = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->mText == *e; });
        if (it != items.end()) {
            std::rotate(items.begin(), it, it + 1);
        }
    }
}
