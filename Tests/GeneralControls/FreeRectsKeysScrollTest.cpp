// The free-rectangles control's keys with their repeat, Delete, wheel and auto-scroll, bound
// scroll values, the activate value, item tips, in-place editing and script attributes.

#include "FreeRectsTestSupport.h"

#include "General/Com/Controls/ZoomControls.h"

#include <gtest/gtest.h>

using ACache = AFreeRectsControl::ACache;

namespace {

struct FreeRects : ::testing::Test {
    // By default, both axes' scroll values are bound so tests can read them back.
    void Build(const std::string& extra = VerticalRefs() + HorizontalRefs(), const std::string& others = "")
    {
        ASSERT_TRUE(p.Build(extra, others)) << p.f.mMonitor;
    }
    // Reads the integer value named fr.f.<name>, one of the bound scroll values.
    long Value(const char* name) const { return p.f.Integer(std::string("fr.f.") + name); }
    // Moves the sample's model item and rebuilds, keeping selection and current item.
    void Place(long index, const GT::CRectT<long>& rect)
    {
        // dynamic_cast with a reference throws if the item is not the sample's model item, so a
        // wrong index fails loudly. The two true arguments keep the selection and current item
        // across the rebuild.
        dynamic_cast<CSampleFreeRectsControl::CModelItem&>(*p.s->ModelItems()[static_cast<std::size_t>(index)]).mRect =
            rect;
        p.s->RestructCacheItems(true, true);
        p.s->UpdateCache();
    }
    CFreeRectsPanel p;
    CZulTipBar& tips() const { return *p.f.mTipBar; }
};

} // namespace

// Holding Right steps once at once. The first repeat comes 200 ms later, at 100 + 100. After that
// it repeats every 50 ms: nothing at +40, a step at +10 (250 ms) and another at +50 (300 ms).
TEST_F(FreeRects, ArrowsWalkAndRepeatUntilReleased)
{
    Build();
    p.Click(p.At(0));
    EXPECT_TRUE(p.Key(CZulKeyInfo::KeyRight));
    EXPECT_EQ(p.s->Current(), 1);
    p.f.Tick(100);
    EXPECT_EQ(p.s->Current(), 1); // the first repeat waits 200 ms
    p.f.Tick(100);
    EXPECT_EQ(p.s->Current(), 2);
    p.f.Tick(40);
    EXPECT_EQ(p.s->Current(), 2); // then every 50 ms
    p.f.Tick(10);
    EXPECT_EQ(p.s->Current(), 3);
    p.f.Tick(50);
    EXPECT_EQ(p.s->Current(), 4);
    EXPECT_EQ(p.s->Selected(), (std::vector<long>{4}));
    // The key-up is not consumed. No step follows in the next 500 ms.
    EXPECT_FALSE(p.Key(CZulKeyInfo::KeyRight, CZulKeyInfo::TypeUp));
    for (int i = 0; i < 5; ++i) {
        p.f.Tick(100);
    }
    EXPECT_EQ(p.s->Current(), 4);
}

TEST_F(FreeRects, LosingTheFocusStopsTheWalk)
{
    Build();
    p.Click(p.At(0));
    p.Key(CZulKeyInfo::KeyRight);
    EXPECT_EQ(p.s->Current(), 1);
    // The key-up never reaches this control, so only the focus loss can stop the repeat. Six
    // seconds of ticks then bring no step.
    p.s->Activate(false); // the key-up goes to whoever has the focus now
    p.s->Activate(true);
    for (int i = 0; i < 60; ++i) {
        p.f.Tick(100);
    }
    EXPECT_EQ(p.s->Current(), 1);
}

TEST_F(FreeRects, ShiftArrowExtendsAndHomeEndJump)
{
    Build();
    p.Click(p.At(0));
    // Modifier 1 is shift. One row down from item 0 is item 10, and both become selected.
    p.Key(CZulKeyInfo::KeyDown, CZulKeyInfo::TypeDown, 1);
    EXPECT_EQ(p.s->Current(), 10);
    EXPECT_EQ(p.s->Selected(), (std::vector<long>{0, 10}));
    p.Key(CZulKeyInfo::KeyDown, CZulKeyInfo::TypeUp, 1);

    p.Key(CZulKeyInfo::KeyEnd);
    EXPECT_EQ(p.s->Current(), 49);
    EXPECT_EQ(p.s->Selected(), (std::vector<long>{49}));
    // Scrolled to the far corner; the bound values carry it in whole units.
    EXPECT_EQ(p.VisibleLeft(), 290);
    EXPECT_EQ(p.VisibleTop(), 20);
    EXPECT_EQ(Value("hcl"), 58);
    EXPECT_EQ(Value("vcl"), 4);
    p.Key(CZulKeyInfo::KeyHome, CZulKeyInfo::TypeDown, 1);
    EXPECT_EQ(p.s->Current(), 0);
    // The bounding box of items 49 and 0 covers all 50 items.
    EXPECT_EQ(p.s->Selected().size(), 50u); // shift: everything between the two
    EXPECT_EQ(p.VisibleLeft(), 0);
    EXPECT_EQ(p.VisibleTop(), 0);
}

