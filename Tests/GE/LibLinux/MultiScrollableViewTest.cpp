/*
 * Covers two kinds of views. First, CMultiScrollableView links: a master passes its scroll origin
 * to linked followers, and each follower maps it per axis by its link mode. Second, CDataBrowser
 * over a stock list widget. CPlane is a registered custom view with a settable image size, a line
 * size of 10 by 10 and a count of Refresh calls. It sends scrollable events to its own event
 * target, so scrolling and info requests take the same path as toolkit events. The data-browser
 * tests find the list by its id, then add and remove items in containers, add columns, query by
 * state and container, and measure part bounds once the window is shown.
 */
#include "GE/LibLinux/HIToolbox/DataBrowser.h"
#include "GE/LibLinux/HIToolbox/MultiScrollableView.h"
#include "GE/LibLinux/HIToolbox/ScrollView.h"
#include "Platform/Ui/WidgetList.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace UI = Platform::Ui;

class CPlane : public CMultiScrollableView {
public:
    CFString ClassId() const override { return "com.velt.test.Plane"; }
    CGSize CalcImageSize() const override { return image; }
    CGSize CalcScrollableLineSize() const override { return {10, 10}; }
    bool Refresh(const CGRect* rect) override {
        ++refreshes;
        return CMultiScrollableView::Refresh(rect);
    }
    // Factory handed to RegisterSubclass.
    static CCustomView* Make() { return new CPlane; }

    // A plane of `image` shown through a view of `view`.
    static std::unique_ptr<CPlane> Create(CGSize image, CGSize view) {
        // Registered once per process; every later call only checks the stored result.
        static bool registered = [] {
            CPlane probe;
            CEventList events;
            return probe.RegisterSubclass(&CPlane::Make, events);
        }();
        EXPECT_TRUE(registered);
        auto plane = std::make_unique<CPlane>();
        plane->image = image;
        // Created with no parent; the frame set next gives the view size that scrolling ranges are
        // measured against.
        EXPECT_TRUE(plane->Init(nullptr));
        plane->SetFrameRect(CGRect{{0, 0}, view});
        return plane;
    }
    // Returns the send status, so tests can assert noErr.
    OSStatus ScrollTo(CGPoint p) {
        CCarbonEvent e(kEventClassScrollable, kEventScrollableScrollTo);
        e.SetValue(kParamOrigin, typeHIPoint, p);
        return e.SendTo(GetEventTarget(), 0);
    }
    // Gets back the origin the view reports, after any pinning it applies for the current image
    // size.
    CGPoint AskInfo() {
        CCarbonEvent e(kEventClassScrollable, kEventScrollableGetInfo);
        EXPECT_EQ(e.SendTo(GetEventTarget(), 0), noErr);
        CGPoint origin;
        EXPECT_EQ(e.GetValue(kParamOrigin, typeHIPoint, origin), noErr);
        return origin;
    }

    // Read afresh by CalcImageSize each time, so a test can change the content size without
    // telling the view.
    CGSize image;
    int refreshes = 0;
};

TEST(MultiScrollableView, FollowersTakeTheMastersOriginByTheirModes) {
    QX_NEED_DISPLAY();
    // The master's scroll range is 1000 minus 100, that is 900 on each axis.
    auto master = CPlane::Create({1000, 1000}, {100, 100});
    auto same = CPlane::Create({500, 500}, {100, 100});
    auto proportional = CPlane::Create({550, 190}, {100, 100});
    master->LinkScrollableView(same.get());
    master->LinkScrollableView(proportional.get());
    same->SetHorzScrollableLinkMode(kLinkSameOrigin);
    same->SetVertScrollableLinkMode(kLinkSameOrigin);
    proportional->SetHorzScrollableLinkMode(kLinkProportional);
    proportional->SetVertScrollableLinkMode(kLinkProportional);

    ASSERT_EQ(master->ScrollTo({300, 450}), noErr);
    EXPECT_EQ(same->GetOrigin(), (CGPoint{300, 450}));
    // The proportional follower's ranges are 450 and 90, so 300/900 × 450 gives 150 and 450/900 ×
    // 90 gives 45.
    EXPECT_EQ(proportional->GetOrigin(), (CGPoint{150, 45}));
    ASSERT_EQ(master->ScrollTo({900, 900}), noErr);  // the end of the master's range
    EXPECT_EQ(proportional->GetOrigin(), (CGPoint{450, 90}));

    // Scrolling to where it is changes nothing and redraws nothing.
    const int before = master->refreshes;
    const int followerBefore = same->refreshes;
    EXPECT_EQ(master->ScrollTo({900, 900}), noErr);
    EXPECT_EQ(master->refreshes, before);
    EXPECT_EQ(same->refreshes, followerBefore);
}

