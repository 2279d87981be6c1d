#pragma once
// The pop-up menu service and its item tree. Controls describe a choice as a tree of items;
// the host shows it modally and answers the serial number of the chosen leaf, the leaves being
// numbered from 0 in depth-first order.

#include "Library/GT/Com/Geometry.h"

#include <memory>
#include <string>
#include <vector>

class CZulStringTable;

class CZulPopupMenu {
public:
    class CItems;

    // One entry: a leaf without sub-items, a sub-menu (possibly empty) with them.
    class CItem {
    public:
        CItem() = default;
        CItem(const std::string& text, std::unique_ptr<CItems> subItems, bool enabled = true);
        CItem(const CItem&) = delete;
        CItem& operator=(const CItem&) = delete;
        ~CItem();

        std::string mText;
        std::unique_ptr<CItems> mSubItems;
        bool mEnabled = true;
    };

    // Owns its items; destroyed in order.
    class CItems : public std::vector<std::unique_ptr<CItem>> {
    public:
        CItems() = default;
        CItems(CItems&&) = default;
        CItems& operator=(CItems&&) = default;
        ~CItems();
        CItem& Add(const std::string& text, bool subMenu, bool enabled = true);
    };

    virtual ~CZulPopupMenu() = default;
    // Shows the tree with the leaf of that serial number checked (-1: none). A null point is
    // the mouse position; relative makes the point an offset from it, else it is a screen point.
    // Answers the chosen serial number, -1 when dismissed.
    virtual long Popup(const CItems& items, long checked, const GT::CPointT<long>* where, bool relative) = 0;
    // The same with the checked entry as an index path from the top list down to the leaf.
    virtual long Popup(const CItems& items, std::vector<long>& checkedPath, const GT::CPointT<long>* where,
                       bool relative) = 0;

    // The index path of the leaf with that serial number; empty when there is none.
    static void SerialToTreeIndex(const CItems& items, long serial, std::vector<long>& path);
    // Removes every level that holds nothing but one sub-menu.
    static void TrimMenuItems(CItem& item);
    // The number of menus needed to show the tree below the item.
    static long GetPopupWindowCount(CItem& item);
    // Items named in the table come first, in the table's order; the others keep their order.
    static void SortMenuItems(CItems& items, const CZulStringTable& table);
};
