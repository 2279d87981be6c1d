// Bitmap buttons: state images by highlight, on/off and enable condition; the unlatch button's
// function calls, the latch button's switching and the increment button's repeat; the choice of
// label writer; and the script's faults.

#include "ControlTestSupport.h"

#include "GE/Zul/Control/ZulIncrementButton.h"
#include "GE/Zul/Control/ZulLatchButton.h"
#include "GE/Zul/Control/ZulUnlatchButton.h"

#include <gtest/gtest.h>

namespace {

// Records every argument string it is called with and returns "done", so the tests count calls by
// the size of mArguments.
class FCounter : public IZulFunctor {
public:
    std::string operator()(const std::string& argument) override
    {
        mArguments.push_back(argument);
        return "done";
    }
    std::vector<std::string> mArguments;
};

class Buttons : public ::testing::Test {
protected:
    // Hit is added to the shared function manager in SetUp and removed in TearDown, so no test's
    // functor stays registered after that test ends.
    void SetUp() override { FunctionManager().Add("Hit", mHit); }
    void TearDown() override { FunctionManager().Remove("Hit"); }
    FCounter mHit;
};

} // namespace

// With no action given, the call happens during the press itself and gets the whole arguments text
// "x,y" as one string; the press then ends, leaving no drag and no highlight.
TEST_F(Buttons, UnlatchActionZeroCallsAtOncePerPressAndEndsThePress)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel("<control><type>unlatchButton</type><name>b</name><position>10,10</position>"
                             "<bitmapRef>btn2</bitmapRef><function>Hit</function><arguments>x,y</arguments></control>"))
        << f.mMonitor;
    auto* b = f.Get<CZulUnlatchButton>("b");
    // No size is given in the script, yet the rect spans 20 by 10 from the position (10,10).
    EXPECT_EQ(b->GetRect(), GT::CRectT<long>(10, 10, 30, 20));
    EXPECT_TRUE(f.Mouse(CZulMouseInfo::TypePress, 12, 12));
    EXPECT_EQ(mHit.mArguments, std::vector<std::string>{"x,y"});
    EXPECT_FALSE(b->IsDragging());
    EXPECT_FALSE(b->IsActive());
    EXPECT_EQ(b->GetStateId(), 0);
    // The release finds no drag to end.
    EXPECT_FALSE(f.Mouse(CZulMouseInfo::TypeRelease, 12, 12));
    // Every press calls again, so the second press brings the count to 2.
    EXPECT_TRUE(f.Mouse(CZulMouseInfo::TypePress, 12, 12));
    EXPECT_EQ(mHit.mArguments.size(), 2u);
}

// With action 1 the press only highlights, and the call waits for a release that lands inside the
// rect.
TEST_F(Buttons, UnlatchActionOneQueuesTheCallOnlyForAReleaseInside)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel("<control><type>unlatchButton</type><name>b</name><position>10,10</position>"
                             "<bitmapRef>btn2</bitmapRef><function>Hit</function><action>1</action></control>"))
        << f.mMonitor;
    auto* b = f.Get<CZulUnlatchButton>("b");
    EXPECT_TRUE(f.Mouse(CZulMouseInfo::TypePress, 12, 12));
    EXPECT_EQ(b->GetStateId(), 1);
    EXPECT_TRUE(b->IsPressing());
    // Sliding off drops the highlight, sliding back brings it again.
    EXPECT_TRUE(f.Mouse(CZulMouseInfo::TypeMove, 50, 50));
    EXPECT_EQ(b->GetStateId(), 0);
    EXPECT_TRUE(f.Mouse(CZulMouseInfo::TypeMove, 12, 12));
    EXPECT_EQ(b->GetStateId(), 1);
    EXPECT_TRUE(f.Mouse(CZulMouseInfo::TypeRelease, 12, 12));
    EXPECT_EQ(b->GetStateId(), 0);
    EXPECT_TRUE(mHit.mArguments.empty());
    // The release queues the call instead of making it, so mArguments stays empty until Update
    // runs once the clock has moved on.
    EXPECT_EQ(FunctionManager().GetQueuedCount(), 1u);
    f.mClock.mNow += 1; // the post-event step after the current event
    FunctionManager().Update();
    EXPECT_EQ(mHit.mArguments.size(), 1u);

    EXPECT_TRUE(f.Mouse(CZulMouseInfo::TypePress, 12, 12));
    // This time the press is inside but the release at (60,60) is outside, so nothing is queued.
    EXPECT_TRUE(f.Mouse(CZulMouseInfo::TypeRelease, 60, 60));
    EXPECT_EQ(FunctionManager().GetQueuedCount(), 0u);
}

