// Mouse, key, wheel and timer records fed as the host's windows do: the order in which views
// get them, focus, dragging, key auto-repeat, the tip bar, and destruction held back while a
// record is being handled.

#include "ViewTestSupport.h"

#include "GE/Zul/Control/ZulKeyHandler.h"
#include "GE/Zul/Control/ZulKnobControl.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a freshly built framework from the views fixture with its root panel "main" open;
// the helpers wrap one record in its info object and hand it to the root panel, returning whether
// any view took it.
class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An assertion in SetUp ends the test before its body runs, and the monitor text shows why
        // the build was refused.
        ASSERT_TRUE(mF.Build(ReadViewFixture("Views/Views.xml"))) << mF.mMonitor;
        ASSERT_TRUE(mF.mViews->OpenRootPanel("main"));
    }
    bool Mouse(int type, long x, long y, int modifiers = 0)
    {
        // The point and modifiers go straight into the record; the press and release helpers pass
        // no extra state between calls, so any drag state lives in the views themselves.
        CZulMouseInfo info(type, GT::CPointT<long>(x, y), modifiers);
        return mF.Root().HandleMouse(&info);
    }
    bool Key(int type, int code, int modifiers = 0)
    {
        CZulKeyInfo info;
        info.mType = type;
        info.mKeyCode = code;
        info.mModifiers = modifiers;
        return mF.Root().HandleKey(&info);
    }
    // A horizontal of 0 is an ordinary vertical wheel; the wheel test shows that a horizontal
    // record moves no value.
    bool Wheel(long x, long y, double delta, int modifiers = 0, int horizontal = 0)
    {
        CZulWheelInfo info(GT::CPointT<long>(x, y), delta, modifiers, horizontal);
        return mF.Root().HandleWheel(&info);
    }
    // The clock moves first so the timer record sees the elapsed time; key auto-repeat and the
    // focus timeout both read it.
    void Tick(long advance)
    {
        mF.mClock.mNow += advance;
        CZulTimerInfo info;
        mF.Root().HandleTimer(&info);
    }
    long Integer(const char* name) { return mF.Value(name)->GetInteger(); }

    // Owns the views, the fake clock, the tip bar and the redraw record that the tests inspect.
    CViewFramework mF;
};

} // namespace

// The press at (15,205) lands on the tempo knob, which takes focus and the drag at once; the tip
// shows the knob's starting value, 64.
TEST_F(Input, ADragFocusesTheKnobCapturesTheMouseAndShowsItsValue)
{
    CZulControl* tempo = mF.Control("main.tempo");
    EXPECT_TRUE(Mouse(CZulMouseInfo::TypePress, 15, 205));
    EXPECT_TRUE(tempo->IsActive());
    EXPECT_TRUE(tempo->IsDragging());
    EXPECT_TRUE(mF.Root().IsDragging());
    EXPECT_EQ(mF.mViews->mDraggingView, tempo);
    EXPECT_TRUE(mF.mTipBar->IsVisible());
    EXPECT_EQ(mF.mTipBar->GetTexts(), std::vector<std::string>{"64"});
    EXPECT_EQ(mF.mTipBar->GetPosition(), GT::CPointT<long>(1010, 730));
    EXPECT_EQ(CZulKnobControl::sCurrentPosition, GT::CPointT<long>(15, 205));

    // Far outside the control and even the window, the drag goes on and ends.
    EXPECT_TRUE(Mouse(CZulMouseInfo::TypeMove, 900, -50));
    EXPECT_EQ(CZulKnobControl::sCurrentPosition, GT::CPointT<long>(900, -50));
    EXPECT_TRUE(Mouse(CZulMouseInfo::TypeRelease, 900, -50));
    EXPECT_FALSE(tempo->IsDragging());
    EXPECT_FALSE(mF.Root().IsDragging());
    EXPECT_EQ(mF.mViews->mDraggingView, nullptr);
    // After the release the shared pointer position falls back to a far-off sentinel rather than
    // the last point.
    EXPECT_EQ(CZulKnobControl::sCurrentPosition, GT::CPointT<long>(-2147483647, -2147483647));
    // The key operator keeps the focus after the release.
    EXPECT_TRUE(tempo->IsActive());
    // With no drag left and nothing under (900,-50), a second release is not taken.
    EXPECT_FALSE(Mouse(CZulMouseInfo::TypeRelease, 900, -50));

    // Clicking another knob moves the focus; the first one's tip goes away with it.
    EXPECT_TRUE(Mouse(CZulMouseInfo::TypePress, 55, 205));
    // x=55 at the same height is the plain knob's place.
    EXPECT_TRUE(mF.Control("main.plain")->IsActive());
    EXPECT_FALSE(tempo->IsActive());
    EXPECT_FALSE(mF.mTipBar->IsVisible());
}