TEST_F(FreeRects, DeleteHandsOverTheSelectedIds)
{
    Build();
    p.Click(p.At(3));
    p.Click(p.At(1), 2);
    p.s->mHooks.clear();
    EXPECT_TRUE(p.Key(CZulKeyInfo::KeyDelete));
    // The hook receives the ids of every selected item, here from items 3 and 1. The key counts as
    // taken.
    EXPECT_EQ(p.s->mHooks, (std::vector<std::string>{"delete 1 3"}));

    p.Click(p.s->Cache()->ContentsToControl(GT::CPointT<long>(55, 25))); // empty space clears
    p.s->mHooks.clear();
    // With nothing selected, Delete is not taken and no hook runs.
    EXPECT_FALSE(p.Key(CZulKeyInfo::KeyDelete));
    EXPECT_TRUE(p.s->mHooks.empty());
}

// The values are in 5-pixel units: contents of 590 x 140 pixels against a 300 x 120 list area.
// Each upper current value is the lower one plus the visible size: 300 / 5 = 60 and 120 / 5 = 24.
TEST_F(FreeRects, ScrollRangesAreWrittenWhenOpened)
{
    Build();
    EXPECT_EQ(Value("vsl"), 0);
    EXPECT_EQ(Value("vsu"), 28);  // 140 pixels in units of 5
    EXPECT_EQ(Value("vcu"), 24);  // 120 visible
    EXPECT_EQ(Value("hsu"), 118); // 590 pixels
    EXPECT_EQ(Value("hcu"), 60);
}

TEST_F(FreeRects, WheelMovesTheViewAndTheBoundValues)
{
    Build();
    struct Case {
        GT::CPointT<long> mAt;
        double mDelta;
        int mAxis;
        bool mTaken;
        long mLeft;
        long mTop;
    };
    // One notch is 1000: -1000 moves 5 pixels down. -9000 would reach 45 but stops at the largest
    // top, 20. +3000 from 20 comes up 15 to 5. On axis 1, -2500 counts two whole notches, 10
    // pixels, and 999 is under a notch. An embankment takes only the axis that scrolls along it. A
    // point outside the control is refused.
    const Case cases[] = {
        {{100, 100}, -1000, 0, true, 0, 5},
        {{100, 100}, -9000, 0, true, 0, 20}, // clamped to the largest top
        {{100, 100}, 3000, 0, true, 0, 5},
        {{100, 100}, -2500, 1, true, 10, 5}, // two whole notches, in vertical units
        {{100, 100}, 999, 1, true, 10, 5},   // less than a notch moves nothing
        {{100, 15}, -1000, 0, false, 10, 5}, // the top embankment takes only the horizontal wheel
        {{100, 15}, -1000, 1, true, 15, 5},
        {{20, 100}, -1000, 0, true, 15, 10}, // the left embankment only the vertical one
        {{20, 100}, -1000, 1, false, 15, 10},
        {{380, 100}, -1000, 0, false, 15, 10}, // outside the control
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mAt.x << "," << c.mAt.y << " " << c.mDelta << " " << c.mAxis);
        EXPECT_EQ(p.f.Wheel(c.mAt.x, c.mAt.y, c.mDelta, c.mAxis), c.mTaken);
        EXPECT_EQ(p.VisibleLeft(), c.mLeft);
        EXPECT_EQ(p.VisibleTop(), c.mTop);
        // The lower values are the position / 5, and the upper ones add the visible 60 and 24
        // units.
        EXPECT_EQ(Value("hcl"), c.mLeft / 5);
        EXPECT_EQ(Value("hcu"), c.mLeft / 5 + 60);
        EXPECT_EQ(Value("vcl"), c.mTop / 5);
        EXPECT_EQ(Value("vcu"), c.mTop / 5 + 24);
    }
}

