/*
 * Tests menus read from an interface file with CNib, UMenuUtils' deletion of items by command, and
 * UCustomSubMenuUtil, which folds a command's items into one item opening a submenu. SBarWindow
 * shows a window with a menu bar attached. On destruction it clears the command handler, the bar
 * and UCustomSubMenuUtil's static flag, so one test's menus don't reach the next. ChooseMenuItem
 * makes a choice that reaches the handler set by SetMenuCommandHandler as menu id, item number and
 * command. In the submenu test the handler forwards to ClickMenuBar, which routes commands through
 * the CCommander target chain that CRecordingTarget records.
 */
#include "GE/LibLinux/HIToolbox/Commander.h"
#include "GE/LibLinux/HIToolbox/Nib.h"
#include "GE/LibLinux/Utility/UCustomSubMenuUtil.h"
#include "GE/LibLinux/Utility/UMenuUtils.h"
#include "Platform/Ui/MenuBar.h"
#include "Platform/Ui/Window.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

namespace {

namespace UI = Platform::Ui;

// The program's one menu bar, shown on a window of the test and forgotten afterwards.
struct SBarWindow : UI::IWindowListener {
    std::unique_ptr<UI::CWindow> window;
    // Declared but not filled by the struct itself.
    std::vector<long> chosen;  // commands that reached the bar's handler
    explicit SBarWindow(const char* title) {
        UI::SWindowOptions options;
        options.title = title;
        options.width = 320;
        options.height = 160;
        window = std::make_unique<UI::CWindow>(this, options);
        window->Show();
        WidgetTest::WaitFor([&] { return window->IsVisible(); });
        // The bar starts empty; tests put menus in it afterwards with CreateAndSetMenuBar or
        // SetMenuBar.
        EXPECT_TRUE(UI::AttachMenuBar(*window, {}));
    }
    // Teardown order: the handler is cleared first, so nothing reaches a test's captured locals
    // while the bar and window go.
    ~SBarWindow() override {
        UI::SetMenuCommandHandler(nullptr);
        UI::ClearMenuBar();
        UCustomSubMenuUtil::sIsCustom = false;
        window.reset();
        UI::ProcessPending();
    }
    void OnDraw(Draw::CCanvas&) override {}
};

// Returns an empty vector when the bar holds no menu with that id, so a missing menu compares as
// empty rather than failing.
std::vector<std::string> Texts(short menuId) {
    std::vector<std::string> texts;
    if (const UI::SMenuBarMenu* menu = UI::FindMenuBarMenu(menuId))
        for (const auto& item : menu->items) texts.push_back(item.text);
    return texts;
}

// Folder of test fixtures; the "Menus" interface file is read from it.
const CFBundle kFixtures{QX_FIXTURES_DIR "/Widgets"};

TEST(Nib, MenusFromAnInterfaceFile) {
    QX_NEED_DISPLAY();
    // No file is open, so every create call returns null or false instead of throwing.
    CNib closed;
    EXPECT_EQ(closed.CreateMenu("PanMenu"), nullptr);
    EXPECT_EQ(closed.CreateMenuBar("MainMenu"), nullptr);
    EXPECT_FALSE(closed.CreateAndSetMenuBar("MainMenu"));

    CNib nib(&kFixtures, "Menus");
    ASSERT_TRUE(nib.IsOpen());
    auto pan = nib.CreateMenu("PanMenu");
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->Id(), 150);
    EXPECT_EQ(pan->Title(), "Pan");
    ASSERT_EQ(pan->CountItems(), 3);
    EXPECT_EQ(pan->ItemText(2), "Centre");
    EXPECT_EQ(pan->ItemCommand(3), 3003);
    EXPECT_EQ(nib.CreateMenu("Missing"), nullptr);
    EXPECT_EQ(nib.CreateMenu("BadNumber"), nullptr) << "a menu id that is no number";