// Auto-repeat is driven by timer records alone: the key-down steps once, and only ticks add more
// steps.
TEST_F(Input, AHeldArrowKeyStepsAtOnceThenAfter200AndEvery50)
{
    CZulControl* tempo = mF.Control("main.tempo");
    EXPECT_FALSE(Key(CZulKeyInfo::TypeDown, CZulKeyInfo::KeyUp)); // nothing has the focus
    Mouse(CZulMouseInfo::TypePress, 15, 205);
    Mouse(CZulMouseInfo::TypeRelease, 15, 205);
    // Clearing the redraw record leaves only the key step's redraw to be checked.
    mF.mRedraws.Clear();

    EXPECT_TRUE(Key(CZulKeyInfo::TypeDown, CZulKeyInfo::KeyUp));
    EXPECT_EQ(Integer("vs.common.tempo"), 65);
    EXPECT_TRUE(mF.Redrawn(tempo));
    EXPECT_EQ(mF.mTipBar->GetTexts(), std::vector<std::string>{"65"});
    // The first repeat needs 200 in all: 199 leaves 65 and one more gives 66; each later repeat
    // needs 50, so 249 leaves 66 and 250 gives 67.
    Tick(199);
    EXPECT_EQ(Integer("vs.common.tempo"), 65);
    Tick(1);
    EXPECT_EQ(Integer("vs.common.tempo"), 66);
    Tick(49);
    EXPECT_EQ(Integer("vs.common.tempo"), 66);
    Tick(1);
    EXPECT_EQ(Integer("vs.common.tempo"), 67);
    // Once the key is up, timer records no longer step the value.
    EXPECT_TRUE(Key(CZulKeyInfo::TypeUp, CZulKeyInfo::KeyUp));
    Tick(100);
    EXPECT_EQ(Integer("vs.common.tempo"), 67);
    EXPECT_TRUE(Key(CZulKeyInfo::TypeDown, CZulKeyInfo::KeyLeft));
    EXPECT_EQ(Integer("vs.common.tempo"), 66);
    EXPECT_TRUE(Key(CZulKeyInfo::TypeUp, CZulKeyInfo::KeyLeft));
    // Space is not one of the knob's keys, so nothing takes it.
    EXPECT_FALSE(Key(CZulKeyInfo::TypeDown, CZulKeyInfo::KeySpace));

    // Four seconds after the last key the control lets the focus and its tip go.
    Tick(3999);
    EXPECT_TRUE(tempo->IsActive());
    // 3999 plus 1 reaches the 4000 at which the focus is dropped.
    Tick(1);
    EXPECT_FALSE(tempo->IsActive());
    EXPECT_FALSE(mF.mTipBar->IsVisible());
    EXPECT_EQ(mF.mViews->mFocusedView, nullptr);
}

TEST_F(Input, ShiftStepsByUpToTenAndNeverPastTheEnds)
{
    // Each case starts a value, focuses its control, and presses one key with modifier 1 (shift).
    struct Case {
        const char* mControl;
        const char* mValue;
        long mStart;
        int mKey;
        long mExpected;
    };
    const Case cases[] = {
        {"main.tempo", "vs.common.tempo", 64, CZulKeyInfo::KeyUp, 74},   // 128 indexes: 10
        {"main.plain", "vs.common.sel", 0, CZulKeyInfo::KeyRight, 2},    // 4 indexes: 2
        {"main.tempo", "vs.common.tempo", 3, CZulKeyInfo::KeyDown, 0},   // clamped at the bottom
        {"main.tempo", "vs.common.tempo", 127, CZulKeyInfo::KeyUp, 127}, // at the top: nothing sent
    };
    for (const Case& c : cases) {
        mF.Change(c.mValue, c.mStart);
        CZulControl* control = mF.Control(c.mControl);
        // Focus is given directly, without a click, so only the key changes the value.
        control->Activate(true);
        mF.mRedraws.Clear();
        Key(CZulKeyInfo::TypeDown, c.mKey, 1);
        Key(CZulKeyInfo::TypeUp, c.mKey, 1);
        EXPECT_EQ(Integer(c.mValue), c.mExpected) << c.mControl << " " << c.mStart;
        // A redraw happens only when the value moved, so the case already at 127 must not redraw.
        EXPECT_EQ(mF.Redrawn(control), c.mStart != c.mExpected) << c.mControl << " " << c.mStart;
        // Dropping the focus keeps the next case's control the only focused one.
        control->Activate(false);
    }
}