TEST_F(FreeRects, EachAxisBindsAlone)
{
    // The wheel moves the view on both axes whether or not the values are bound. Only bound values
    // are written, and an unbound value stays 0.
    struct Case {
        std::string mRefs;
        bool mVertical;
        bool mHorizontal;
    };
    const Case cases[] = {
        {HorizontalRefs(), false, true},
        {VerticalRefs(), true, false},
        // Three of the four vertical values bind none of them.
        {"<vCurrentRangeLowerValueRef>fr.f.vcl</vCurrentRangeLowerValueRef>"
         "<vCurrentRangeUpperValueRef>fr.f.vcu</vCurrentRangeUpperValueRef>"
         "<vScrollRangeLowerValueRef>fr.f.vsl</vScrollRangeLowerValueRef>",
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mRefs);
        CFreeRectsPanel panel;
        ASSERT_TRUE(panel.Build(c.mRefs)) << panel.f.mMonitor;
        EXPECT_TRUE(panel.f.Wheel(100, 100, -2000, 0));
        EXPECT_TRUE(panel.f.Wheel(100, 100, -2000, 1));
        EXPECT_EQ(panel.s->Cache()->GetVisibleTop(), 10);
        EXPECT_EQ(panel.s->Cache()->GetVisibleLeft(), 10);
        EXPECT_EQ(panel.f.Integer("fr.f.vcl"), c.mVertical ? 2 : 0);
        EXPECT_EQ(panel.f.Integer("fr.f.vsu"), c.mVertical ? 28 : 0);
        EXPECT_EQ(panel.f.Integer("fr.f.hcl"), c.mHorizontal ? 2 : 0);
        EXPECT_EQ(panel.f.Integer("fr.f.hsu"), c.mHorizontal ? 118 : 0);
        // A scroll bar writing the current position moves the view of a bound axis only.
        panel.f.Change("fr.f.vcl", 3);
        panel.f.Change("fr.f.hcl", 7);
        EXPECT_EQ(panel.s->Cache()->GetVisibleTop(), c.mVertical ? 15 : 10);
        EXPECT_EQ(panel.s->Cache()->GetVisibleLeft(), c.mHorizontal ? 35 : 10);
    }
}

TEST_F(FreeRects, ScrollBarMovesTheView)
{
    // The scroll bar shares the four vertical values, so anything the bar writes reaches the
    // control through them.
    Build(VerticalRefs() + HorizontalRefs(),
          "<control><type>scroll</type><name>bar</name><position>340,20</position><size>16,120</size>"
          "<currentRangeLowerValueRef>fr.f.vcl</currentRangeLowerValueRef>"
          "<currentRangeUpperValueRef>fr.f.vcu</currentRangeUpperValueRef>"
          "<scrollRangeLowerValueRef>fr.f.vsl</scrollRangeLowerValueRef>"
          "<scrollRangeUpperValueRef>fr.f.vsu</scrollRangeUpperValueRef>"
          "<operatedValueRef>vs.c.flag</operatedValueRef></control>");
    // The bar's own wheel handling steps its range; the view follows.
    EXPECT_TRUE(p.f.Wheel(348, 80, -1000, 0));
    EXPECT_GT(Value("vcl"), 0);
    EXPECT_EQ(p.VisibleTop(), Value("vcl") * 5);
}

TEST_F(FreeRects, AutoScrollStepsAtMostEvery50ms)
{
    Build();
    p.Press(p.At(4));
    // The list ends at x 330, so x 335 is past it but within the 10-pixel zone where dragging
    // scrolls.
    p.Move({335, 30}); // beyond the list's right edge, within 10 pixels of the control
    const long first = p.VisibleLeft();
    EXPECT_GT(first, 0);
    EXPECT_EQ(Value("hcl"), first / 5);
    // Less than 50 ms after the last step, a move does not scroll again.
    p.Move({336, 30});
    EXPECT_EQ(p.VisibleLeft(), first);
    p.f.mClock.mNow += 50;
    p.Move({336, 30});
    EXPECT_GT(p.VisibleLeft(), first);
    p.Move({345, 30}); // more than 10 pixels out: no scrolling
    p.Release({345, 30});
    EXPECT_EQ(Value("hcl"), p.VisibleLeft() / 5);
}