    auto bar = nib.CreateMenuBar("MainMenu");
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->menus.size(), 2u);
    EXPECT_EQ(bar->menus[0].Id(), 128);
    EXPECT_EQ(bar->menus[0].Items(), (std::vector<std::string>{"Open Song\x81\x63", "Export Pattern", "Export Kit", "Quit"}))
        << "sections are items of their menu; texts in the system's bytes";
    EXPECT_EQ(bar->menus[1].Items(), (std::vector<std::string>{"Clear Pattern", "Step"}));
    ASSERT_EQ(bar->hierarchical.size(), 1u);
    EXPECT_EQ(bar->hierarchical[0].Id(), 140);
    EXPECT_EQ(bar->hierarchical[0].ItemCommand(2), 2102);

    // The bar of the file becomes the program's, and a choice deep in it reports its command.
    SBarWindow shown("Nib Menu Bar Test");
    std::vector<std::tuple<short, int, long>> choices;
    UI::SetMenuCommandHandler([&](short menu, int item, long command) { choices.emplace_back(menu, item, command); });
    ASSERT_TRUE(nib.CreateAndSetMenuBar("MainMenu"));
    EXPECT_EQ(Texts(129), (std::vector<std::string>{"Clear Pattern", "Step"}));
    // "1/8" is item 2 of the hierarchical menu 140, so its choice arrives with that menu's id and
    // not its parent's.
    ASSERT_TRUE(UI::ChooseMenuItem(*shown.window, "1/8"));
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return !choices.empty(); }));
    EXPECT_EQ(choices.front(), std::make_tuple(short(140), 2, 2102L));
    EXPECT_FALSE(nib.CreateAndSetMenuBar("Missing"));
    if (WidgetTest::HaveXdotool()) WidgetTest::Screenshot("Nib Menu Bar Test", "nib-menu-bar");
}

TEST(MenuUtils, DeleteMenuItemRemovesEveryItemOfTheCommand) {
    QX_NEED_DISPLAY();
    UI::ClearMenuBar();
    // With no menu bar, DeleteMenuItem throws CMenuError carrying kNilPointer.
    try {
        UMenuUtils::DeleteMenuItem(128, 1002);
        ADD_FAILURE() << "no menu bar: no exception";
    } catch (const CMenuError& error) {
        EXPECT_EQ(error.Code(), UMenuUtils::kNilPointer);
    }
    SBarWindow shown("Delete Menu Item Test");
    CNib nib(&kFixtures, "Menus");
    ASSERT_TRUE(nib.CreateAndSetMenuBar("MainMenu"));
    // Both export items carry command 1002, so one call takes both out and menu 128 goes from four
    // items to two.
    UMenuUtils::DeleteMenuItem(128, 1002);
    EXPECT_EQ(Texts(128), (std::vector<std::string>{"Open Song…", "Quit"}));
    EXPECT_FALSE(UI::IsMenuItemShownEnabled(*shown.window, "Export Kit")) << "gone from the shown bar";
    EXPECT_TRUE(UI::IsMenuItemShownEnabled(*shown.window, "Quit"));
    // Unlike a missing bar, a missing menu neither throws nor changes the bar.
    UMenuUtils::DeleteMenuItem(77, 1003);  // no such menu: nothing
    EXPECT_EQ(Texts(128).size(), 2u);

    // Ids the bar holds are not free.
    UI::SMenuBarMenu one;
    // With only id 1 in the bar, FindSafeMenuID returns 2.
    one.id = 1;
    UI::SetMenuBar({one});
    EXPECT_EQ(UMenuUtils::FindSafeMenuID(), 2);
}

// Obeys every command it is given and reports every command it is asked about as enabled, keeping
// both in order so tests can see which object was reached.
class CRecordingTarget : public CCommander {
public:
    std::vector<CommandT> obeyed;
    std::vector<CommandT> asked;
    bool ObeyCommand(CommandT command, void*) override {
        obeyed.push_back(command);
        return true;
    }
    void FindCommandStatus(CommandT command, bool& enabled, bool&, UInt16&, unsigned char*) override {
        asked.push_back(command);
        enabled = true;
    }
};

