// Scroll bar geometry, knob drag, paging with its repeat and its stop at the pointer, the wheel,
// the operated value at each gesture's end, and the scroll button.

#include "ControlTestSupport.h"

#include "GE/Zul/Control/ZulScrollButton.h"
#include "GE/Zul/Control/ZulScrollControl.h"

#include <gtest/gtest.h>

namespace {

// The five value references are the shown window (lower and upper), the whole range (lower and
// upper), and the value that is set at the end of each gesture.
const char* kScrollRefs = "<currentRangeLowerValueRef>gs.g.cl</currentRangeLowerValueRef>"
                    "<currentRangeUpperValueRef>gs.g.cu</currentRangeUpperValueRef>"
                    "<scrollRangeLowerValueRef>gs.g.sl</scrollRangeLowerValueRef>"
                    "<scrollRangeUpperValueRef>gs.g.su</scrollRangeUpperValueRef>"
                    "<operatedValueRef>gs.g.done</operatedValueRef>";

std::string Scroll(const std::string& extra, const char* size = "16,100")
{
    // extra goes after the references, so each case adds its own elements to the same control.
    return std::string("<control><type>scroll</type><name>s</name><position>0,0</position><size>") + size +
           "</size>" + kScrollRefs + extra + "</control>";
}

struct ScrollFixture : ::testing::Test {
    void Build(const std::string& extra = "", const char* size = "16,100")
    {
        ASSERT_TRUE(f.BuildPanel(Scroll(extra, size))) << f.mMonitor;
        s = f.Get<CZulScrollControl>("s");
    }
    // Sets the window's lower bound first and then its upper bound, each through the full change
    // sequence.
    void Window(long cl, long cu)
    {
        f.Change("gs.g.cl", cl);
        f.Change("gs.g.cu", cu);
    }
    CControlFramework f;
    CZulScrollControl* s = nullptr;
};

} // namespace

TEST_F(ScrollFixture, KnobGeometry)
{
    Build(); // no direction given: vertical
    struct Case {
        long mCl;
        long mCu;
        GT::CSizeT<long> mSize;
        GT::CPointT<long> mPosition;
    };
    // On a 100-high track each index is one pixel, so the window 40..60 gives a 20-high knob at y
    // 40.
    const Case cases[] = {
        {40, 60, {16, 20}, {0, 40}},
        {0, 2, {16, 10}, {0, 0}},      // never shorter than 10
        {0, 100, {16, 100}, {0, 0}},   // the whole range: fills the control
        {30, 30, {16, 100}, {0, 0}},   // an empty window is not scrollable
        {80, 100, {16, 20}, {0, 80}},
    };
    for (const Case& c : cases) {
        Window(c.mCl, c.mCu);
        EXPECT_EQ(s->GetKnobSize(), c.mSize) << c.mCl << "," << c.mCu;
        EXPECT_EQ(s->GetKnobPosition(), c.mPosition) << c.mCl << "," << c.mCu;
    }
}

TEST_F(ScrollFixture, AShortTrackGetsAKnobAsLongAsItself)
{
    Build("<direction>1</direction>", "6,16");
    Window(40, 60);
    // The knob covers the whole 6 by 16 control.
    EXPECT_EQ(s->GetKnobSize(), GT::CSizeT<long>(6, 16));
    // Knob and track equally long: a drag sets the lower index, no division by the free track.
    EXPECT_EQ(s->MousePositionToIndex(GT::CPointT<long>(3, 3)), 0);
}

TEST_F(ScrollFixture, DraggingTheKnobMovesTheWindowAndMarksTheEnd)
{
    Build();
    Window(40, 60);
    f.Mouse(CZulMouseInfo::TypePress, 5, 45);
    // The press at y 45 lands 5 below the knob's top at 40. The offset keeps that grab point under
    // the pointer during the drag.
    EXPECT_EQ(CZulScrollControl::sMouseOffset, GT::CPointT<long>(5, 5));
    f.Mouse(CZulMouseInfo::TypeMove, 5, 15);
    // Moving to y 15 puts the knob's top at 10, so the window becomes 10..30 and keeps its width.
    EXPECT_EQ(f.Index("gs.g.cl"), 10);
    EXPECT_EQ(f.Index("gs.g.cu"), 30);
    // The operated value stays 0 while the drag is still in progress.
    EXPECT_EQ(f.Index("gs.g.done"), 0);
    f.Mouse(CZulMouseInfo::TypeRelease, 5, 15);
    EXPECT_EQ(f.Index("gs.g.done"), 1);
    // The release also clears the shared drag position.
    EXPECT_EQ(CZulScrollControl::sCurrentPosition.x, CZulScrollControl::kNoPosition);
}

