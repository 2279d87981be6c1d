#pragma once
// Menu ids handed out to menus the program builds on the fly (pop-up menus and their
// submenus), so that two menus up at once never share one; and removal of the menu bar's
// items by command.

#include <cstdint>
#include <set>
#include <stdexcept>

// A refusal of a missing menu bar or menu ('nilP') or of a broken precondition ('asrt').
class CMenuError : public std::runtime_error {
public:
    explicit CMenuError(std::uint32_t code) : std::runtime_error("menu error"), mCode(code) {}
    std::uint32_t Code() const { return mCode; }

private:
    std::uint32_t mCode;
};

class UMenuUtils {
public:
    static constexpr std::uint32_t kNilPointer = 0x6E696C50;  // 'nilP'
    static constexpr std::uint32_t kAssert = 0x61737274;      // 'asrt'

    // The first id from 1 on that no menu holds, in the menu bar or on the fly; -1 when 1 to
    // 255 are all taken.
    static short FindSafeMenuID();
    static void InstallMenuID(short id) { sInstalled.insert(id); }
    static void RemoveMenuID(short id) { sInstalled.erase(id); }

    // Removes every item of the bar's menu `menuId` whose command is `command`; a menu the bar
    // lacks is left alone. Throws CMenuError('nilP') without a menu bar.
    static void DeleteMenuItem(short menuId, long command);

private:
    static std::set<short> sInstalled;
};
