#pragma once
// The host's pop-up menu: the framework's item tree as a menu with sub-menus, run modally.

#include "GE/Zul/FrameWork/ZulPopupMenu.h"
#include "Platform/Ui/PopupMenu.h"

class CMacPopupMenu : public CZulPopupMenu {
public:
    long Popup(const CItems& items, long checked, const GT::CPointT<long>* where, bool relative) override;
    long Popup(const CItems& items, std::vector<long>& checkedPath, const GT::CPointT<long>* where,
               bool relative) override;

    // The menu as shown: texts in UTF-8 after two spaces, the first a bullet on every item
    // along the current path; a trailing 0x01 and a letter or digit become a shortcut; empty
    // leaves are separators.
    static std::vector<Platform::Ui::SMenuItem> BuildMenu(const CItems& items, const std::vector<long>& current);
    // The serial number of the leaf at the path; -1 when none is there.
    static long TreeToSerialIndex(const CItems& items, const std::vector<long>& path);

    // Where a menu opens without a point: this far right of and below the pointer.
    static constexpr long kPointerOffset = 10;
};