TEST(MultiScrollableView, AMasterWithNothingToScrollPutsProportionalFollowersAtZero) {
    QX_NEED_DISPLAY();
    // Master ranges are 0 across (100 − 100) and −20 down (80 − 100). The follower is put at 0 on
    // both axes whatever origin is asked.
    auto master = CPlane::Create({100, 80}, {100, 100});  // fits its view: range 0 and below
    auto follower = CPlane::Create({400, 400}, {100, 100});
    master->LinkScrollableView(follower.get());
    follower->SetHorzScrollableLinkMode(kLinkProportional);
    follower->SetVertScrollableLinkMode(kLinkProportional);
    ASSERT_EQ(master->ScrollTo({30, 40}), noErr);
    EXPECT_EQ(follower->GetOrigin(), (CGPoint{0, 0}));
    // A follower whose own image fits its view stays at 0 as well.
    auto big = CPlane::Create({2000, 2000}, {100, 100});
    auto small = CPlane::Create({50, 50}, {100, 100});
    big->LinkScrollableView(small.get());
    small->SetVertScrollableLinkMode(kLinkProportional);
    big->ScrollTo({0, 1900});
    EXPECT_EQ(small->GetOrigin().y, 0);
}

TEST(MultiScrollableView, LinksMoveAndDieCleanly) {
    QX_NEED_DISPLAY();
    auto first = CPlane::Create({1000, 1000}, {100, 100});
    auto second = CPlane::Create({1000, 1000}, {100, 100});
    auto follower = CPlane::Create({1000, 1000}, {100, 100});
    first->LinkScrollableView(follower.get());
    // Linking to a second master takes the follower from the first one's followers.
    second->LinkScrollableView(follower.get());
    EXPECT_TRUE(first->GetFollowers().empty());
    EXPECT_EQ(follower->GetMaster(), second.get());

    // Both modes 0: the master's news is declined.
    CCarbonEvent info = second->MakeScrollableInfo(kEventMultiScrollableInfoChanged);
    EXPECT_EQ(follower->HandleEvent(nullptr, info), eventNotHandledErr);

    follower->SetVertScrollableLinkMode(kLinkSameOrigin);
    // Destroying a follower unlinks it from its master, and the master still scrolls without it.
    follower.reset();
    EXPECT_TRUE(second->GetFollowers().empty());
    EXPECT_EQ(second->ScrollTo({0, 10}), noErr);

    auto lone = CPlane::Create({1000, 1000}, {100, 100});
    second->LinkScrollableView(lone.get());
    // Destroying a master clears the master of its followers.
    second.reset();
    EXPECT_EQ(lone->GetMaster(), nullptr);
}

TEST(MultiScrollableView, InformationKeepsTheVerticalOriginWithinTheImage) {
    QX_NEED_DISPLAY();
    auto plane = CPlane::Create({100, 1000}, {100, 100});
    plane->ScrollTo({0, 850});
    // The image is now 900, so the largest origin is 900 − 100 = 800, and 850 is reported as 800.
    plane->image.height = 900;  // the content shrinks: the bottom meets the image's bottom
    EXPECT_EQ(plane->AskInfo().y, 800);
    // The image is shorter than the 100-pixel view, so no scrolling is possible and the origin
    // goes back to 0.
    plane->image.height = 60;  // shorter than the view: back to the top
    EXPECT_EQ(plane->AskInfo().y, 0);
}