// Item 27 ends at x 470, so the view must start at 470 - 300 = 170 to show its right edge, which
// is 34 whole units.
TEST_F(FreeRects, CurrentItemScrollsIntoView)
{
    Build();
    p.s->CurrentItemByAbsoluteId(p.s->Id(27), true); // (420, 60)-(470, 80)
    EXPECT_EQ(p.VisibleLeft(), 170); // the scrolled position goes through the bound value, in whole units
    EXPECT_EQ(p.VisibleTop(), 0);
    // An item wider than the list area shows from its left edge.
    Place(5, {100, 90, 600, 110});
    p.s->CurrentItemByAbsoluteId(p.s->Id(5), true);
    EXPECT_EQ(p.VisibleLeft(), 100);
    EXPECT_EQ(Value("hcl"), 20);
}

TEST_F(FreeRects, ActivateValueFocusesTheControl)
{
    // The zoom button's activate value is the same fr.f.act the control uses, so clicking the
    // button focuses the control.
    p.mFactory.Add<CZoomButton>();
    Build(VerticalRefs(), "<control><type>zoomButton</type><name>zoom</name><position>340,200</position>"
                          "<bitmapRef>btn2</bitmapRef><valueRef>vs.c.ten</valueRef><deltaValue>1</deltaValue>"
                          "<activateValueRef>fr.f.act</activateValueRef></control>");
    EXPECT_EQ(p.s->GetActivateValue(), p.f.Value("fr.f.act"));
    EXPECT_FALSE(p.s->IsActive());
    p.f.Click(342, 202);
    EXPECT_TRUE(p.s->IsActive());
    EXPECT_EQ(Value("act"), 0);
}

