/*
 * Turns the framework's item tree into the host's pop-up menu and maps the choice back. Build and
 * Seek both walk the tree depth first, keeping the path of indices to the current item. Popup
 * places and runs the menu, then turns the chosen path into a serial number that counts only
 * leaves, separators included.
 */
#include "GE/Zul/FrameWork/Linux/MacPopupMenu.h"

#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/Window.h"

#include <cctype>

namespace {

// The longest item text in bytes, its two leading spaces included.
constexpr std::size_t kMaxItemBytes = 255;

void Build(const CZulPopupMenu::CItems& items, const std::vector<long>& current, std::vector<long>& path,
           std::vector<Platform::Ui::SMenuItem>& out)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        const CZulPopupMenu::CItem& item = *items[i];
        path.push_back(static_cast<long>(i));
        Platform::Ui::SMenuItem entry;
        std::string text = item.mText;
        // A trailing 0x01 and a letter or digit become the shortcut, and are stripped before the
        // text is cut.
        if (text.size() >= 2 && text[text.size() - 2] == '\x01' && std::isalnum(static_cast<unsigned char>(text.back()))) {
            entry.shortcut = text.back();
            text.resize(text.size() - 2);
        }
        // An item is marked when its path is a prefix of current: with current {1, 2}, item 1 and
        // item 2 of its sub-menu get the bullet.
        const bool onPath = path.size() <= current.size() && std::equal(path.begin(), path.end(), current.begin());
        text = text.substr(0, Draw::ShiftJisCut(text, kMaxItemBytes - 2));
        entry.text = std::string(onPath ? "\xE2\x80\xA2 " : "  ") + Draw::ShiftJisToUtf8(text);
        entry.hasSubmenu = item.mSubItems != nullptr;
        // Sub-menus recurse on the same path; only leaves take mEnabled, and a leaf whose text is
        // empty is a separator.
        if (entry.hasSubmenu)
            Build(*item.mSubItems, current, path, entry.submenu);
        else if (item.mText.empty())
            entry.separator = true;
        else
            entry.enabled = item.mEnabled;
        out.push_back(std::move(entry));
        path.pop_back();
    }
}

// With leaves A, then a sub-menu {B0, B1}, then C, the path {1, 1} counts A and B0 and returns
// true with count 2; a path ending at a sub-menu's own entry never matches.
bool Seek(const CZulPopupMenu::CItems& items, const std::vector<long>& wanted, std::vector<long>& path, long& count)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        path.push_back(static_cast<long>(i));
        const CZulPopupMenu::CItem& item = *items[i];
        if (item.mSubItems != nullptr) {
            if (Seek(*item.mSubItems, wanted, path, count))
                return true;
        } else if (path == wanted) {
            return true;
        } else {
            ++count;
        }
        path.pop_back();
    }
    return false;
}

}  // namespace

std::vector<Platform::Ui::SMenuItem> CMacPopupMenu::BuildMenu(const CItems& items, const std::vector<long>& current)
{
    std::vector<Platform::Ui::SMenuItem> menu;
    std::vector<long> path;
    Build(items, current, path, menu);
    return menu;
}

long CMacPopupMenu::TreeToSerialIndex(const CItems& items, const std::vector<long>& path)
{
    std::vector<long> walk;
    long count = 0;
    // An empty path, or one that names no leaf, gives -1.
    return !path.empty() && Seek(items, path, walk, count) ? count : -1;
}

long CMacPopupMenu::Popup(const CItems& items, long checked, const GT::CPointT<long>* where, bool relative)
{
    std::vector<long> path;
    SerialToTreeIndex(items, checked, path);
    return Popup(items, path, where, relative);
}

long CMacPopupMenu::Popup(const CItems& items, std::vector<long>& checkedPath, const GT::CPointT<long>* where,
                          bool relative)
{
    Platform::Ui::ProcessUpdates();
    int x = 0, y = 0;
    // Without a point the menu opens at the pointer plus kPointerOffset; a relative point is added
    // to the pointer, and any other point is used as it stands.
    if (where == nullptr || relative)
        Platform::Ui::PointerPosition(x, y);
    if (where == nullptr) {
        x += kPointerOffset;
        y += kPointerOffset;
    } else if (relative) {
        x += static_cast<int>(where->x);
        y += static_cast<int>(where->y);
    } else {
        x = static_cast<int>(where->x);
        y = static_cast<int>(where->y);
    }
    const std::vector<Platform::Ui::SMenuItem> menu = BuildMenu(items, checkedPath);
    std::vector<long> chosen;
    const auto result = Platform::Ui::RunPopupMenu(menu, x, y, chosen);
    // The path is emptied whatever happens and refilled only when the choice names a leaf, so a
    // cancel returns -1 with an empty path.
    checkedPath.clear();
    if (result != Platform::Ui::EMenuResult::Chosen)
        return -1;
    const long serial = TreeToSerialIndex(items, chosen);
    if (serial >= 0)
        checkedPath = chosen;
    return serial;
}