TEST_F(ScrollFixture, PagingRepeatsAndStopsWhereTheKnobCentreReachesThePointer)
{
    Build();
    Window(0, 20);
    f.Mouse(CZulMouseInfo::TypePress, 5, 95); // below the knob
    EXPECT_EQ(s->GetPagingDirection(), 1);
    // The press pages at once, by 19: one less than the window's width of 20.
    EXPECT_EQ(f.Index("gs.g.cl"), 19);
    // The first repeat waits 200 ticks, so 199 ticks do nothing and one more tick moves the
    // window.
    f.Tick(199);
    EXPECT_EQ(f.Index("gs.g.cl"), 19);
    f.Tick(1);
    EXPECT_EQ(f.Index("gs.g.cl"), 38);
    // After the first repeat, each further 50 ticks pages again.
    f.Tick(50);
    EXPECT_EQ(f.Index("gs.g.cl"), 57);
    f.Tick(50);
    EXPECT_EQ(f.Index("gs.g.cl"), 76);
    f.Tick(50);
    EXPECT_EQ(f.Index("gs.g.cl"), 80); // the end of the range
    f.Tick(50);
    // With no room left in the range, paging stops.
    EXPECT_EQ(s->GetPagingDirection(), 0);
    f.Mouse(CZulMouseInfo::TypeRelease, 5, 95);
    EXPECT_EQ(f.Index("gs.g.done"), 1);

    // Paging up toward a pointer at y 50 stops with the knob centred on it.
    f.Change("gs.g.done", 0);
    f.Mouse(CZulMouseInfo::TypePress, 5, 50);
    EXPECT_EQ(s->GetPagingDirection(), -1);
    // From 80, one page up gives 61.
    EXPECT_EQ(f.Index("gs.g.cl"), 61);
    f.Tick(200);
    EXPECT_EQ(f.Index("gs.g.cl"), 42);
    f.Tick(50);
    EXPECT_EQ(f.Index("gs.g.cl"), 40); // the knob, 20 high, now has its centre at y 50
    f.Tick(50);
    // Once the knob is centred on the pointer, paging stops instead of going on to 23.
    EXPECT_EQ(s->GetPagingDirection(), 0);
    EXPECT_EQ(f.Index("gs.g.cl"), 40);
    f.Mouse(CZulMouseInfo::TypeRelease, 5, 50);
}

TEST_F(ScrollFixture, TheVerticalWheelMovesTheWindowTheHorizontalOneNot)
{
    Build();
    Window(5, 25);
    // This wheel delta moves the window up by 2, so 5..25 becomes 3..23.
    EXPECT_TRUE(f.Wheel(5, 5, 2000.0));
    EXPECT_EQ(f.Index("gs.g.cl"), 3);
    EXPECT_EQ(f.Index("gs.g.cu"), 23);
    // With the extra argument 1 (the horizontal wheel, by the test's name) the window stays where
    // it is, though Wheel still returns true.
    EXPECT_TRUE(f.Wheel(5, 5, 2000.0, 1));
    EXPECT_EQ(f.Index("gs.g.cl"), 3);
    f.mRedraws.Clear();
    Window(0, 20);
    // Setting the window asks for redraws itself, so the log is cleared again to see only what the
    // wheel does.
    f.mRedraws.Clear();
    EXPECT_TRUE(f.Wheel(5, 5, 2000.0));
    EXPECT_EQ(f.Index("gs.g.cl"), 0);
    // At the start of the range the wheel changes nothing and asks for no redraw.
    EXPECT_TRUE(f.mRedraws.mRects.empty());
}

TEST_F(ScrollFixture, DrawsOnlyTheKnob)
{
    Build("<knobColor>256,512,768</knobColor>");
    Window(40, 60);
    f.Draw(s);
    // There is one fill for the knob rect 0,40,16,60 and none for the track. Each colour channel
    // is written as four hex digits, so 256 becomes 0100.
    EXPECT_EQ(f.mDraws.mLines, std::vector<std::string>{"fill 0,40,16,60 010002000300"});
}