TEST(CustomSubMenuUtil, TurnsTheItemsOfACommandIntoASubmenuWhoseChoicesGoToTheTarget) {
    QX_NEED_DISPLAY();
    SBarWindow shown("Custom Submenu Test");
    CNib nib(&kFixtures, "Menus");
    ASSERT_TRUE(nib.CreateAndSetMenuBar("MainMenu"));
    UI::SetMenuCommandHandler(
        [](short menu, int item, long command) { UCustomSubMenuUtil::ClickMenuBar(menu, item, command); });

    CRecordingTarget current, submenuTarget;
    // Makes current the target, which receives the first command below.
    current.RestoreTarget();
    // The entry with command 0 is not taken, leaving two submenu items.
    const UCustomSubMenuUtil::tagSSubMenuItemDes items[] = {
        {4001, 0, "Pattern as SMF"}, {4002, 0, "Kit as \x83\x65\x83\x4C\x83\x58\x83\x67"}, {0, 0, "not copied"}};
    auto util = std::make_unique<UCustomSubMenuUtil>();
    // Construction registers the instance in the static sObjects; destruction removes it again.
    EXPECT_EQ(UCustomSubMenuUtil::sObjects.back(), util.get());
    util->Initialize(items, 128, 1002, &submenuTarget);
    EXPECT_TRUE(UCustomSubMenuUtil::sIsCustom);
    ASSERT_EQ(util->Items().size(), 2u);
    EXPECT_EQ(util->Items()[0].itemNumber, 1);
    EXPECT_EQ(util->Items()[1].itemNumber, 2);
    // The two export items are one now, with the first one's text, opening the submenu.
    EXPECT_EQ(Texts(128), (std::vector<std::string>{"Open Song…", "Export Pattern", "Quit"}));
    // The new submenu's id is positive and differs from every id the bar already has: 128, 129 and
    // 140.
    const short submenu = util->SubMenuId();
    EXPECT_GT(submenu, 0);
    EXPECT_NE(submenu, 128);
    EXPECT_NE(submenu, 129);
    EXPECT_NE(submenu, 140);
    EXPECT_EQ(UI::FindMenuBarMenu(128)->items[1].submenu, submenu);
    EXPECT_EQ(Texts(submenu), (std::vector<std::string>{"Pattern as SMF", "Kit as テキスト"}));
    EXPECT_TRUE(util->IsExistSubMenu());

    // Looking again keeps the items' numbers, so that their choices are still recognised.
    EXPECT_EQ(util->Items()[1].itemNumber, 2);
    // A second instance over the same item finds the submenu there and builds nothing.
    UCustomSubMenuUtil again;
    // The second instance finds the submenu already hanging from the item and reuses its id
    // without building anything.
    again.Initialize(items, 128, 1002, nullptr);
    EXPECT_EQ(again.SubMenuId(), submenu);
    EXPECT_EQ(again.Items()[0].itemNumber, 1);
    EXPECT_EQ(Texts(128).size(), 3u);
    EXPECT_EQ(Texts(submenu).size(), 2u);

    // A submenu item's command goes to the current target; then the submenu's target is current.
    ASSERT_TRUE(UI::ChooseMenuItem(*shown.window, "Kit as テキスト"));
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return !current.obeyed.empty(); }));
    EXPECT_EQ(current.obeyed, std::vector<CommandT>{4002});
    EXPECT_TRUE(submenuTarget.IsTarget());
    // Any other item's command goes to the current target too, with no switch.
    ASSERT_TRUE(UI::ChooseMenuItem(*shown.window, "Quit"));
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return !submenuTarget.obeyed.empty(); }));
    EXPECT_EQ(submenuTarget.obeyed, std::vector<CommandT>{1003});
    // Returns false for a choice that is not in the submenu.
    EXPECT_FALSE(UCustomSubMenuUtil::ClickMenuBar(128, 3, 1003));

    // Command status: one command, then every item when there is no target to ask.
    util->FindCommandStatus(4001, false);
    EXPECT_FALSE(UI::IsMenuItemShownEnabled(*shown.window, "Pattern as SMF"));
    EXPECT_TRUE(UI::IsMenuItemShownEnabled(*shown.window, "Kit as テキスト"));
    // Asks the target about each submenu command in item order.
    util->UpdateMenus();
    EXPECT_EQ(submenuTarget.asked, (std::vector<CommandT>{4001, 4002}));
    again.UpdateMenus();  // no target: the submenu's items are disabled
    EXPECT_FALSE(UI::IsMenuItemShownEnabled(*shown.window, "Kit as テキスト"));
    if (WidgetTest::HaveXdotool()) WidgetTest::Screenshot("Custom Submenu Test", "custom-submenu");

    // A menu without the command: no text for a parent item, nothing built; no menu: refused.
    UCustomSubMenuUtil none;
    // Menu 129 has no item with command 9999, so SubMenuId stays 0 and the menu keeps its two
    // items.
    none.Initialize(items, 129, 9999, nullptr);
    EXPECT_EQ(none.SubMenuId(), 0);
    EXPECT_EQ(Texts(129).size(), 2u);
    UCustomSubMenuUtil missing;
    try {
        // A menu id the bar lacks throws the same kNilPointer error as a missing bar.
        missing.Initialize(items, 99, 1002, nullptr);
        ADD_FAILURE() << "no such menu: no exception";
    } catch (const CMenuError& error) {
        EXPECT_EQ(error.Code(), UMenuUtils::kNilPointer);
    }
    UCustomSubMenuUtil* gone = util.get();
    util.reset();
    EXPECT_EQ(std::count(UCustomSubMenuUtil::sObjects.begin(), UCustomSubMenuUtil::sObjects.end(), gone), 0);
    // Clears the target, which would otherwise point to a CRecordingTarget on this stack.
    CCommander::ForceTargetSwitch(nullptr);
}

}  // namespace