TEST_F(Input, TheWheelStepsTheValueUnderThePointerAndFocusesIt)
{
    struct Case {
        long mX;
        const char* mValue;
        long mStart;
        double mDelta;
        int mModifiers;
        int mHorizontal;
        long mExpected;
    };
    // A record moves at most one step, whatever its size: 1000 and 1999 both step once and 500
    // steps nothing, modifier 1 makes the step ten on tempo and two on sel (3000 still gives only
    // 2), 5 minus ten clamps to 0, and a horizontal record moves nothing.
    const Case cases[] = {
        {15, "vs.common.tempo", 10, 1000.0, 0, 0, 11},  {15, "vs.common.tempo", 10, 1000.0, 1, 0, 20},
        {15, "vs.common.tempo", 5, -1000.0, 1, 0, 0},   {15, "vs.common.tempo", 10, 500.0, 0, 0, 10},
        {15, "vs.common.tempo", 10, 1999.0, 0, 0, 11},  {15, "vs.common.tempo", 10, 1000.0, 0, 1, 10},
        {55, "vs.common.sel", 0, 1000.0, 1, 0, 2},      {55, "vs.common.sel", 0, 3000.0, 1, 0, 2},
        {95, "vs.common.pick", 3, -1000.0, 0, 0, 2}, // the display, a pop control
    };
    for (const Case& c : cases) {
        mF.Change(c.mValue, c.mStart);
        // Every case is taken by the control under the pointer, even the ones that leave the value
        // as it was.
        EXPECT_TRUE(Wheel(c.mX, 205, c.mDelta, c.mModifiers, c.mHorizontal)) << c.mX << " " << c.mDelta;
        EXPECT_EQ(Integer(c.mValue), c.mExpected) << c.mX << " " << c.mDelta;
    }
    // The knob with a tip bar was focused by its wheel and shows its tip.
    mF.mViews->mFocusedView = nullptr;
    // With the focus cleared and the tip hidden, the wheel record alone must bring both back.
    mF.mTipBar->SetVisible(false);
    Wheel(15, 205, 1000.0);
    EXPECT_TRUE(mF.Control("main.tempo")->IsActive());
    EXPECT_TRUE(mF.mTipBar->IsVisible());
    // Outside every control nothing takes the wheel.
    EXPECT_FALSE(Wheel(300, 250, 1000.0));
}

TEST_F(Input, TheTipShowsTheIndexedValueWithItsOffset)
{
    // pageB's slider shows pad levels with "offsetValue" -64.
    mF.Change("vs.pads.pad[0].level", 64);
    CZulControl* level = mF.Control("main.pageB.level");
    level->Activate(true);
    // 64 plus the offset of -64 shows as 0.
    EXPECT_EQ(mF.mTipBar->GetTexts(), std::vector<std::string>{"0"});
    mF.Change("vs.common.pick", 1); // rebinds to pad[1] (level 100)
    // 100 plus -64 gives 36; the tip follows the rebinding without a new activation.
    EXPECT_EQ(mF.mTipBar->GetTexts(), std::vector<std::string>{"36"});
}