TEST(DataBrowser, ItemsAndItemData) {
    QX_NEED_DISPLAY();
    WidgetTest::SWindow window;
    UI::WidgetRef list = UI::CreateStock(UI::EWidgetKind::List);
    UI::AddChild(window.Content(), list);
    UI::SetId(list, FourCC("QXTR"), 9);
    // The window's content now holds the list; Init finds it again by its id, QXTR and 9.
    UI::WidgetRelease(list);
    CDataBrowser browser;
    ASSERT_TRUE(browser.Init(window.window, ControlID{FourCC("QXTR"), 9}));
    const DataBrowserItemID ids[] = {4, 5, 6};
    // Added at the top level (no container).
    ASSERT_TRUE(browser.AddItems(3, ids, kDataBrowserNoItem, 0));
    EXPECT_EQ(browser.GetItemCount(kDataBrowserItemAnyState, kDataBrowserNoItem, false), 3u);
    browser.RemoveItems(1, &ids[1], kDataBrowserNoItem, 0);
    std::vector<DataBrowserItemID> items;
    browser.GetItems(items, kDataBrowserItemAnyState, kDataBrowserNoItem, false);
    EXPECT_EQ(items, (std::vector<DataBrowserItemID>{4, 6}));
    EXPECT_TRUE(browser.RemoveAllItems());
    EXPECT_EQ(browser.GetItemCount(kDataBrowserItemAnyState, kDataBrowserNoItem, false), 0u);

    SDataBrowserItemData record;
    CDataBrowser::CItemData data(&record);
    ASSERT_TRUE(data.SetText("\x82\xA0\x82\xA2"));  // two kana, Shift_JIS
    // A buffer size of 0 fails and leaves the buffer untouched.
    char buffer[8] = "keep";
    EXPECT_FALSE(data.GetText(buffer, 0));
    EXPECT_STREQ(buffer, "keep");
    std::string sjis;
    ASSERT_TRUE(data.GetText(sjis));
    EXPECT_EQ(sjis, "\x82\xA0\x82\xA2");
    // With no record, SetValue fails and GetValue returns 0.
    CDataBrowser::CItemData none(nullptr);
    EXPECT_FALSE(none.SetValue(3));
    EXPECT_EQ(none.GetValue(), 0);
}

