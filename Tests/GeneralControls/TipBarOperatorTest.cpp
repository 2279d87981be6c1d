// The editor's tip-bar operator: the delay and duration of a tip, restarts by pointer moves,
// hiding on keys and wheels, the one operator that shows tips, and its attribute.

#include "General/Com/Controls/TipBarOperator.h"

#include "Tests/GE/Zul/Control/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts how often it is asked to fill the tip bar.
class CCountingTipOperator : public CTipBarOperator {
public:
    using CTipBarOperator::CTipBarOperator;
    // Counts the calls instead of filling the tip bar. The tests read mUpdates before and after a
    // tick to show that showing a tip asks for its text exactly once.
    void Update() override { ++mUpdates; }
    int mUpdates = 0;
};

// Two unlatch buttons, a at (10,10) and b at (40,10), with the counting operator bound to a. Most
// tests drive the fixture's own operator; a second operator is made only where two operators must
// compete.
struct TipFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(f.BuildPanel("<control><type>unlatchButton</type><name>a</name><position>10,10</position>"
                                 "<bitmapRef>btn2</bitmapRef></control>"
                                 "<control><type>unlatchButton</type><name>b</name><position>40,10</position>"
                                 "<bitmapRef>btn2</bitmapRef></control>"))
            << f.mMonitor;
        a = f.Control("main.a");
        b = f.Control("main.b");
        tip = std::make_unique<CCountingTipOperator>(*a);
    }
    // Every test must end with no operator registered as the set-up one. That is why the restart
    // test deactivates its operator before it returns.
    void TearDown() override { EXPECT_EQ(CTipBarOperator::sSetupOperator, nullptr); }
    void SetupAt(CTipBarOperator& op, long x, long y)
    {
        CZulMouseInfo info(CZulMouseInfo::TypeMove, GT::CPointT<long>(x, y));
        op.Setup(&info);
    }
    // Moves the clock to the time and gives the operator its tick; whether the tip shows.
    bool At(std::int64_t time, CTipBarOperator* op = nullptr)
    {
        f.mClock.mNow = time;
        CZulTimerInfo info;
        // A tick is never consumed by the operator. The return value checked is whether the tip
        // bar shows after the tick.
        EXPECT_FALSE((op != nullptr ? op : tip.get())->HandleTimer(&info));
        return f.mTipBar->IsVisible();
    }
    void Focus(CZulControl* control, CTipBarOperator& op)
    {
        // The control is activated before the operator, matching how focus reaches a control
        // before its tip operator.
        control->Activate(true);
        op.Activate(true);
    }
    CControlFramework f;
    CZulControl* a = nullptr;
    CZulControl* b = nullptr;
    std::unique_ptr<CCountingTipOperator> tip;
};

} // namespace

// Set-up happens at clock 1000 with the pointer at (5,5) in control a. The tip shows at 1000 + 500
// = 1500 and hides at 1500 + 4000 = 5500. The tip point is (10+5, 10+5+10) = (15,25), and the bar
// lands at that point shifted by (1000,500).
TEST_F(TipFixture, ShowsAfterTheDelayForTheDuration)
{
    Focus(a, *tip);
    EXPECT_TRUE(tip->IsActive());
    SetupAt(*tip, 5, 5); // at 1000
    EXPECT_EQ(tip->GetTipPoint(), GT::CPointT<long>(15, 25));
    EXPECT_EQ(tip->GetShowTime(), 1500);
    EXPECT_EQ(tip->GetHideTime(), 5500);
    EXPECT_FALSE(At(1499));
    const int updates = tip->mUpdates;
    // The tick at the show time both shows the bar and asks for its text once.
    EXPECT_TRUE(At(1500));
    EXPECT_EQ(tip->mUpdates, updates + 1);
    EXPECT_EQ(f.mTipBar->GetPosition(), GT::CPointT<long>(1015, 525));
    EXPECT_TRUE(At(5499));
    // Reaching the hide time hides the tip, deactivates the operator and zeroes its show time.
    EXPECT_FALSE(At(5500));
    EXPECT_FALSE(tip->IsActive());
    EXPECT_EQ(tip->GetShowTime(), 0);
    // Nothing more until a new set-up while focused.
    EXPECT_FALSE(At(9000));
}