TEST_F(Input, KeysGoToTheChainFirstThenToTheFocusedView)
{
    // A key handler that counts how often it is asked and answers with mTake.
    struct CTaker : IZulKeyHandler {
        bool HandleKey(CZulKeyInfo*) override
        {
            ++mAsked;
            return mTake;
        }
        int mAsked = 0;
        bool mTake = false;
    };
    CTaker passer;
    CTaker taker;
    taker.mTake = true;
    mF.Control("main.tempo")->Activate(true);
    // Adding the same handler twice gives two entries, so one key asks it twice.
    KeyHandlers().Add(passer);
    KeyHandlers().Add(passer);
    EXPECT_TRUE(Key(CZulKeyInfo::TypeDown, CZulKeyInfo::KeyUp));
    EXPECT_EQ(passer.mAsked, 2);
    // The chain took nothing, so the focused knob got the key and stepped 64 to 65.
    EXPECT_EQ(Integer("vs.common.tempo"), 65);
    // Remove drops only one of the two entries: the next key asks the passer once more, which
    // makes three.
    KeyHandlers().Remove(passer);
    KeyHandlers().Add(taker);
    EXPECT_TRUE(Key(CZulKeyInfo::TypeDown, CZulKeyInfo::KeyUp));
    EXPECT_EQ(passer.mAsked, 3);
    EXPECT_EQ(taker.mAsked, 1);
    // The taker answered first, so the focused knob never saw the key and stays at 65.
    EXPECT_EQ(Integer("vs.common.tempo"), 65);
    // Resetting the shared chain keeps these local handlers out of the tests that follow.
    KeyHandlers().Initialize();
}

TEST_F(Input, LeavingTheWindowOrDraggingItDropsTheFocus)
{
    // Root() is reached through the base type; the window operations belong to the root panel.
    auto& root = static_cast<CZulRootPanel&>(mF.Root());
    root.ActivateRootPanel(true);
    EXPECT_TRUE(root.IsActiveRootPanel());
    mF.Control("main.tempo")->Activate(true);
    // Moving the window drops the focus just as deactivating it does below.
    root.MoveRootPanel();
    EXPECT_EQ(mF.mViews->mFocusedView, nullptr);
    mF.Control("main.tempo")->Activate(true);
    root.ActivateRootPanel(false);
    EXPECT_FALSE(root.IsActiveRootPanel());
    EXPECT_EQ(mF.mViews->mFocusedView, nullptr);
}

namespace {

// Three 50 by 50 views overlap at the panel's origin: the sub panel's under knob first, then first
// and second; "$order" is put in per case and reaches the type's reverseHandleMouse through the
// panel's rev.
const char* kOverlap =
    "<bitmap><name>knob</name><stateCount>4</stateCount></bitmap>"
    "<structType><type>L</type><name>l</name><address>00 00</address>"
    "<value><type>int1x7</type><name>a</name></value><value><type>int1x7</type><name>b</name></value></structType>"
    "<structType><type>R</type><name>vs</name><address>10 00 00 00</address><struct><type>L</type></struct>"
    "</structType><struct><type>R</type></struct>"
    "<panelType><type>Sub</type><name>sub</name><size>100,100</size>"
    "<control><type>knob</type><name>under</name><size>50,50</size><bitmapRef>knob</bitmapRef><valueRef>vs.l.b</valueRef></control></panelType>"
    "<panelType><type>M</type><name>main</name><size>100,100</size><reverseHandleMouse>$rev</reverseHandleMouse>"
    "<panel><type>Sub</type></panel>"
    "<control><type>knob</type><name>first</name><size>50,50</size><bitmapRef>knob</bitmapRef><valueRef>vs.l.a</valueRef></control>"
    "<control><type>knob</type><name>second</name><size>50,50</size><bitmapRef>knob</bitmapRef><valueRef>vs.l.a</valueRef></control>"
    "</panelType><panel><type>M</type><rev>$order</rev></panel>";

} // namespace

TEST(InputOrder, TheTopmostControlGetsTheClickUnlessTheOrderIsReversed)
{
    struct Case {
        const char* mOrder;
        const char* mTaker;
    };
    // Order 0 gives the click to the last view declared; order 1 gives it to the first, which is
    // inside the sub panel.
    const Case cases[] = {{"0", "main.second"}, {"1", "main.sub.under"}};
    for (const Case& c : cases) {
        CViewFramework f;
        std::string script = kOverlap;
        // Six is the length of "$order".
        script.replace(script.find("$order"), 6, c.mOrder);
        ASSERT_TRUE(f.Build(script)) << f.mMonitor;
        f.mViews->OpenRootPanel("main");
        CZulMouseInfo press(CZulMouseInfo::TypePress, GT::CPointT<long>(5, 5));
        EXPECT_TRUE(f.Root().HandleMouse(&press));
        EXPECT_TRUE(f.Control(c.mTaker)->IsActive()) << c.mOrder;
    }
}

