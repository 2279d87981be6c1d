// Building the view tree from a script, refreshing it after value changes, opening and closing
// panels by their conditions, the refusals of faulty definitions, and teardown.

#include "ViewTestSupport.h"

#include "GE/Zul/Control/ZulKnobControl.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a framework built from the Views.xml fixture with the root panel "main" already
// open. The redraw log is emptied afterwards, so the redraws that opening caused are not counted
// by any test.
class ViewTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed build ends SetUp here, and the monitor text streamed after the assertion shows
        // the build messages that explain the failure.
        ASSERT_TRUE(mF.Build(ReadViewFixture("Views/Views.xml"))) << mF.mMonitor;
        ASSERT_TRUE(mF.mViews->OpenRootPanel("main"));
        mF.mRedraws.Clear();
    }
    CViewFramework mF;
};

} // namespace

// The window rectangle is the parent panel's origin plus the control's relative rectangle. pageB
// starts at (120, 10) and level is at (10, 10, 30, 70), which gives 120+10=130, 10+10=20,
// 120+30=150 and 10+70=80.
TEST_F(ViewTree, BuildsNestedPanelsInWindowCoordinates)
{
    // Index 0 is "main". The second root panel is the dialog that later tests reach through
    // Root(1).
    ASSERT_EQ(mF.mViews->GetRootPanelCount(), 2u);
    EXPECT_EQ(mF.mViews->GetRootPanelName(0), "main");
    CZulPanel* pageB = mF.Panel("main.pageB");
    ASSERT_NE(pageB, nullptr);
    EXPECT_EQ(pageB->GetRect(), GT::CRectT<long>(120, 10, 220, 110));
    CZulControl* level = mF.Control("main.pageB.level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetRect(), GT::CRectT<long>(130, 20, 150, 80));
    EXPECT_EQ(level->GetRelativeRect(), GT::CRectT<long>(10, 10, 30, 70));
    EXPECT_EQ(level->GetAbsoluteName(), "main.pageB.level");
    EXPECT_EQ(level->GetRootPanel(), &mF.Root());
    // Two levels down: the inner panel of the switch panel.
    EXPECT_EQ(mF.Control("main.switchPanel.inner.caption")->GetRect(), GT::CRectT<long>(256, 16, 266, 26));
    long x = 0;
    long y = 0;
    // The window position of root panel 0 comes back through the two reference arguments, not as a
    // return value.
    mF.mViews->GetWindowPosition(0, x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    // Index -1 gives the same reference as index 0. An index past the control's references, such
    // as 1 or 5, gives null instead of failing.
    EXPECT_EQ(level->ValueRef(-1), level->ValueRef(0));
    EXPECT_EQ(level->ValueRef(1), nullptr);
    EXPECT_EQ(level->Value(5), nullptr);
}

TEST_F(ViewTree, OpenConditionsDecideWhichPanelsAndControlsAreOpen)
{
    // In the fixture state only pageB is open among the pages, and the switch panel is closed. The
    // dump checked later shows pageB's condition as vs.common.page equal to 1.
    EXPECT_TRUE(mF.Root().IsOpen());
    EXPECT_FALSE(mF.Panel("main.pageA")->IsOpen());
    EXPECT_TRUE(mF.Panel("main.pageB")->IsOpen());
    EXPECT_TRUE(mF.Control("main.pageB.level")->IsOpen());
    EXPECT_FALSE(mF.Control("main.pageA.level")->IsOpen());
    EXPECT_FALSE(mF.Panel("main.switchPanel")->IsOpen());
    EXPECT_FALSE(mF.Panel("main.switchPanel.inner")->IsOpen());
    // The dialog was never opened by name.
    EXPECT_FALSE(mF.Root(1).IsOpen());

    // Change writes the value, and the open states are checked right afterwards. This shows that a
    // change reopens or closes panels without a separate refresh call.
    mF.Change("vs.common.page", 0);
    EXPECT_TRUE(mF.Panel("main.pageA")->IsOpen());
    EXPECT_TRUE(mF.Control("main.pageA.title")->IsOpen());
    EXPECT_FALSE(mF.Panel("main.pageB")->IsOpen());
    EXPECT_FALSE(mF.Control("main.pageB.title")->IsOpen());

    mF.Change("vs.common.switch", 1);
    EXPECT_TRUE(mF.Panel("main.switchPanel")->IsOpen());
    // A panel without a condition follows its parent.
    EXPECT_TRUE(mF.Panel("main.switchPanel.inner")->IsOpen());
    EXPECT_TRUE(mF.Control("main.switchPanel.inner.caption")->IsOpen());
    // Setting switch back to 0 closes the inner panel together with its parent, even though the
    // inner panel has no condition of its own.
    mF.Change("vs.common.switch", 0);
    EXPECT_FALSE(mF.Panel("main.switchPanel.inner")->IsOpen());
    EXPECT_FALSE(mF.Control("main.switchPanel.inner.caption")->IsOpen());
}

TEST_F(ViewTree, AChangeRedrawsExactlyTheViewsBoundToIt)
{
    CZulControl* tempo = mF.Control("main.tempo");
    mF.Change("vs.common.tempo", 70);
    // Exactly one rectangle is recorded, so no other view depends on tempo.
    ASSERT_EQ(mF.mRedraws.mRects.size(), 1u);
    EXPECT_TRUE(mF.Redrawn(tempo));

    // The title is shown on both pages, but only the open page's control is refreshed.
    mF.mRedraws.Clear();
    // The string write goes straight through the buffer manager. The view update and the clearing
    // of the modified list are therefore done by hand, in that order, after it. Clearing also
    // keeps these modifications out of the next test step.
    mF.Change("vs.common.title", 0);
    mF.mZul->mBufferManager.ModifyValueString(mF.Value("vs.common.title"), "Other");
    mF.mZul->mBufferManager.UpdateView();
    mF.mZul->mBufferManager.ClearModifiedValues();
    EXPECT_TRUE(mF.Redrawn(mF.Control("main.pageB.title")));
    EXPECT_FALSE(mF.Redrawn(mF.Control("main.pageA.title")));
    EXPECT_FALSE(mF.Redrawn(tempo));

    // A value nobody shows redraws nothing.
    mF.mRedraws.Clear();
    // pad[3].level has no view, because the level control is bound through its index value to
    // pad[0], and pad[2] after a pick change.
    mF.Change("vs.pads.pad[3].level", 5);
    EXPECT_TRUE(mF.mRedraws.mRects.empty());
}

// The level control names its value through the index value vs.common.pick. Here pick starts at 0
// and binds pad[0].
TEST_F(ViewTree, AChangeOfAnIndexValueRebindsTheReference)
{
    CZulControl* level = mF.Control("main.pageB.level");
    EXPECT_EQ(level->Value(-1), mF.Value("vs.pads.pad[0].level"));
    // Setting pick to 2 rebinds the control to pad[2]. The rebinding itself counts as a redraw of
    // the control.
    mF.Change("vs.common.pick", 2);
    EXPECT_EQ(level->Value(-1), mF.Value("vs.pads.pad[2].level"));
    EXPECT_TRUE(mF.Redrawn(level));
    // The newly bound value now drives the redraw, the old one no longer does.
    mF.mRedraws.Clear();
    mF.Change("vs.pads.pad[0].level", 1);
    EXPECT_FALSE(mF.Redrawn(level));
    mF.Change("vs.pads.pad[2].level", 1);
    EXPECT_TRUE(mF.Redrawn(level));
}

TEST_F(ViewTree, TheCloseBoxWritesTheCloseValueAndTheConditionClosesThePanel)
{
    // The dialog is not open after SetUp and opens only when asked for by name.
    ASSERT_TRUE(mF.mViews->OpenRootPanel("dialog"));
    auto& dialog = static_cast<CZulRootPanel&>(mF.Root(1));
    EXPECT_TRUE(dialog.IsOpen());
    // Close reference index 0 means the close box writes through the dialog's first value
    // reference.
    EXPECT_EQ(dialog.GetCloseValueRefIndex(), 0);
    // CloseRootPanel writes 0 into vs.common.close, and the dialog's open condition on that value
    // then closes the panel.
    dialog.CloseRootPanel();
    EXPECT_EQ(mF.Value("vs.common.close")->GetInteger(), 0);
    EXPECT_FALSE(dialog.IsOpen());

    // Without condition or close reference the panel closes itself.
    mF.Root().CloseRootPanel();
    EXPECT_FALSE(mF.Root().IsOpen());
    // An unknown root panel name is refused with false.
    EXPECT_FALSE(mF.mViews->OpenRootPanel("nothing"));
}

TEST_F(ViewTree, LargeRefreshesGoInChunksWithOneProgressStepEach)
{
    struct Case {
        std::size_t mCount;
        int mRuns;
        long mSteps;
    };
    // Each case gives a value count, the expected number of progress runs and the expected step
    // count. Up to 8192 values need no progress run. Above that there is one run with one step per
    // chunk of 8192, rounded up: 8193 gives 2, 16384 gives 2 and 16385 gives 3.
    const Case cases[] = {{8192, 0, 0}, {8193, 1, 2}, {16384, 1, 2}, {16385, 1, 3}};
    CZulValue* tempo = mF.Value("vs.common.tempo");
    for (const Case& c : cases) {
        // The progress recorder lives for the whole test, so its counters and step are reset
        // before each case.
        mF.mProgress->mStarts = mF.mProgress->mEnds = 0;
        mF.mProgress->SetStep(0);
        mF.mRedraws.Clear();
        // Every entry except the last points to a value that no view shows. The single expected
        // redraw must therefore come from the tempo entry in the final chunk.
        std::vector<CZulValue*> values(c.mCount, mF.Value("vs.pads.pad[3].level"));
        values.back() = tempo;
        mF.mViews->Update(values);
        EXPECT_EQ(mF.mProgress->mStarts, c.mRuns) << c.mCount;
        EXPECT_EQ(mF.mProgress->mEnds, c.mRuns) << c.mCount;
        if (c.mRuns > 0) {
            EXPECT_EQ(mF.mProgress->GetStepCount(), c.mSteps) << c.mCount;
            EXPECT_EQ(mF.mProgress->GetStep(), c.mSteps) << c.mCount;
        }
        // The changed value in the last chunk still reaches its view.
        EXPECT_TRUE(mF.Redrawn(mF.Control("main.tempo"))) << c.mCount;
    }
}

// Both root panels are drawn, but only main is open in this state.
TEST_F(ViewTree, DrawingVisitsOnlyOpenPanels)
{
    CFakeDrawInfo draw;
    mF.Root().Draw(&draw);
    mF.Root(1).Draw(&draw);
    std::string dump;
    CRecordingOut out(&dump);
    mF.mViews->Dump(out);
    // The dump lists the control's window position and its size: 20 = 150-130 and 60 = 80-20. Open
    // conditions are written as value, operand and operator.
    EXPECT_NE(dump.find("main.pageB.level, position=130 20, size=20 60, "), std::string::npos) << dump;
    EXPECT_NE(dump.find("openCondition=vs.common.page,1,==\n"), std::string::npos) << dump;
}

namespace {

// A failure case holds a label for messages, a script fragment appended to kStruct, and monitor
// lines that must each appear somewhere in the build output.
struct SFailure {
    const char* mWhat;
    std::string mScript;
    std::vector<std::string> mLines;
};

// A shared prefix for the failure scripts. It defines a bitmap "knob" with four states and a leaf
// type L named l holding one int1x7 value a. It also defines a root type R named vs holding L, so
// vs.l.a can be bound and vs.l.b cannot.
const char* kStruct = "<bitmap><name>knob</name><stateCount>4</stateCount></bitmap><structType><type>L</type><name>l</name><address>00 00</address>"
                      "<value><type>int1x7</type><name>a</name></value></structType>"
                      "<structType><type>R</type><name>vs</name><address>10 00 00 00</address>"
                      "<struct><type>L</type></struct></structType><struct><type>R</type></struct>";

} // namespace

TEST(ViewTreeFailures, FaultyDefinitionsAreRefusedWithTheirLines)
{
    const SFailure cases[] = {
        {"unknown control attribute",
         "<panelType><type>M</type><name>main</name><control><type>knob</type><name>k</name><bitmapRef>knob</bitmapRef><valueRef>vs.l.a</valueRef>"
         "<colour>1</colour><shade>2</shade></control></panelType><panel><type>M</type></panel>",
         {"Control k unknown tags. : colour, shade, \n", "Unable to convert root panel definition M to root panel.\n",
          "Unable to create view manager.\n"}},
        {"unknown control type",
         "<panelType><type>M</type><name>main</name><control><type>Slider</type></control></panelType>"
         "<panel><type>M</type></panel>",
         {"Unable to create child control Slider.\n"}},
        {"missing child panel type",
         "<panelType><type>M</type><name>main</name><panel><type>Q</type></panel></panelType><panel><type>M</type></panel>",
         {"Unable to find child panel type definition Q.\n"}},
        {"missing root type", "<panel><type>Nope</type></panel>", {"Unable to find panel definition Nope.\n"}},
        {"position with one number",
         "<panelType><type>M</type><name>main</name><control><type>label</type><name>l</name><position>5</position>"
         "</control></panelType><panel><type>M</type></panel>",
         {"Position is invalid for view. : l : 5\n", "Unable to convert child control from element definitions label.\n"}},
        {"bad open condition",
         "<panelType><type>M</type><name>main</name><openCondition>vs.nothing</openCondition></panelType>"
         "<panel><type>M</type></panel>",
         {"Unable to interpret open condition for panel. : main : vs.nothing\n"}},
        {"unknown bitmap",
         "<panelType><type>M</type><name>main</name><bitmapRef>none</bitmapRef></panelType><panel><type>M</type></panel>",
         {"Unable to find bitmap for panel. : main : none\n"}},
        {"unbound value",
         "<panelType><type>M</type><name>main</name><control><type>label</type><name>l</name><valueRef>vs.l.b</valueRef>"
         "</control></panelType><panel><type>M</type></panel>",
         {"Unable to associate view l.\n", "Unable to create control l.\n", "Unable to create child control l.\n",
          "Unable to create root panel main.\n"}},
        {"knob without its value",
         "<panelType><type>M</type><name>main</name><control><type>knob</type><name>k</name><bitmapRef>knob</bitmapRef></control></panelType>"
         "<panel><type>M</type></panel>",
         {"Value reference is missing for control. : main.k\n", "Unable to create control k.\n"}},
        {"useTipBar 2",
         "<panelType><type>M</type><name>main</name><control><type>knob</type><name>k</name><bitmapRef>knob</bitmapRef><valueRef>vs.l.a</valueRef>"
         "<useTipBar>2</useTipBar></control></panelType><panel><type>M</type></panel>",
         {"Use tip bar value must be 0 or 1. : k : 2\n", "Unable to convert tip bar operator for drag control. : k\n"}},
        {"unknown panel attribute",
         "<panelType><type>M</type><name>main</name><glow>1</glow></panelType><panel><type>M</type></panel>",
         {"Panel main unknown tags. : glow, \n"}},
    };
    // Each case uses a fresh framework, so messages from earlier cases cannot satisfy later ones.
    // The lines are searched with find, so their order in the monitor is not checked.
    for (const SFailure& c : cases) {
        CViewFramework f;
        EXPECT_FALSE(f.Build(std::string(kStruct) + c.mScript)) << c.mWhat;
        for (const std::string& line : c.mLines) {
            EXPECT_NE(f.mMonitor.find(line), std::string::npos) << c.mWhat << "\n" << f.mMonitor;
        }
    }
}

TEST(ViewTreeFailures, AScriptWithoutPanelsBuildsNoViews)
{
    CViewFramework f;
    // A script with structs but no panel elements still builds. It yields a view manager with zero
    // root panels.
    EXPECT_TRUE(f.Build(kStruct));
    EXPECT_EQ(f.mViews->GetRootPanelCount(), 0u);
}
