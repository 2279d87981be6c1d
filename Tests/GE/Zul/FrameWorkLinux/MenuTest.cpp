// The pop-up menu: how the item tree is shown, and choices made with real keys.

#include "HostTestSupport.h"

#include "GE/Zul/FrameWork/Linux/MacPopupMenu.h"
#include "Platform/Ui/PopupMenu.h"

namespace {

// A, B (B1, B2), C, a separator, a disabled D and "Save" with the shortcut S.
CZulPopupMenu::CItems Tree()
{
    CZulPopupMenu::CItems items;
    items.Add("A", false);
    auto& b = items.Add("B", true);
    b.mSubItems->Add("B1", false);
    b.mSubItems->Add("B2", false);
    items.Add("C", false);
    items.Add("", false);
    items.Add("D", false, false);
    items.Add("Save\x01S", false);
    return items;
}

TEST(PopupMenu, TheTreeIsShownWithBulletsSeparatorsAndShortcuts)
{
    const auto items = Tree();
    // Path {1,1} marks B in the top list and B2 in its submenu; the other items get two leading
    // spaces instead.
    const auto menu = CMacPopupMenu::BuildMenu(items, {1, 1});
    ASSERT_EQ(menu.size(), 6u);
    EXPECT_EQ(menu[0].text, "  A");
    EXPECT_EQ(menu[1].text, "\xE2\x80\xA2 B");
    ASSERT_TRUE(menu[1].hasSubmenu);
    EXPECT_EQ(menu[1].submenu[0].text, "  B1");
    EXPECT_EQ(menu[1].submenu[1].text, "\xE2\x80\xA2 B2");
    EXPECT_TRUE(menu[3].separator);
    EXPECT_FALSE(menu[4].enabled);
    EXPECT_EQ(menu[5].text, "  Save");
    EXPECT_EQ(menu[5].shortcut, 'S');
    // With an empty path no item is marked, so every top-level text starts with two spaces.
    for (const auto& item : CMacPopupMenu::BuildMenu(items, {}))
        EXPECT_EQ(item.text.rfind("  ", 0), 0u) << item.text;

    struct SCase {
        std::vector<long> path;
        long serial;
    } cases[] = {{{0}, 0}, {{1, 0}, 1}, {{1, 1}, 2}, {{2}, 3}, {{3}, 4}, {{5}, 6}, {{1}, -1}, {{}, -1}, {{9}, -1}};
    for (const auto& k : cases)
        EXPECT_EQ(CMacPopupMenu::TreeToSerialIndex(items, k.path), k.serial) << k.path.size();
}

// Runs the menu and, once it is up, the keys.
long RunWithKeys(CMacPopupMenu& menu, const CZulPopupMenu::CItems& items, std::vector<long>& path,
                 const std::string& keys)
{
    std::future<int> typing;
    // Polls every 10 ms, returning true while no menu is up, and false once the keys have been
    // started. This way xdotool types only after Popup has shown the menu.
    const auto poll = Platform::Ui::AddTimeout(10, [&typing, keys] {
        if (!Platform::Ui::IsPopupMenuShown())
            return true;
        // xdotool runs on another thread because a blocking std::system call here would hold up
        // the loop that serves the open menu.
        typing = std::async(std::launch::async, [keys] { return std::system(("xdotool " + keys).c_str()); });
        return false;
    });
    const GT::CPointT<long> at{300, 300};
    const long result = menu.Popup(items, path, &at, false);
    // Removes the poll once Popup returns, whether or not it had already stopped itself.
    Platform::Ui::RemoveSource(poll);
    // Waits for xdotool to finish so its keys cannot spill into the next menu.
    if (typing.valid())
        typing.get();
    return result;
}

TEST(PopupMenu, ChoosingB2GivesItsSerialAndPathAndEscapeGivesNothing)
{
    QX_REQUIRE_DISPLAY();
    QX_NEED_TOOLS("xdotool");
    CMacPopupMenu menu;
    const auto items = Tree();
    std::vector<long> path{2};
    EXPECT_EQ(RunWithKeys(menu, items, path, "key Down key Down key Right key Down key Return"), 2);
    EXPECT_EQ(path, (std::vector<long>{1, 1}));

    path = {2};
    // Escape gives -1 and leaves the path empty.
    EXPECT_EQ(RunWithKeys(menu, items, path, "key Escape"), -1);
    EXPECT_TRUE(path.empty());
    // The serial form marks the leaf of that number.
    EXPECT_EQ(RunWithKeys(menu, items, path, "key Down key Return"), 0);

    // A second menu while one is open is refused at once.
    long second = 0;
    std::vector<long> secondPath{1};
    // While the outer menu is up, this timer tries to open a second one from inside the loop.
    const auto nested = Platform::Ui::AddTimeout(10, [&] {
        if (!Platform::Ui::IsPopupMenuShown())
            return true;
        second = menu.Popup(items, secondPath, nullptr, false);
        return false;
    });
    EXPECT_EQ(RunWithKeys(menu, items, path, "key Escape"), -1);
    Platform::Ui::RemoveSource(nested);
    EXPECT_EQ(second, -1);
    EXPECT_TRUE(secondPath.empty());
}

TEST(PopupMenu, AComboPressThatOpensAMenuStillEndsItsClick)
{
    QX_REQUIRE_DISPLAY();
    QX_NEED_TOOLS("xdotool");
    CHostFramework f;
    ASSERT_TRUE(f.Build()) << f.mMonitor;
    ASSERT_TRUE(f.OpenShown("main"));
    CMacPopupMenu menu;
    const auto items = Tree();
    long chosen = 0;
    // The menu opens inside the press record. xdotool then releases the button while the menu is
    // still up, and Escape closes the menu.
    CRecorderControl::onPress = [&] {
        std::vector<long> path;
        chosen = RunWithKeys(menu, items, path, "mouseup 1 key Escape");
    };
    const auto p = f.Screen("main", 40, 30);
    EXPECT_EQ(RunBeside("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " mousedown 1"), 0);
    // The release record arrives only after the menu returns, at the press point.
    ASSERT_TRUE(WaitFor([] { return Records().Has("recorder: mouse 1 40,30 0"); })) << Records().Text();
    // The press, then the release at the press point, with no drag between.
    std::vector<std::string> clicks;
    // Drag records at the press point are dropped, as they carry no movement.
    for (const auto& line : Records().lines)
        if (line != "recorder: mouse 3 40,30 0")
            clicks.push_back(line);
    EXPECT_EQ(clicks, (std::vector<std::string>{"recorder: mouse 0 40,30 0", "recorder: mouse 1 40,30 0"}));
    EXPECT_EQ(chosen, -1);
    // Once the release has come through, the window no longer tracks the click.
    EXPECT_FALSE(f.Root("main")->GetWindow()->IsTrackingClick());
    CRecorderControl::onPress = nullptr;
}

}  // namespace