TEST_F(FreeRects, TipsShowAfterTheDelayAndHide)
{
    Build();
    // Item 2 at (70, 5)-(120, 25) now overlaps item 1 at (60, 0)-(110, 20). Content (100, 12) lies
    // in both.
    Place(2, {70, 5, 120, 25}); // overlaps item 1
    p.Click(p.At(0));           // the control takes the focus
    const GT::CPointT<long> both = p.s->Cache()->ContentsToControl(GT::CPointT<long>(100, 12));
    p.Move(both);
    // The tip needs 500 ms of rest: nothing at 400 ms, shown at 500 ms with one text per item
    // under the pointer, separated by "--".
    p.f.Tick(400);
    EXPECT_FALSE(tips().IsVisible());
    p.f.Tick(100);
    ASSERT_TRUE(tips().IsVisible());
    EXPECT_EQ(tips().GetTexts(), (std::vector<std::string>{"item 1", "--", "item 2"}));
    EXPECT_EQ(tips().GetPosition(), GT::CPointT<long>(both.x + 1010, both.y + 520));

    struct Case {
        const char* mName;
        std::function<void()> mHide;
    };
    // A press, a key, a zero-delta wheel, or four seconds of showing each hide the tip.
    const Case cases[] = {
        {"press", [this, both] { p.Press(both); }},
        {"key", [this] { p.Key(CZulKeyInfo::KeyPageDown); }},
        {"wheel", [this, both] { p.f.Wheel(both.x, both.y, 0, 0); }},
        {"time", [this] {
             for (int i = 0; i < 39; ++i) {
                 p.f.Tick(100);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        p.Release(both);
        // Leaving and returning to the point restarts the 500 ms wait for each case.
        p.Move({both.x + 1, both.y}); // a moved pointer sets the tip up afresh
        p.Move(both);
        p.f.Tick(500);
        ASSERT_TRUE(tips().IsVisible());
        c.mHide();
        if (std::string(c.mName) == "time") {
            EXPECT_TRUE(tips().IsVisible());
            // The 39 ticks are 3.9 s, still shown. One more tick reaches 4 s and hides it.
            p.f.Tick(100); // 4 s after showing, 4.5 s after the pointer came to rest
        }
        EXPECT_FALSE(tips().IsVisible());
    }
}

TEST_F(FreeRects, RebuildWhileATipWaitsLeavesNoStaleItems)
{
    Build();
    p.Click(p.At(0));
    p.Move(p.At(1));
    // The pending tip holds the hovered item.
    ASSERT_EQ(p.s->GetTipBarOperator()->GetItems().size(), 1u);
    // The document changes under the pending tip: every cache item is replaced.
    p.s->ModelItems().erase(p.s->ModelItems().begin() + 1);
    // The rebuild replaces every cache item, and the tip operator's list is emptied with them. One
    // second later no tip shows.
    p.s->RestructCacheItems(true, true);
    EXPECT_TRUE(p.s->GetTipBarOperator()->GetItems().empty());
    for (int i = 0; i < 10; ++i) {
        p.f.Tick(100);
    }
    EXPECT_FALSE(tips().IsVisible());
}

TEST_F(FreeRects, PopupEditOverTheScrolledRectangle)
{
    Build();
    p.f.mEdit.mTyped = "new";
    std::string text;
    const GT::CRectT<long> item = p.s->Cache()->ContentsToControl(p.s->Item(27).GetRect());
    // The editor receives the initial text and the control's text writer. It returns the typed
    // text and true when accepted.
    EXPECT_TRUE(p.s->DoPopupEdit(text, "old", item));
    EXPECT_EQ(text, "new");
    EXPECT_EQ(p.f.mEdit.mInitial, "old");
    EXPECT_EQ(p.f.mEdit.mWriter, "w0");
    // Scrolled into view first; the editor stands over the item where it now shows.
    EXPECT_EQ(p.f.mEdit.mRect, p.s->Cache()->ContentsToControl(p.s->Item(27).GetRect()));
    EXPECT_GT(p.VisibleLeft(), 0);
    EXPECT_TRUE(p.s->IsActive());
    // A declined edit returns false and leaves text as it was.
    p.f.mEdit.mAccept = false;
    EXPECT_FALSE(p.s->DoPopupEdit(text, "old", U::NoneRect()));
    EXPECT_EQ(text, "new");

    CZulPopupEdit::sInstance = nullptr; // no editor installed
    EXPECT_FALSE(p.s->DoPopupEdit(text, "old", U::NoneRect()));
    // Only the two calls made while an editor was installed reached it.
    EXPECT_EQ(p.f.mEdit.mCount, 2);
}

// With no optional attributes, the list area is the whole 200 x 100 control and the colours take
// their defaults. The operators exist, every switch is on, and no text writer or value is bound.
TEST(FreeRectsAttributes, DefaultsAndErrors)
{
    const std::string head = "<control><type>sampleFreeRectsControl</type><name>s</name><position>0,0</position>"
                             "<size>200,100</size>";
    {
        CFreeRectsPanel p;
        ASSERT_TRUE(p.f.Build(ReadViewFixture("Controls/Base.xml") + FreeRectsValues() +
                              "<panelType><type>M</type><name>main</name><size>400,300</size>" + head +
                              "</control></panelType><panel><type>M</type></panel>") &&
                    p.f.mViews->OpenRootPanel("main"))
            << p.f.mMonitor;
        auto* s = p.f.Get<CRecordingSample>("s");
        ASSERT_NE(s, nullptr);
        const ACache& cache = *s->Cache();
        EXPECT_EQ(cache.GetAreaRect(ACache::CONTROL_AREA_LIST), GT::CRectT<long>(0, 0, 200, 100));
        EXPECT_EQ(ColorText(cache.mListBackColor), "800080008000");
        EXPECT_EQ(ColorText(cache.mEmbankmentBackColor), "000000000000");
        EXPECT_EQ(ColorText(cache.mItemBackColor), "CC00CC00CC00");
        EXPECT_EQ(ColorText(cache.mItemSelectColor), "CC0020002000");
        EXPECT_EQ(ColorText(cache.mItemCurrentColor), "4000E000F000");
        EXPECT_EQ(ColorText(cache.mDragAroundColor), "C000C000C000");
        EXPECT_NE(s->GetTipBarOperator(), nullptr);
        EXPECT_NE(s->GetKeyOperator(), nullptr);
        EXPECT_TRUE(s->IsEnableItemDrag() && s->IsEnableItemDrop() && s->IsEnableAroundSelect() &&
                    s->IsEnableMultiSelect() && s->IsKeepCurrent());
        EXPECT_EQ(s->GetActivateValue(), nullptr);
        EXPECT_EQ(cache.GetTextWriter(), nullptr);
        std::string text;
        // Without a text writer, DoPopupEdit fails before reaching the editor, so the editor's
        // count stays 0.
        EXPECT_FALSE(s->DoPopupEdit(text, "x", U::NoneRect())); // no text writer
        EXPECT_EQ(p.f.mEdit.mCount, 0);
        EXPECT_EQ(s->ValueRefs().size(), 0u);
    }
    struct Case {
        std::string mAttributes;
        std::string mMessage; // empty: builds
    };
    // Each bad attribute must stop the control and leave its message in the monitor. The first
    // case carries two bad attributes, and the expected message names embankmentLeft. The last
    // case must build: 0x0 turns multiselect off, the later embankmentTop wins, and the margin of
    // 7 adds to the 590-pixel contents.
    const Case cases[] = {
        {"<embankmentLeft>abc</embankmentLeft><listBackColor>nonsense</listBackColor>",
         "embankmentLeft is invalid for sampleFreeRectsControl. : s : abc\n"},
        {"<listBackColor>1,2</listBackColor>", "listBackColor is invalid for sampleFreeRectsControl. : s : 1,2\n"},
        {"<enableMultiSelect>yes</enableMultiSelect>",
         "enableMultiSelect is invalid for sampleFreeRectsControl. : s : yes\n"},
        {"<textWriterRef>none</textWriterRef>", "textWriterRef is invalid for sampleFreeRectsControl. : s : none\n"},
        {"<panelPictureRef>none</panelPictureRef>",
         "panelPictureRef is invalid for sampleFreeRectsControl. : s : none\n"},
        {"<vCurrentRangeLowerValueRef>fr.f.none</vCurrentRangeLowerValueRef>",
         "vCurrentRangeLowerValueRef is invalid for sampleFreeRectsControl. : s : fr.f.none\n"},
        {"<useTipBar>2</useTipBar>", "Unable to convert tip bar operator for sampleFreeRectsControl. : s\n"},
        {"<useTipBar>0</useTipBar><enableMultiSelect>0x0</enableMultiSelect><embankmentTop>10</embankmentTop>"
         "<embankmentTop>30</embankmentTop><contentsMarginRight>7</contentsMarginRight>",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mAttributes);
        CFreeRectsPanel p;
        const bool built = p.f.Build(ReadViewFixture("Controls/Base.xml") + FreeRectsValues() +
                                     "<panelType><type>M</type><name>main</name><size>400,300</size>" + head +
                                     c.mAttributes + "</control></panelType><panel><type>M</type></panel>") &&
                           p.f.mViews->OpenRootPanel("main");
        if (!c.mMessage.empty()) {
            EXPECT_FALSE(built && p.f.Get<CRecordingSample>("s") != nullptr);
            EXPECT_NE(p.f.mMonitor.find(c.mMessage), std::string::npos) << p.f.mMonitor;
            continue;
        }
        ASSERT_TRUE(built) << p.f.mMonitor;
        auto* s = p.f.Get<CRecordingSample>("s");
        EXPECT_EQ(s->GetTipBarOperator(), nullptr);
        EXPECT_FALSE(s->IsEnableMultiSelect());
        EXPECT_EQ(s->Cache()->GetAreaRect(ACache::CONTROL_AREA_LIST).top, 30); // the later value won
        EXPECT_EQ(s->Cache()->GetContentsWidth(), 590 + 7);
        // Without tips, hovering and keys run on without them.
        s->Activate(true);
        p.f.Mouse(CZulMouseInfo::TypeMove, 25, 40);
        EXPECT_FALSE(p.Key(CZulKeyInfo::KeyEscape));
    }
}

// With a panel picture, the embankments draw the picture instead of their colour, and the control
// holds one reference to the bitmap.
TEST_F(FreeRects, PanelPictureShowsThroughTheEmbankments)
{
    Build(VerticalRefs() + "<panelPictureRef>pic2</panelPictureRef>");
    CZulStateBitmap* picture = p.f.mZul->mResourceManager.FindBitmap("pic2");
    EXPECT_EQ(p.s->Cache()->GetPanelPicture(), picture);
    EXPECT_EQ(picture->GetRefCount(), 1);
    p.f.Draw(p.s);
    for (const std::string& line : p.f.mDraws.mLines) {
        EXPECT_EQ(line.find(" 000000000000"), std::string::npos) << line; // no embankment colour
    }
}

// The panel is destroyed while its control still holds a press. The static sDraggingInfo must not
// keep pointing at it.
TEST(FreeRectsLifetime, AControlThatGoesWhileHoldingTheMouseLeavesNoTrace)
{
    {
        CFreeRectsPanel p;
        ASSERT_TRUE(p.Build()) << p.f.mMonitor;
        p.Press(p.At(1));
        EXPECT_EQ(AFreeRectsControl::sDraggingInfo.mControl, p.s);
    }
    EXPECT_EQ(AFreeRectsControl::sDraggingInfo.mControl, nullptr);
}