namespace {

// A control whose click lets go of every panel, its own included, and then still uses itself.
class CCloserControl : public CZulControl {
public:
    static const std::string& Type()
    {
        static const std::string sType = "closer";
        return sType;
    }
    const std::string& GetType() const override { return Type(); }
    void Draw(UL::ADrawInfo*) override {}
    // After closing its own root panel and resetting the view manager, it still writes mClicks and
    // reads mName, which the test needs to survive the click.
    bool HandleMouse(CZulMouseInfo* info) override
    {
        if (!IsInside(mRect, info->GetPoint())) {
            return false;
        }
        static_cast<CZulRootPanel*>(GetRootPanel())->CloseRootPanel();
        sViewManager->Initialize();
        mClicks += 1;
        // Only the control named "closer" claims the click.
        return mName == "closer";
    }
    int mClicks = 0;
};

} // namespace

TEST(InputTeardown, AViewThatClosesItsOwnPanelDuringAClickIsNotDestroyedUnderIt)
{
    // The factory lives for the whole test, around the build that creates the closer control.
    TAppFactory<CCloserControl> factory;
    CViewFramework f;
    ASSERT_TRUE(f.Build("<textWriter><name>plain</name></textWriter><panelType><type>M</type><name>main</name><size>100,100</size>"
                        "<control><type>closer</type><name>closer</name><size>10,10</size></control>"
                        "<control><type>label</type><textWriterRef>plain</textWriterRef><name>after</name><size>1,1</size></control>"
                        "</panelType><panel><type>M</type></panel>"))
        << f.mMonitor;
    f.mViews->OpenRootPanel("main");
    bool ran = false;
    CZulRootPanel& root = static_cast<CZulRootPanel&>(f.Root());
    // With no record being handled, the deferred action runs at once.
    f.mViews->Defer([&ran] { ran = true; });
    EXPECT_TRUE(ran); // nothing was being handled
    ran = false;
    CZulMouseInfo press(CZulMouseInfo::TypePress, GT::CPointT<long>(5, 5));
    EXPECT_TRUE(root.HandleMouse(&press));
    // Only now, with the click handled, are the panels gone.
    EXPECT_EQ(f.mViews->GetRootPanelCount(), 0u);
}

TEST_F(Input, AFocusedControlWhosePanelClosesLetsTheFocusGo)
{
    CZulControl* level = mF.Control("main.pageB.level");
    // (135,25) lies on pageB's level slider, which takes focus and the drag.
    CZulMouseInfo press(CZulMouseInfo::TypePress, GT::CPointT<long>(135, 25));
    EXPECT_TRUE(mF.Root().HandleMouse(&press));
    EXPECT_TRUE(level->IsActive());
    EXPECT_TRUE(level->IsDragging());
    // Page 0 closes pageB, and the focus, the drag and the tip go with it.
    mF.Change("vs.common.page", 0);
    EXPECT_FALSE(level->IsOpen());
    EXPECT_FALSE(level->IsActive());
    EXPECT_FALSE(level->IsDragging());
    EXPECT_FALSE(mF.mTipBar->IsVisible());
    // A closed panel takes no clicks.
    EXPECT_FALSE(mF.Root().HandleMouse(&press));
}

TEST(InputStringValue, AKnobOverAStringValueIsRefused)
{
    CViewFramework f;
    std::string script = ReadViewFixture("Views/Views.xml");
    // The knob is inserted just before the first picture control, inside the main panel.
    const std::string at = "  <control><type>picture</type>";
    script.insert(script.find(at), "  <control><type>knob</type><name>titleKnob</name><position>130,200</position>"
                                   "<bitmapRef>knob</bitmapRef><valueRef>vs.common.title</valueRef></control>\n");
    // The whole build is refused, not only the knob, and the monitor names it.
    EXPECT_FALSE(f.Build(script));
    EXPECT_NE(f.mMonitor.find("Referred value must be integer for knob. : main.titleKnob\n"), std::string::npos)
        << f.mMonitor;
}