TEST_F(Buttons, AFalseEnableConditionShowsTheDisabledImageAndIgnoresTheMouse)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel("<control><type>unlatchButton</type><name>b</name><position>10,10</position>"
                             "<bitmapRef>btn3</bitmapRef><function>Hit</function>"
                             "<enableCondition>vs.c.flag</enableCondition></control>"))
        << f.mMonitor;
    auto* b = f.Get<CZulUnlatchButton>("b");
    EXPECT_TRUE(b->HasEnableCondition());
    // A flag of 0 makes the condition false, and the state becomes 2, the third image of the
    // three-state btn3.
    f.Change("vs.c.flag", 0);
    EXPECT_EQ(b->GetStateId(), 2);
    // While the button is disabled the press is not handled, so it returns false and no call is
    // made.
    EXPECT_FALSE(f.Mouse(CZulMouseInfo::TypePress, 12, 12));
    EXPECT_TRUE(mHit.mArguments.empty());
    f.Change("vs.c.flag", 1);
    EXPECT_EQ(b->GetStateId(), 0);
    EXPECT_TRUE(f.Mouse(CZulMouseInfo::TypePress, 12, 12));
    EXPECT_EQ(mHit.mArguments.size(), 1u);
}

TEST_F(Buttons, LatchSwitchesBetweenOnAndOffWithinTheBounds)
{
    struct Case {
        const char* mOn;
        long mStart;
        long mFirst;
        long mSecond;
    };
    const Case cases[] = {
        {"1", 5, 1, 0},   // not on: on; then off
        {"300", 5, 127, 127}, // an on value beyond the bounds writes the nearest bound, again
    };
    for (const Case& c : cases) {
        CControlFramework f;
        ASSERT_TRUE(f.BuildPanel(std::string("<control><type>latchButton</type><name>b</name><position>10,10</position>"
                                             "<bitmapRef>btn4</bitmapRef><valueRef>vs.c.n</valueRef><onValue>") +
                                 c.mOn + "</onValue><offValue>0</offValue></control>"))
            << f.mMonitor;
        auto* b = f.Get<CZulLatchButton>("b");
        f.Change("vs.c.n", c.mStart);
        EXPECT_EQ(b->GetStateId(), 0);
        // In case one, 5 is not the on value 1, so the first click writes 1 and the second writes
        // off, 0. In case two, 300 is clamped to vs.c.n's top of 127. Because 127 still differs
        // from 300, the second click writes 127 again.
        f.Click(12, 12);
        EXPECT_EQ(f.Integer("vs.c.n"), c.mFirst) << c.mOn;
        f.Click(12, 12);
        EXPECT_EQ(f.Integer("vs.c.n"), c.mSecond) << c.mOn;
    }
    // Without onValue or offValue, the flag's starting 1 counts as on and shows state 2. A press
    // moves it to 3, and the release writes 0, which shows state 0.
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel("<control><type>latchButton</type><name>b</name><position>10,10</position>"
                             "<bitmapRef>btn4</bitmapRef><valueRef>vs.c.flag</valueRef></control>"));
    auto* b = f.Get<CZulLatchButton>("b");
    EXPECT_EQ(b->GetStateId(), 2); // flag starts at 1, the on value
    f.Mouse(CZulMouseInfo::TypePress, 12, 12);
    EXPECT_EQ(b->GetStateId(), 3);
    f.Mouse(CZulMouseInfo::TypeRelease, 12, 12);
    EXPECT_EQ(f.Integer("vs.c.flag"), 0);
    EXPECT_EQ(b->GetStateId(), 0);
}

