/*
 * Checks a window menu built with menu id 140 and two fixed items. Listed windows go after a
 * separator, and the first nine get the keys '1' to '9'. The static ObeyCommand and
 * FindCommandStatus reach the one live menu through CWindowMenu::sWindowMenu, so both answer false
 * before a menu exists and after it is destroyed.
 */
#include "GE/QXE_Editor/Executable/Linux/WindowMenu.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A listed window whose visible and selected fields are public, so the test can hide a window or
// check that Select reached it.
class CWindow : public IListedWindow {
public:
    explicit CWindow(std::string title) : mTitle(std::move(title)) {}
    std::string Title() const override { return mTitle; }
    bool IsVisible() const override { return visible; }
    bool IsSelected() const override { return selected; }
    void Select() override { selected = true; }
    std::string mTitle;
    bool visible = true;
    bool selected = false;
};

TEST(WindowMenu, ListsWindowsAfterItsItemsWithCommandKeys) {
    bool enabled = false, usesMark = false;
    char mark = 0;
    // The command names menu 140, item 3. With no menu built yet, neither static call finds
    // anything to act on.
    EXPECT_FALSE(CWindowMenu::ObeyCommand(CWindowMenu::SyntheticCommand(140, 3), nullptr));  // no menu yet
    EXPECT_FALSE(CWindowMenu::FindCommandStatus(CWindowMenu::SyntheticCommand(140, 3), enabled, usesMark, mark));

    auto menu = std::make_unique<CWindowMenu>(140, std::vector<std::string>{"Minimize", "Zoom"});
    std::vector<std::unique_ptr<CWindow>> windows;
    for (int i = 0; i < 10; ++i) windows.push_back(std::make_unique<CWindow>("W" + std::to_string(i)));
    for (auto& w : windows) menu->InsertWindow(w.get());
    // Two items, a separator and ten windows make 13 entries, so the windows take Items()[3] to
    // Items()[12].
    ASSERT_EQ(menu->Items().size(), 13u);  // two items, a separator, ten windows
    EXPECT_TRUE(menu->Items()[2].separator);
    EXPECT_EQ(menu->Items()[3].text, "W0");
    EXPECT_EQ(menu->Items()[3].commandKey, '1');
    EXPECT_EQ(menu->Items()[11].commandKey, '9');
    // The tenth window gets no key, since only the digits 1 to 9 are handed out.
    EXPECT_EQ(menu->Items()[12].commandKey, 0);
    // Menu item numbers count from one while Items() counts from zero, so W1 at Items()[4] is item
    // 5. Item 2 is a fixed item and maps to no window.
    EXPECT_EQ(menu->WindowToMenuItem(windows[1].get()), 5);
    EXPECT_EQ(menu->MenuItemToWindow(5), windows[1].get());
    EXPECT_EQ(menu->MenuItemToWindow(2), nullptr);

    // A listed window's new title replaces its item's.
    windows[1]->mTitle = "renamed";
    // Inserting a window that is already listed updates its text in place instead of adding an
    // entry.
    menu->InsertWindow(windows[1].get());
    EXPECT_EQ(menu->Items()[4].text, "renamed");
    EXPECT_EQ(menu->Items().size(), 13u);

    EXPECT_TRUE(CWindowMenu::ObeyCommand(CWindowMenu::SyntheticCommand(140, 5), nullptr));
    EXPECT_TRUE(windows[1]->selected);
    windows[2]->visible = false;
    // Item 6 is W2, which is now hidden, so the command is refused. Menu 141 is not this menu.
    EXPECT_FALSE(CWindowMenu::ObeyCommand(CWindowMenu::SyntheticCommand(140, 6), nullptr));
    EXPECT_FALSE(CWindowMenu::ObeyCommand(CWindowMenu::SyntheticCommand(141, 5), nullptr));
    ASSERT_TRUE(CWindowMenu::FindCommandStatus(CWindowMenu::SyntheticCommand(140, 5), enabled, usesMark, mark));
    EXPECT_TRUE(enabled);
    EXPECT_NE(mark, 0);

    // Removing the first window moves the keys up; removing all takes the separator away.
    menu->RemoveWindow(windows[0].get());
    // With W0 gone, the nine remaining windows fill Items()[3] to Items()[11] and take keys '1' to
    // '9'.
    EXPECT_EQ(menu->Items()[3].text, "renamed");
    EXPECT_EQ(menu->Items()[3].commandKey, '1');
    EXPECT_EQ(menu->Items()[11].commandKey, '9');
    for (auto& w : windows) menu->RemoveWindow(w.get());
    EXPECT_EQ(menu->Items().size(), 2u);
    menu.reset();
    EXPECT_EQ(CWindowMenu::sWindowMenu, nullptr);
}

}  // namespace