TEST(DataBrowser, ColumnsContainersAndStates) {
    QX_NEED_DISPLAY();
    WidgetTest::SWindow window(360, 240);
    UI::WidgetRef list = UI::CreateStock(UI::EWidgetKind::List);
    UI::AddChild(window.Content(), list);
    UI::SetFrame(list, UI::SFrame{0, 0, 360, 240});
    UI::SetId(list, FourCC("QXTR"), 9);
    UI::WidgetRelease(list);
    CDataBrowser browser;
    ASSERT_TRUE(browser.Init(window.window, ControlID{FourCC("QXTR"), 9}));
    EXPECT_EQ(browser.GetColumnCount(), 0u);

    // Columns: the second added at the front, a repeated property refused.
    DataBrowserListViewColumnDesc name, length, again;
    name.propertyDesc.propertyID = FourCC("name");
    name.headerBtnDesc.titleString = "Pattern";
    name.headerBtnDesc.minimumWidth = 180;
    length.propertyDesc.propertyID = FourCC("leng");
    length.headerBtnDesc.titleString = "Bars";
    length.headerBtnDesc.minimumWidth = 60;
    again.propertyDesc.propertyID = FourCC("name");
    ASSERT_TRUE(browser.AddColumn(&length, kDataBrowserListViewAppendColumn));
    // Position 0 puts the name column in front of the length column added first.
    ASSERT_TRUE(browser.AddColumn(&name, 0));
    // A second column for an existing property is refused, whatever position is asked.
    EXPECT_FALSE(browser.AddColumn(&again, 5));
    EXPECT_EQ(browser.GetColumnCount(), 2u);
    // The name column shows "Pattern N" for item N; the other column shows item % 8 + 1, so item
    // 12 shows 5.
    UI::SetListCellText(browser.GetViewRef(), [](std::uint32_t item, std::uint32_t property) {
        return property == FourCC("name") ? "Pattern " + std::to_string(item) : std::to_string(item % 8 + 1);
    });

    // Two top-level items, the first holding two, one of which holds one more.
    const DataBrowserItemID top[] = {1, 2}, inFirst[] = {11, 12}, inEleven[] = {111};
    ASSERT_TRUE(browser.AddItems(2, top, kDataBrowserNoItem, 0));
    ASSERT_TRUE(browser.AddItems(2, inFirst, 1, FourCC("name")));
    ASSERT_TRUE(browser.AddItems(1, inEleven, 11, 0));
    const DataBrowserItemID stranger[] = {7};
    // Adding to a container that is not in the list fails.
    EXPECT_FALSE(browser.AddItems(1, stranger, 99, 0)) << "no such container";
    EXPECT_FALSE(browser.AddItems(1, inEleven, 2, 0)) << "already in the list";

    struct Case {
        const char* what;
        DataBrowserItemState state;
        DataBrowserItemID container;
        bool recurse;
        std::vector<DataBrowserItemID> expected;
    };
    // Container 1 is opened and items 12 and 2 selected for the state cases below. Container 11
    // stays closed.
    UI::SetListContainerOpen(browser.GetViewRef(), 1, true);
    UI::SetListItemSelected(browser.GetViewRef(), 12, true);
    UI::SetListItemSelected(browser.GetViewRef(), 2, true);
    const Case cases[] = {
        {"top level", kDataBrowserItemAnyState, kDataBrowserNoItem, false, {1, 2}},
        {"everything", kDataBrowserItemNoState, kDataBrowserNoItem, true, {1, 11, 111, 12, 2}},
        {"one container", kDataBrowserItemAnyState, 1, false, {11, 12}},
        {"one container, deep", kDataBrowserItemAnyState, 1, true, {11, 111, 12}},
        {"selected anywhere", kDataBrowserItemIsSelected, kDataBrowserNoItem, true, {12, 2}},
        {"selected at the top", kDataBrowserItemIsSelected, kDataBrowserNoItem, false, {2}},
        {"open containers", kDataBrowserContainerIsOpen, kDataBrowserNoItem, true, {1}},
    };
    for (const Case& c : cases) {
        std::vector<DataBrowserItemID> items;
        EXPECT_TRUE(browser.GetItems(items, c.state, c.container, c.recurse)) << c.what;
        EXPECT_EQ(items, c.expected) << c.what;
        EXPECT_EQ(browser.GetItemCount(c.state, c.container, c.recurse), c.expected.size()) << c.what;
    }
    std::vector<DataBrowserItemID> none;
    // An unknown container makes GetItems fail.
    EXPECT_FALSE(browser.GetItems(none, kDataBrowserItemAnyState, 99, false));

    UI::ShowWindow(window.window);
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return UI::IsOnScreen(browser.GetViewRef()); }));
    Rect first, firstLength, eleven, content;
    // Bounds exist only once the rows are laid out on screen, so the first one is polled.
    ASSERT_TRUE(WidgetTest::WaitFor([&] {
        return browser.GetItemPartBounds(1, FourCC("name"), kDataBrowserPropertyEnclosingPart, first);
    }));
    ASSERT_TRUE(browser.GetItemPartBounds(1, FourCC("leng"), kDataBrowserPropertyEnclosingPart, firstLength));
    ASSERT_TRUE(browser.GetItemPartBounds(11, FourCC("name"), kDataBrowserPropertyEnclosingPart, eleven));
    ASSERT_TRUE(browser.GetItemPartBounds(11, FourCC("name"), kDataBrowserPropertyContentPart, content));
    EXPECT_GE(first.right - first.left, 180) << "the name column comes first, at its minimum width";
    EXPECT_EQ(firstLength.left, first.right);
    EXPECT_EQ(eleven.top, first.bottom) << "the open container's first item is the next row";
    EXPECT_GT(content.left, eleven.left) << "the content of a held item is indented";
    Rect unused;
    // Item 111 has no row while its container 11 is closed.
    EXPECT_FALSE(browser.GetItemPartBounds(111, FourCC("name"), kDataBrowserPropertyEnclosingPart, unused))
        << "inside a closed container";
    // Fails for a property that has no column, and for an item that is not in the list.
    EXPECT_FALSE(browser.GetItemPartBounds(1, FourCC("none"), kDataBrowserPropertyEnclosingPart, unused));
    EXPECT_FALSE(browser.GetItemPartBounds(5, FourCC("name"), kDataBrowserPropertyEnclosingPart, unused));
    const DataBrowserItemID update[] = {1, 12};
    EXPECT_TRUE(browser.UpdateItems(2, update, kDataBrowserNoItem, FourCC("name"), 0));
    WidgetTest::WaitFor([] { return false; }, 1);
    if (WidgetTest::HaveXdotool()) WidgetTest::Screenshot("test", "data-browser");

    // Removing a column and the items of one container.
    EXPECT_TRUE(browser.RemoveColumn(FourCC("leng")));
    // A column that is already removed cannot be removed again.
    EXPECT_FALSE(browser.RemoveColumn(FourCC("leng")));
    EXPECT_EQ(browser.GetColumnCount(), 1u);
    const DataBrowserItemID twelve[] = {12};
    // RemoveItems looks only in the container it is given, and 12 is inside container 1.
    EXPECT_FALSE(browser.RemoveItems(1, twelve, kDataBrowserNoItem, 0)) << "12 is not at the top level";
    EXPECT_TRUE(browser.RemoveItems(1, twelve, 1, 0));
    // A count of 0 with no ids removes every item of container 11, here only 111.
    EXPECT_TRUE(browser.RemoveItems(0, nullptr, 11, 0));
    std::vector<DataBrowserItemID> left;
    browser.GetItems(left, kDataBrowserItemAnyState, kDataBrowserNoItem, true);
    EXPECT_EQ(left, (std::vector<DataBrowserItemID>{1, 11, 2}));
    EXPECT_TRUE(browser.RemoveAllItems());
    EXPECT_EQ(browser.GetItemCount(kDataBrowserItemAnyState, kDataBrowserNoItem, true), 0u);
}

}  // namespace