// Delta 2 steps the index once on the press, from 3 to 5. The next step comes 200 ticks later and
// each one after that 50 ticks apart, as the one-tick shortfalls at 199 and 49 show.
TEST_F(Buttons, IncrementStepsOnPressThenAfter200AndEvery50)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel("<control><type>incrementButton</type><name>b</name><position>10,10</position>"
                             "<bitmapRef>btn2</bitmapRef><valueRef>vs.c.ten</valueRef><deltaValue>2</deltaValue>"
                             "</control>"))
        << f.mMonitor;
    EXPECT_EQ(f.Index("vs.c.ten"), 3);
    f.Mouse(CZulMouseInfo::TypePress, 12, 12);
    EXPECT_EQ(f.Index("vs.c.ten"), 5);
    f.Tick(199);
    EXPECT_EQ(f.Index("vs.c.ten"), 5);
    f.Tick(1);
    EXPECT_EQ(f.Index("vs.c.ten"), 7);
    f.Tick(49);
    EXPECT_EQ(f.Index("vs.c.ten"), 7);
    f.Tick(1);
    EXPECT_EQ(f.Index("vs.c.ten"), 9);
    // Off the button the repeat pauses; back on it resumes.
    f.Mouse(CZulMouseInfo::TypeMove, 100, 100);
    // While the pointer is off the button, 100 ticks pass with no step.
    f.Tick(100);
    EXPECT_EQ(f.Index("vs.c.ten"), 9);
    f.Mouse(CZulMouseInfo::TypeMove, 12, 12);
    // Back on the button, a single tick steps again. 9 plus 2 would reach 11, but the index stops
    // at 10.
    f.Tick(1);
    EXPECT_EQ(f.Index("vs.c.ten"), 10); // the top of the range
    f.Mouse(CZulMouseInfo::TypeRelease, 12, 12);
    // After the release the repeat stops, so 1000 ticks change nothing.
    f.Tick(1000);
    EXPECT_EQ(f.Index("vs.c.ten"), 10);

    // At the top nothing is modified, sent or redrawn.
    f.mRedraws.Clear();
    // Pressing at the top of the range changes nothing, so the main panel is not redrawn.
    f.Mouse(CZulMouseInfo::TypePress, 12, 12);
    EXPECT_FALSE(f.Redrawn(f.Panel("main")));
    EXPECT_EQ(f.Index("vs.c.ten"), 10);
}

// The table shows how the writer is picked. With btn5 and two writers, states 0 and 1 use w0 and
// states 2 to 4 use w1. With one writer, every state uses w0. With btn4 and four writers, the
// writer's index equals the state.
TEST_F(Buttons, TheLabelWriterFollowsTheStateAndTheLabelMovesWhileHighlighted)
{
    struct Case {
        const char* mBitmap;
        int mWriters;
        long mState;
        const char* mWriter;
    };
    const Case cases[] = {
        {"btn5", 2, 0, "w0"}, {"btn5", 2, 1, "w0"}, {"btn5", 2, 2, "w1"}, {"btn5", 2, 3, "w1"},
        {"btn5", 2, 4, "w1"}, {"btn5", 1, 3, "w0"}, {"btn4", 4, 2, "w2"}, {"btn4", 4, 3, "w3"},
    };
    for (const Case& c : cases) {
        CControlFramework f;
        std::string writers;
        for (int i = 0; i < c.mWriters; ++i) {
            // Writers are named w0, w1 and so on, in the order they are listed.
            writers += "<textWriterRef>w" + std::to_string(i) + "</textWriterRef>";
        }
        ASSERT_TRUE(f.BuildPanel(std::string("<control><type>incrementButton</type><name>b</name>"
                                             "<position>10,10</position><bitmapRef>") +
                                 c.mBitmap + "</bitmapRef>" + writers +
                                 "<label>A&amp;B</label><valueRef>vs.c.n</valueRef></control>"))
            << f.mMonitor;
        auto* b = f.Get<CZulIncrementButton>("b");
        // The state is set directly, so each case draws one state without any mouse input.
        b->SetStateId(c.mState);
        f.Draw(b);
        ASSERT_EQ(f.mDraws.mLines.size(), 1u);
        // The escaped label A&amp;B is drawn as A&B, inside the button's rect.
        EXPECT_EQ(f.mDraws.mLines[0], std::string("text ") + c.mWriter + " 10,10,30,20 A&B")
            << c.mBitmap << " " << c.mWriters << " " << c.mState;
    }
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel("<control><type>incrementButton</type><name>b</name><position>10,10</position>"
                             "<bitmapRef>btn2</bitmapRef><textWriterRef>w0</textWriterRef><label>L</label>"
                             "<valueRef>vs.c.n</valueRef></control>"
                             "<control><type>incrementButton</type><name>flat</name><position>40,10</position>"
                             "<bitmapRef>btn2</bitmapRef><textWriterRef>w0</textWriterRef><label>F</label>"
                             "<flatLabel>1</flatLabel><valueRef>vs.c.n</valueRef></control>"));
    // A highlighted button draws its label one pixel right and down (11,11,31,21). The flatLabel
    // button below keeps its label at its own rect even while pressed.
    f.Mouse(CZulMouseInfo::TypePress, 12, 12);
    f.Draw(f.Get<CZulButton>("b"));
    EXPECT_EQ(f.mDraws.mLines, std::vector<std::string>{"text w0 11,11,31,21 L"});
    f.Mouse(CZulMouseInfo::TypeRelease, 12, 12);
    f.Mouse(CZulMouseInfo::TypePress, 42, 12);
    f.Draw(f.Get<CZulButton>("flat"));
    EXPECT_EQ(f.mDraws.mLines, std::vector<std::string>{"text w0 40,10,60,20 F"});
}