// A set-up at an unchanged point keeps the old show time of 1500. A move to (6,5) at 1600 restarts
// the delay to 1600 + 500 = 2100.
TEST_F(TipFixture, AMovedPointerRestartsTheDelayAndAStillOneDoesNot)
{
    Focus(a, *tip);
    SetupAt(*tip, 5, 5);
    f.mClock.mNow = 1300;
    SetupAt(*tip, 5, 5);
    EXPECT_TRUE(At(1500));
    f.mClock.mNow = 1600;
    SetupAt(*tip, 6, 5);
    EXPECT_EQ(tip->GetShowTime(), 2100);
    // The shown tip stays until the next tick decides.
    EXPECT_FALSE(At(1700));
    EXPECT_TRUE(At(2100));
    // Deactivating the operator clears the set-up operator, which the fixture's TearDown checks.
    tip->Activate(false);
}

TEST_F(TipFixture, KeysAndWheelsHideTheTipUntilANewSetup)
{
    // Pass 0 hides the tip with a key and pass 1 with a wheel. y is 5 + input so that each pass
    // sets up at a fresh point.
    for (int input = 0; input < 2; ++input) {
        SCOPED_TRACE(input);
        Focus(a, *tip);
        SetupAt(*tip, 5, 5 + input);
        ASSERT_TRUE(At(f.mClock.mNow + 500));
        CZulKeyInfo key;
        CZulWheelInfo wheel(GT::CPointT<long>(5, 5), 1000.0, 0, 0);
        EXPECT_FALSE(input == 0 ? tip->HandleKey(&key) : tip->HandleWheel(&wheel));
        EXPECT_FALSE(f.mTipBar->IsVisible());
        // The hide clears the bar's text: either no lines or one empty line.
        EXPECT_TRUE(f.mTipBar->GetTexts().empty() || f.mTipBar->GetTexts() == std::vector<std::string>{""});
        EXPECT_EQ(CTipBarOperator::sSetupOperator, nullptr);
        EXPECT_FALSE(At(f.mClock.mNow + 100));
    }
}

// Focusing b takes the focus from a, so only the second operator's tick shows a tip. b is at
// (40,10), so the pointer at (45,5) gives a tip point of (55,25) and a bar at (1055,525).
TEST_F(TipFixture, OnlyTheLatestSetupShowsAndAGoneOperatorLeavesNoTrace)
{
    auto other = std::make_unique<CTipBarOperator>(*b);
    Focus(a, *tip);
    SetupAt(*tip, 5, 5);
    Focus(b, *other);
    SetupAt(*other, 45, 5);
    EXPECT_EQ(CTipBarOperator::sSetupOperator, other.get());
    // The first operator lost the focus with its control; the tick is the second's.
    EXPECT_FALSE(At(1500, tip.get()));
    EXPECT_TRUE(At(1500, other.get()));
    EXPECT_EQ(f.mTipBar->GetPosition(), GT::CPointT<long>(1055, 525));
    // Destroying the set-up operator clears sSetupOperator. After that, a tick to the first
    // operator fills nothing.
    other.reset();
    EXPECT_EQ(CTipBarOperator::sSetupOperator, nullptr);
    const int updates = tip->mUpdates;
    At(1600, tip.get());
    EXPECT_EQ(tip->mUpdates, updates);
}

// A missing useTipBar defaults to showing the tip bar. "1" and "0" are the only accepted numbers.
// Any other number, or any text that is not a number, is an error, reported with the control's
// name and the text.
TEST_F(TipFixture, TheUseTipBarAttribute)
{
    struct Case {
        const char* mText;
        long mResult;
        const char* mMessage;
    };
    const Case cases[] = {
        {nullptr, CTipBarOperator::ConvertTipBar, ""},
        {"1", CTipBarOperator::ConvertTipBar, ""},
        {"0", CTipBarOperator::ConvertNoTipBar, ""},
        {"2", CTipBarOperator::ConvertError, "Use tip bar value must be 0 or 1. : main.a : 2\n"},
        {"-1", CTipBarOperator::ConvertError, "Use tip bar value must be 0 or 1. : main.a : -1\n"},
        {"yes", CTipBarOperator::ConvertError, "Use tip bar description is invalid. : main.a : yes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText != nullptr ? c.mText : "none");
        CZulElementDefs elements;
        elements.push_back(CZulElementDef("other", "x"));
        if (c.mText != nullptr) {
            elements.push_back(CZulElementDef("useTipBar", c.mText));
        }
        f.mMonitor.clear();
        CTipBarOperator op(*a);
        EXPECT_EQ(op.ConvertFromElementDefs(elements), c.mResult);
        EXPECT_EQ(f.mMonitor, c.mMessage);
        // The unrelated element stays first. On success the useTipBar element is taken out of the
        // list, leaving one element.
        EXPECT_EQ(elements.front().mName, "other");
        if (c.mResult != CTipBarOperator::ConvertError) {
            EXPECT_EQ(elements.size(), 1u);
        }
    }
}
