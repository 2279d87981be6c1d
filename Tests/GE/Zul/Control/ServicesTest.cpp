// The tip bar, progress scopes, the cursor service and the layout position picker.

#include "ViewTestSupport.h"

#include "GE/Zul/Control/ZulCursor.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(TipBar, EverySetterMarksItChanged)
{
    CFakeTipBar tip;
    // A new tip bar is unchanged and hidden, with a left margin of 2.
    EXPECT_FALSE(tip.IsChanged());
    EXPECT_FALSE(tip.IsVisible());
    EXPECT_EQ(tip.mMarginLeft, 2);
    tip.SetPosition(GT::CPointT<long>(3, 4));
    EXPECT_TRUE(tip.IsChanged());
    // The fake's Update only clears the changed flag, so each following setter can be seen marking
    // it again.
    tip.Update();
    EXPECT_FALSE(tip.IsChanged());
    tip.SetTexts({"a", "b"}, GT::CPointT<long>(1, 2));
    EXPECT_TRUE(tip.IsChanged());
    EXPECT_EQ(tip.GetTexts().size(), 2u);
    tip.SetText("c");
    // SetText replaces the two texts with one and keeps the position that SetTexts set.
    EXPECT_EQ(tip.GetTexts(), std::vector<std::string>{"c"});
    EXPECT_EQ(tip.GetPosition(), GT::CPointT<long>(1, 2));
}

TEST(ProgressJanitor, StepsByOneNeverPastTheCountAndEndsOnEveryExit)
{
    CFakeProgressBar bar;
    {
        CZulProgressBar::CJanitor janitor(&bar, 2, 6);
        // Construction starts the bar once, with a step count of 2.
        EXPECT_EQ(bar.mStarts, 1);
        EXPECT_EQ(bar.GetStepCount(), 2);
        janitor.IncreaseStep();
        EXPECT_EQ(bar.GetStep(), 1);
        janitor.IncreaseStep();
        // A third step would pass the count of 2, so the step is held at 2.
        janitor.IncreaseStep();
        EXPECT_EQ(bar.GetStep(), 2);
    }
    // Leaving the scope ends the bar.
    EXPECT_EQ(bar.mEnds, 1);
    try {
        CZulProgressBar::CJanitor janitor(&bar, 3, 6);
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    // The janitor also ends the bar while an exception unwinds through its scope.
    EXPECT_EQ(bar.mEnds, 2);
    // Without a display a scope does nothing at all.
    CZulProgressBar::CJanitor none(nullptr, 5, 6);
    none.IncreaseStep();
}

namespace {

class CCountingCursor : public CZulCursor {
public:
    // Records the owner, so the test can see whether it was kept or cleared.
    void SetCursor(EType, CZulView& owner) override { mOwner = &owner; }
    void ResetCursor() override
    {
        // Counts each reset and drops the owner, so later updates find none.
        ++mResets;
        mOwner = nullptr;
    }
    int mResets = 0;
};

} // namespace

TEST(Cursor, TheOwnerGivesTheCursorBackOnceThePointerLeaves)
{
    CZulCursor* before = CZulCursor::Cursor();
    ASSERT_NE(before, nullptr);
    before->SetPosition(GT::CPointT<long>(5, 5));
    // The default cursor ignores SetPosition and reports (0, 0).
    EXPECT_EQ(before->GetPosition(), GT::CPointT<long>(0, 0));

    CViewFramework f;
    ASSERT_TRUE(f.Build("<textWriter><name>plain</name></textWriter><panelType><type>M</type><name>main</name><size>100,100</size>"
                        "<control><type>label</type><textWriterRef>plain</textWriterRef><name>l</name><position>10,10</position><size>10,10</size>"
                        "</control></panelType><panel><type>M</type></panel>"));
    CCountingCursor cursor;
    // The counting cursor replaces the process-wide cursor until the test's end, where the first
    // one is put back.
    CZulCursor::sCursor = &cursor;
    CZulControl* label = f.Control("main.l");
    cursor.SetCursor(CZulCursor::TypeArrow, *label);
    // The root stands at (1000, 500), so (1015, 515) is panel point (15, 15), inside the label's
    // 10..20.
    cursor.UpdateCursor(GT::CPointT<long>(1015, 515)); // inside, in screen coordinates
    EXPECT_EQ(cursor.mResets, 0);
    label->SetDragging(true);
    // While the owner is dragging, leaving its rect keeps the cursor.
    cursor.UpdateCursor(GT::CPointT<long>(1500, 515));
    EXPECT_EQ(cursor.mResets, 0);
    label->SetDragging(false);
    cursor.UpdateCursor(GT::CPointT<long>(1500, 515));
    // Outside the rect and not dragging, the cursor is reset exactly once.
    EXPECT_EQ(cursor.mResets, 1);
    cursor.UpdateCursor(GT::CPointT<long>(1500, 515)); // no owner any more
    EXPECT_EQ(cursor.mResets, 1);
    // A view that goes away while it owns the cursor is forgotten.
    cursor.SetCursor(CZulCursor::TypeArrow, *label);
    f.mViews->Initialize();
    EXPECT_EQ(cursor.GetOwner(), nullptr);
    CZulCursor::sCursor = before;
}

namespace {

class Picker : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 30 by 30 label at (10, 20) inside a 200 by 200 panel.
        ASSERT_TRUE(mF.Build("<textWriter><name>plain</name></textWriter><panelType><type>M</type><name>main</name><size>200,200</size>"
                             "<control><type>label</type><textWriterRef>plain</textWriterRef><name>l</name><position>10,20</position><size>30,30</size>"
                             "</control></panelType><panel><type>M</type></panel>"))
            << mF.mMonitor;
        mF.mViews->OpenRootPanel("main");
        mLabel = mF.Control("main.l");
        // Activating the picker lets mouse and key events move or resize views.
        mF.mViews->mPositionPicker.Activate(true);
    }
    void Mouse(int type, long x, long y, int modifiers = 0)
    {
        CZulMouseInfo info(type, GT::CPointT<long>(x, y), modifiers);
        // The event goes straight to the root panel, in panel coordinates.
        mF.Root().HandleMouse(&info);
    }
    CViewFramework mF;
    CZulControl* mLabel = nullptr;
};

} // namespace