TEST_F(Buttons, ScriptFaultsAreRefusedWithTheirLines)
{
    struct Case {
        const char* mControl;
        const char* mLine;
    };
    const Case cases[] = {
        {"<type>unlatchButton</type><name>b</name>", "There is no bitmap reference for button. : b\n"},
        {"<type>unlatchButton</type><name>b</name><bitmapRef>nope</bitmapRef>",
         "Unable to find bitmap for button. : b : nope\n"},
        {"<type>unlatchButton</type><name>b</name><bitmapRef>btn2</bitmapRef><textWriterRef>x</textWriterRef>",
         "Unable to find text writer for button. : b : x.\n"},
        {"<type>unlatchButton</type><name>b</name><bitmapRef>btn2</bitmapRef><flatLabel>z</flatLabel>",
         "Flat label is invalid for button. : b\n"},
        {"<type>unlatchButton</type><name>b</name><bitmapRef>btn2</bitmapRef><feedback>z</feedback>",
         "Feedback is invalid for button. : b\n"},
        {"<type>unlatchButton</type><name>b</name><bitmapRef>btn2</bitmapRef><enableCondition>vs.c.none"
         "</enableCondition>",
         "Unable to interpret enable condition for button. : b : vs.c.none\n"},
        // Any condition but "1" needs the disabled image.
        {"<type>unlatchButton</type><name>b</name><bitmapRef>btn2</bitmapRef><enableCondition>1,1,==</enableCondition>",
         "Unlatch button bitmap must have 3 states. : main.b\n"},
        {"<type>latchButton</type><name>b</name><bitmapRef>btn4</bitmapRef>",
         "There is no value reference for latch button. : b\n"},
        {"<type>latchButton</type><name>b</name><bitmapRef>btn2</bitmapRef><valueRef>vs.c.n</valueRef>",
         "Latch button bitmap must have 4 states. : main.b\n"},
        {"<type>latchButton</type><name>b</name><bitmapRef>btn4</bitmapRef><valueRef>vs.c.title</valueRef>",
         "Referred value type must be integer for latch button. : main.b\n"},
        {"<type>latchButton</type><name>b</name><bitmapRef>btn4</bitmapRef><valueRef>vs.c.n</valueRef>"
         "<onValue>vs.q</onValue>",
         "Unable to interpret on value for latch button. : b : vs.q\n"},
        {"<type>incrementButton</type><name>b</name><bitmapRef>btn2</bitmapRef><valueRef>vs.c.n</valueRef>"
         "<deltaValue>up</deltaValue>",
         "Increment button delta value is invalid. : b : up\n"},
        // Without its value an increment button would have nothing to step.
        {"<type>incrementButton</type><name>b</name><bitmapRef>btn2</bitmapRef>",
         "Value reference is missing for control. : main.b\n"},
    };
    // Every case builds a new framework, which must refuse the panel and write the expected line
    // to the monitor.
    for (const Case& c : cases) {
        CControlFramework f;
        EXPECT_FALSE(f.BuildPanel(std::string("<control>") + c.mControl + "</control>")) << c.mLine;
        EXPECT_NE(f.mMonitor.find(c.mLine), std::string::npos) << c.mLine << "\n" << f.mMonitor;
    }
}