TEST(Scroll, KnobImageFromFourCorners)
{
    CZulScrollControl::CBitmapKnobDrawer::CCache cache;
    CZulStateBitmap bitmap;
    bitmap.SetName("sbar");
    CZulStateBitmap::SetDirectoryName(std::string(QX_FIXTURES_DIR) + "/Script/Controls/");
    ASSERT_TRUE(bitmap.CreateBitmap());
    // For a 16 by 30 knob, the cache gives each side a width of 8 and each end a height of 15.
    cache.Update(&bitmap, GT::CSizeT<long>(16, 30));
    EXPECT_EQ(cache.mLeftWidth, 8);
    EXPECT_EQ(cache.mRightWidth, 8);
    EXPECT_EQ(cache.mTopHeight, 15);
    EXPECT_EQ(cache.mBottomHeight, 15);
    EXPECT_EQ(cache.mRightSourceX, 8);
    EXPECT_EQ(cache.mBottomSourceY, 25);
    bitmap.DestroyBitmap();
    // Clearing the folder lets a later CViewFramework::Build pick the fixtures folder again, which
    // it does only when no folder is set.
    CZulStateBitmap::SetDirectoryName("");
}

TEST(Scroll, ButtonStepsTheWindowAndMarksTheRelease)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel(std::string("<control><type>scrollButton</type><name>b</name><position>50,0</position>"
                                         "<bitmapRef>btn2</bitmapRef><deltaValue>-3</deltaValue>") +
                             kScrollRefs + "</control>"))
        << f.mMonitor;
    f.Change("gs.g.cl", 1);
    // The window is 1..21 and the delta is -3, so one click can move it only 1 before it reaches
    // the range start.
    f.Change("gs.g.cu", 21);
    f.Click(52, 2);
    // The step is held at the range start and the width is kept, giving 0..20.
    EXPECT_EQ(f.Index("gs.g.cl"), 0);
    EXPECT_EQ(f.Index("gs.g.cu"), 20);
    EXPECT_EQ(f.Index("gs.g.done"), 1);
    f.Change("gs.g.done", 0);
    // A second click at the start moves nothing, but it still sets the operated value.
    f.Click(52, 2);
    EXPECT_EQ(f.Index("gs.g.cl"), 0);
    EXPECT_EQ(f.Index("gs.g.done"), 1);
}

TEST(Scroll, Refusals)
{
    struct Case {
        std::string mControl;
        const char* mLine;
    };
    // The last case points the lower reference at vs.c.title, which holds text, and the scroll
    // refuses it.
    const Case cases[] = {
        {Scroll("<direction>2</direction>"), "Direction must be 0 or 1 for scroll. : s : 2\n"},
        {Scroll("<direction>x</direction>"), "Direction is invalid for scroll. : s : x\n"},
        {Scroll("<knobColor>1,2</knobColor>"), "Knob color 1,2 is invalid for scroll. : s\n"},
        {Scroll("<bitmapRef>none</bitmapRef>"), "Knob bitmap none is invalid for scroll. : s\n"},
        {"<control><type>scroll</type><name>s</name><size>9,9</size><currentRangeLowerValueRef>vs.c.title"
         "</currentRangeLowerValueRef><currentRangeUpperValueRef>gs.g.cu</currentRangeUpperValueRef>"
         "<scrollRangeLowerValueRef>gs.g.sl</scrollRangeLowerValueRef><scrollRangeUpperValueRef>gs.g.su"
         "</scrollRangeUpperValueRef><operatedValueRef>gs.g.done</operatedValueRef></control>",
         "Referred value must be integer for scroll. : main.s\n"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh framework, so the monitor holds only that build's lines.
        CControlFramework f;
        EXPECT_FALSE(f.BuildPanel(c.mControl)) << c.mLine;
        EXPECT_NE(f.mMonitor.find(c.mLine), std::string::npos) << c.mLine << "\n" << f.mMonitor;
    }
    // Extra "valueRef" elements fail the conversion on their own.
    CControlFramework f;
    EXPECT_FALSE(f.BuildPanel(Scroll("<valueRef>gs.g.cl</valueRef>")));
}
