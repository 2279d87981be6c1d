#include "GE/LibLinux/HIToolbox/DataBrowser.h"
#include "GE/LibLinux/HIToolbox/MultiScrollableView.h"
#include "GE/LibLinux/HIToolbox/ScrollView.h"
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
    static CCustomView* Make() { return new CPlane; }

    // A plane of `image` shown through a view of `view`.
    static std::unique_ptr<CPlane> Create(CGSize image, CGSize view) {
        static bool registered = [] {
            CPlane probe;
            CEventList events;
            return probe.RegisterSubclass(&CPlane::Make, events);
        }();
        EXPECT_TRUE(registered);
        auto plane = std::make_unique<CPlane>();
        plane->image = image;
        EXPECT_TRUE(plane->Init(nullptr));
        plane->SetFrameRect(CGRect{{0, 0}, view});
        return plane;
    }
    OSStatus ScrollTo(CGPoint p) {
        CCarbonEvent e(kEventClassScrollable, kEventScrollableScrollTo);
        e.SetValue(kParamOrigin, typeHIPoint, p);
        return e.SendTo(GetEventTarget(), 0);
    }
    CGPoint AskInfo() {
        CCarbonEvent e(kEventClassScrollable, kEventScrollableGetInfo);
        EXPECT_EQ(e.SendTo(GetEventTarget(), 0), noErr);
        CGPoint origin;
        EXPECT_EQ(e.GetValue(kParamOrigin, typeHIPoint, origin), noErr);
        return origin;
    }

    CGSize image;
    int refreshes = 0;
};

TEST(MultiScrollableView, FollowersTakeTheMastersOriginByTheirModes) {
    QX_NEED_DISPLAY();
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
    second->LinkScrollableView(follower.get());
    EXPECT_TRUE(first->GetFollowers().empty());
    EXPECT_EQ(follower->GetMaster(), second.get());

    // Both modes 0: the master's news is declined.
    CCarbonEvent info = second->MakeScrollableInfo(kEventMultiScrollableInfoChanged);
    EXPECT_EQ(follower->HandleEvent(nullptr, info), eventNotHandledErr);

    follower->SetVertScrollableLinkMode(kLinkSameOrigin);
    follower.reset();
    EXPECT_TRUE(second->GetFollowers().empty());
    EXPECT_EQ(second->ScrollTo({0, 10}), noErr);

    auto lone = CPlane::Create({1000, 1000}, {100, 100});
    second->LinkScrollableView(lone.get());
    second.reset();
    EXPECT_EQ(lone->GetMaster(), nullptr);
}

TEST(MultiScrollableView, InformationKeepsTheVerticalOriginWithinTheImage) {
    QX_NEED_DISPLAY();
    auto plane = CPlane::Create({100, 1000}, {100, 100});
    plane->ScrollTo({0, 850});
    plane->image.height = 900;  // the content shrinks: the bottom meets the image's bottom
    EXPECT_EQ(plane->AskInfo().y, 800);
    plane->image.height = 60;  // shorter than the view: back to the top
    EXPECT_EQ(plane->AskInfo().y, 0);
}

TEST(DataBrowser, ItemsAndItemData) {
    QX_NEED_DISPLAY();
    WidgetTest::SWindow window;
    UI::WidgetRef list = UI::CreateStock(UI::EWidgetKind::List);
    UI::AddChild(window.Content(), list);
    UI::SetId(list, FourCC("QXTR"), 9);
    UI::WidgetRelease(list);
    CDataBrowser browser;
    ASSERT_TRUE(browser.Init(window.window, ControlID{FourCC("QXTR"), 9}));
    const DataBrowserItemID ids[] = {4, 5, 6};
    ASSERT_TRUE(browser.AddItems(3, ids));
    EXPECT_EQ(browser.GetItemCount(), 3u);
    browser.RemoveItems(1, &ids[1]);
    std::vector<DataBrowserItemID> items;
    browser.GetItems(items);
    EXPECT_EQ(items, (std::vector<DataBrowserItemID>{4, 6}));
    EXPECT_TRUE(browser.RemoveAllItems());
    EXPECT_EQ(browser.GetItemCount(), 0u);

    SDataBrowserItemData record;
    CDataBrowser::CItemData data(&record);
    ASSERT_TRUE(data.SetText("\x82\xA0\x82\xA2"));  // two kana, Shift_JIS
    char buffer[8] = "keep";
    EXPECT_FALSE(data.GetText(buffer, 0));
    EXPECT_STREQ(buffer, "keep");
    std::string sjis;
    ASSERT_TRUE(data.GetText(sjis));
    EXPECT_EQ(sjis, "\x82\xA0\x82\xA2");
    CDataBrowser::CItemData none(nullptr);
    EXPECT_FALSE(none.SetValue(3));
    EXPECT_EQ(none.GetValue(), 0);
}

}  // namespace