TEST_F(Picker, AMouseDragMovesTheViewAndWritesItsPosition)
{
    struct Case {
        int mModifiers;
        long mDx;
        long mDy;
        const char* mLine;
    };
    // With shift, dx 5 beats dy 3, so only x moves. A move of -50 from 10 would give -40, which is
    // held at 0. Resizing a width of 30 by -40 gives -10, which is held at 4.
    const Case cases[] = {
        {0, 5, 3, "<position>15,23</position>"},
        {1, 5, 3, "<position>15,20</position>"},     // shift: along the farther axis only
        {0, -50, 0, "<position>0,20</position>"},    // stops at the parent's edge
        {2, -40, 0, "<size>4,30</size>"},            // command: resize, at least 4 wide
    };
    for (const Case& c : cases) {
        // Each case starts from the same rect and an empty clipboard.
        mLabel->MoveRect(GT::CRectT<long>(10, 20, 40, 50));
        mF.mClipboard.clear();
        // The command modifier (2) is given at the press and chooses resizing. Shift (1) is given
        // only with the move.
        Mouse(CZulMouseInfo::TypePress, 12, 22, c.mModifiers == 2 ? 2 : 0);
        EXPECT_TRUE(mLabel->IsActive());
        EXPECT_TRUE(mF.mTipBar->IsVisible());
        Mouse(CZulMouseInfo::TypeMove, 12 + c.mDx, 22 + c.mDy, c.mModifiers == 1 ? 1 : 0);
        Mouse(CZulMouseInfo::TypeRelease, 12 + c.mDx, 22 + c.mDy);
        // The release writes the new position to the clipboard, or the new size when resizing.
        EXPECT_EQ(mF.mClipboard, c.mLine);
        EXPECT_FALSE(mLabel->IsDragging());
    }
    // The tip shows the dragged view's absolute name.
    EXPECT_EQ(mF.mTipBar->GetTexts().at(0), "main.l");
}

TEST_F(Picker, ArrowKeysNudgeAndRepeatAfter150ThenEvery30)
{
    mLabel->Activate(true);
    CZulKeyInfo key;
    key.mType = CZulKeyInfo::TypeDown;
    key.mKeyCode = CZulKeyInfo::KeyRight;
    // The key press nudges the view by one straight away.
    EXPECT_TRUE(mF.Root().HandleKey(&key));
    EXPECT_EQ(mLabel->GetRect().left, 11);
    CZulTimerInfo tick;
    mF.mClock.mNow += 149;
    // At 149 ms there is no repeat yet. The first repeat comes at 150, then one every 30.
    mF.Root().HandleTimer(&tick);
    EXPECT_EQ(mLabel->GetRect().left, 11);
    mF.mClock.mNow += 1;
    mF.Root().HandleTimer(&tick);
    EXPECT_EQ(mLabel->GetRect().left, 12);
    mF.mClock.mNow += 30;
    mF.Root().HandleTimer(&tick);
    EXPECT_EQ(mLabel->GetRect().left, 13);
    key.mType = CZulKeyInfo::TypeUp;
    mF.Root().HandleKey(&key);
    // The key release writes the final position to the clipboard.
    EXPECT_EQ(mF.mClipboard, "<position>13,20</position>");
}

TEST_F(Picker, InactiveItOnlyHidesTheTipWhenTheTrackedViewLosesFocus)
{
    mF.mViews->mPositionPicker.Activate(false);
    mLabel->Activate(true);
    mF.mTipBar->SetVisible(true);
    // With the picker off, the press leaves the label where it is.
    Mouse(CZulMouseInfo::TypePress, 12, 22);
    EXPECT_EQ(mLabel->GetRect().left, 10);
    mLabel->Activate(false);
    // Only the loss of focus on the tracked view hides the tip and clears the target.
    EXPECT_FALSE(mF.mTipBar->IsVisible());
    EXPECT_EQ(mF.mViews->mPositionPicker.GetTarget(), nullptr);
}
