/*
 * Tests the in-place popup, which edits a choice from a menu. Arrow keys step through the items, a
 * click runs the menu without ending the edit, Return confirms and Escape cancels. The owner hears
 * each ending once, through Invoke. A fixture builds a window, an owner view, the popup and a
 * four-item menu. One test drives a live window with xdotool.
 */
#include "GE/LibLinux/HIToolbox/InplacePopup.h"
#include "Platform/Draw/Image.h"
#include "Platform/Ui/WidgetClass.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

namespace UI = Platform::Ui;

// Accepts only 'ipcs', whose data is a bool: true when Escape ended the choice and false after
// Return.
class CChoiceOwner : public CView {
public:
    bool Invoke(UInt32 action, CView*, void* data) override {
        if (action != FourCC("ipcs")) return false;
        closes.push_back(*static_cast<bool*>(data));
        return true;
    }
    std::vector<bool> closes;
};

struct SPopupFixture {
    const std::string title;
    UI::WidgetRef window;
    CChoiceOwner owner;
    std::unique_ptr<CInplacePopup> popup;
    CMenu menu{140};

    // The title is kept so xdotool can find this window by name.
    explicit SPopupFixture(const std::string& name = "Popup Test") : title(name), window(UI::CreateWindow(name, 300, 120)) {
        static bool registered = [] {
            CInplacePopup probe;
            CEventList events;
            return probe.RegisterSubclass(&CInplacePopup::Make, events);
        }();
        EXPECT_TRUE(registered);
        owner.Init(UI::CreateView(), false);
        owner.AddToSuperView(UI::ContentOf(window));
        owner.SetFrameRect(CGRectMake(0, 0, 300, 120));
        popup = std::make_unique<CInplacePopup>();
        EXPECT_TRUE(popup->Init(&owner));
        for (const char* item : {"Sine", "Square", "Saw", "\x83\x6D\x83\x43\x83\x59 with a long name"}) menu.AppendItem(item);
    }
    // The menu hook is cleared and the popup destroyed before its window. Pending events are then
    // processed so the teardown finishes before the next test.
    ~SPopupFixture() {
        UI::SetPopupMenuForTesting(nullptr);
        popup.reset();
        UI::DestroyWindow(window);
        UI::WidgetRelease(window);
        UI::ProcessPending();
    }
    OSStatus Key(char c) {
        CCarbonEvent raw(kEventClassKeyboard, kEventRawKeyDown);
        raw.SetValue(kParamCharCode, typeChar, c);
        CCarbonEvent text(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
        EventRef rawRef = raw.Get();
        text.SetValue(kParamKeyboardEvent, typeEventRef, rawRef);
        return text.SendTo(popup->GetEventTarget(), 0);
    }
};

TEST(InplacePopup, ArrowsStepWithinTheMenu) {
    QX_NEED_DISPLAY();
    SPopupFixture f;
    ASSERT_TRUE(f.popup->StartEdit(CGRectMake(10, 10, 120, 20), &f.menu, 1));
    // 28 and 30 step back and 31 steps forward. At the first item, stepping back stays at 1, and
    // five steps forward stop at the last item, 4.
    EXPECT_EQ(f.Key(28), noErr);  // left at the first item
    EXPECT_EQ(f.Key(30), noErr);  // up
    EXPECT_EQ(f.popup->GetValue(), 1);
    for (int i = 0; i < 5; ++i) f.Key(31);
    EXPECT_EQ(f.popup->GetValue(), 4);
    f.Key(28);
    EXPECT_EQ(f.popup->GetValue(), 3);
    EXPECT_EQ(f.Key('a'), eventNotHandledErr);
    EXPECT_TRUE(f.owner.closes.empty());
    // Escape ends the choice with true but keeps the current value of 3, and the StopEdit after it
    // tells the owner nothing more.
    EXPECT_EQ(f.Key(27), noErr);
    f.popup->StopEdit(false);
    EXPECT_EQ(f.owner.closes, std::vector<bool>{true});
    EXPECT_EQ(f.popup->GetValue(), 3);
}

TEST(InplacePopup, TheMenuChoosesWithoutEndingTheChoice) {
    QX_NEED_DISPLAY();
    SPopupFixture f;
    ASSERT_TRUE(f.popup->StartEdit(CGRectMake(10, 10, 120, 20), &f.menu, 2));
    int shownWith = 0;
    // Stands in for the real menu: it gets the item texts and the current item, and returns the
    // chosen item.
    UI::SetPopupMenuForTesting([&](const std::vector<std::string>& items, int current) {
        EXPECT_EQ(items.size(), 4u);
        shownWith = current;
        return 0;  // released outside the menu
    });
    CCarbonEvent click(kEventClassControl, kEventControlClick);
    EXPECT_EQ(click.SendTo(f.popup->GetEventTarget(), 0), noErr);
    EXPECT_EQ(shownWith, 2);
    EXPECT_EQ(f.popup->GetValue(), 2);
    // Returning 3 picks item 3, while the popup keeps editing and the owner hears nothing.
    UI::SetPopupMenuForTesting([](const std::vector<std::string>&, int) { return 3; });
    click.SendTo(f.popup->GetEventTarget(), 0);
    EXPECT_EQ(f.popup->GetValue(), 3);
    EXPECT_TRUE(f.popup->IsEditing());
    EXPECT_TRUE(f.owner.closes.empty());
    f.Key(13);
    EXPECT_EQ(f.owner.closes, std::vector<bool>{false});

    // Without a menu it does not start and keeps none.
    EXPECT_FALSE(f.popup->StartEdit(CGRectMake(10, 10, 120, 20), nullptr, 1));
    // With no menu kept, a draw is still handled and draws nothing from a stale menu.
    CCarbonEvent draw(kEventClassControl, kEventControlDraw);
    EXPECT_EQ(draw.SendTo(f.popup->GetEventTarget(), 0), noErr);
}

TEST(InplacePopup, DrawsItsItemCutWithAnEllipsis) {
    QX_NEED_DISPLAY();
    SPopupFixture f;
    ASSERT_TRUE(f.popup->StartEdit(CGRectMake(10, 10, 90, 20), &f.menu, 4));
    Draw::CImage shot;
    ASSERT_TRUE(UI::RenderToImage(f.popup->GetViewRef(), shot));
    // Dark pixels of text reach to just before the arrow, and the frame is black.
    EXPECT_EQ(shot.PixelArgb(0, 10) & 0xFFFFFF, 0u);
    int darkNearEnd = 0;
    // Counts pixels in columns 60 to 70 whose low (blue) byte is under 0x80. This shows the cut
    // text still reaches close to the arrow.
    for (int y = 3; y < 17; ++y)
        for (int x = 60; x < 71; ++x) darkNearEnd += (shot.PixelArgb(x, y) & 0xFF) < 0x80;
    EXPECT_GT(darkNearEnd, 0);
}

TEST(InplacePopup, OnTheServerArrowsStepAndItsMenuOpensWithoutEnding) {
    QX_NEED_DISPLAY();
    QX_NEED_TOOLS("xdotool");
    SPopupFixture f("Popup Window Test");
    UI::ShowWindow(f.window);
    auto run = [&](const std::string& actions) {
        // Runs xdotool in the background, so the event loop keeps running while xdotool waits for
        // the window. Its %1 refers to the first window the search finds.
        std::system(("xdotool search --sync --onlyvisible --name '" + f.title + "' " + actions + " >/dev/null 2>&1 &").c_str());
    };
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return UI::IsVisible(f.owner.GetViewRef()); }));
    run("windowfocus --sync %1");
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return UI::WindowIsActive(f.window); }));
    ASSERT_TRUE(f.popup->StartEdit(CGRectMake(10, 10, 120, 20), &f.menu, 1));
    // The popup may not be mapped yet, so the test syncs with the server before each check.
    ASSERT_TRUE(WidgetTest::WaitFor([&] {
        UI::SyncWithServer();
        return UI::IsOnScreen(f.popup->GetViewRef());
    }));
    UI::SyncWithServer();
    run("key Down");
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return f.popup->GetValue() == 2; }));
    // The menu runs its own loop inside the click; a timeout sees it open from within, and only
    // then sends the Escape, which must close the menu alone.
    bool sawMenu = false;
    int openTicks = 0;
    // Fires repeatedly and returns true to stay installed. It sends Escape only after seeing the
    // menu open, so the key goes to the menu and not to the popup.
    const UI::SourceId watch = UI::AddTimeout(20, [&] {
        if (!sawMenu && UI::IsPopupMenuOpen()) {
            sawMenu = true;
            run("key Escape");
        }
        // A menu the key never reached is closed after a generous while, so nothing hangs.
        openTicks = UI::IsPopupMenuOpen() ? openTicks + 1 : 0;
        if (openTicks > 750) {
            ADD_FAILURE() << "the menu did not close on Escape";
            UI::ClosePopupMenu();
        }
        return true;
    });
    // Point 40,20 lies inside the popup's area, which runs from 10 to 130 across and 10 to 30
    // down.
    run("mousemove --window %1 40 20 click 1");
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return sawMenu && !UI::IsPopupMenuOpen(); }));
    // Runs the loop for the helper's span on a condition that never holds, so any late effect of
    // the Escape lands before the checks.
    WidgetTest::WaitFor([] { return false; }, 2);
    UI::RemoveSource(watch);
    EXPECT_TRUE(f.popup->IsEditing());
    EXPECT_TRUE(f.owner.closes.empty());
    // This Escape reaches the popup itself and ends the choice with true, keeping item 2.
    run("key Escape");
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return !f.owner.closes.empty(); }));
    EXPECT_EQ(f.owner.closes, std::vector<bool>{true});
    EXPECT_EQ(f.popup->GetValue(), 2);
}

}  // namespace
