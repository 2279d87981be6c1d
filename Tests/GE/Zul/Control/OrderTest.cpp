// The order in which a panel hands each kind of record to its children, and how often a large
// refresh reaches each view.

#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// CRecorder has no pointer to the fixture, so it logs through this static. SetUp points it at the
// fixture's log, and TearDown clears it.
std::vector<std::string>* sLog = nullptr;

// Logs every record it is offered and takes none.
class CRecorder : public CZulControl {
public:
    static const std::string& Type()
    {
        static const std::string sType = "recorder";
        return sType;
    }
    // "recorder" is the type name the script uses for these controls.
    const std::string& GetType() const override { return Type(); }
    void Draw(UL::ADrawInfo*) override { Log("draw"); }
    bool HandleMouse(CZulMouseInfo*) override { return Log("mouse"); }
    bool HandleWheel(CZulWheelInfo*) override { return Log("wheel"); }
    bool HandleTimer(CZulTimerInfo*) override { return Log("timer"); }
    bool HandleDragDrop(CZulDragDropInfo*) override { return Log("drop"); }
    // Only a non-empty value list is logged. The result is still left to CZulControl::Update.
    bool Update(const std::vector<CZulValue*>& values) override
    {
        if (!values.empty()) {
            Log("update");
        }
        return CZulControl::Update(values);
    }

private:
    // Returning false takes no record, so each record goes on to every child. Each entry names the
    // child by its absolute name.
    bool Log(const char* what)
    {
        sLog->push_back(std::string(what) + " " + GetAbsoluteName());
        return false;
    }
};

class Order : public ::testing::Test {
protected:
    void SetUp() override
    {
        sLog = &mLog;
        // The script sets up one int1x7 value vs.l.a and a Sub panel holding recorder r bound to
        // it. Panel type M holds Sub panels p1 and p2, then recorders c1 and c2 with no reference.
        // It is opened as main with reverseHandleMouse 0 and as rev with 1.
        ASSERT_TRUE(mF.Build("<structType><type>L</type><name>l</name><address>00 00</address>"
                             "<value><type>int1x7</type><name>a</name></value></structType>"
                             "<structType><type>R</type><name>vs</name><address>10 00 00 00</address>"
                             "<struct><type>L</type></struct></structType><struct><type>R</type></struct>"
                             "<panelType><type>Sub</type><name>$n</name><size>100,100</size>"
                             "<control><type>recorder</type><name>r</name><size>100,100</size>"
                             "<valueRef>vs.l.a</valueRef></control></panelType>"
                             "<panelType><type>M</type><name>$nm</name><size>100,100</size>"
                             "<reverseHandleMouse>$rev</reverseHandleMouse>"
                             "<panel><type>Sub</type><n>p1</n></panel><panel><type>Sub</type><n>p2</n></panel>"
                             "<control><type>recorder</type><name>c1</name><size>100,100</size></control>"
                             "<control><type>recorder</type><name>c2</name><size>100,100</size></control>"
                             "</panelType><panel><type>M</type><nm>main</nm><rev>0</rev></panel>"
                             "<panel><type>M</type><nm>rev</nm><rev>1</rev></panel>"))
            << mF.mMonitor;
        mF.mViews->OpenRootPanel("main");
        // Clearing drops anything that opening the root logged, so each test counts only its own
        // records.
        mLog.clear();
    }
    void TearDown() override { sLog = nullptr; }

    TAppFactory<CRecorder> mApp;
    CViewFramework mF;
    std::vector<std::string> mLog;
};

} // namespace

TEST_F(Order, EachKindOfRecordVisitsTheChildrenInItsOwnOrder)
{
    using V = std::vector<std::string>;
    const GT::CPointT<long> at(5, 5);
    CZulMouseInfo mouse(CZulMouseInfo::TypePress, at);
    EXPECT_FALSE(mF.Root(0).HandleMouse(&mouse));
    // Mouse records go to the controls last to first, then to the child panels last to first.
    EXPECT_EQ(mLog, (V{"mouse main.c2", "mouse main.c1", "mouse main.p2.r", "mouse main.p1.r"}));

    mLog.clear();
    CZulWheelInfo wheel(at, 1000.0);
    EXPECT_FALSE(mF.Root(0).HandleWheel(&wheel));
    // Wheel, drop, timer and draw records all go to the child panels first, then to the controls,
    // in script order.
    EXPECT_EQ(mLog, (V{"wheel main.p1.r", "wheel main.p2.r", "wheel main.c1", "wheel main.c2"}));

    mLog.clear();
    CZulDragDropInfo drop;
    drop.mPoint = at;
    EXPECT_FALSE(mF.Root(0).HandleDragDrop(&drop));
    EXPECT_EQ(mLog, (V{"drop main.p1.r", "drop main.p2.r", "drop main.c1", "drop main.c2"}));

    // The timer tick does not look at any point.
    mLog.clear();
    CZulTimerInfo tick;
    EXPECT_FALSE(mF.Root(0).HandleTimer(&tick));
    EXPECT_EQ(mLog, (V{"timer main.p1.r", "timer main.p2.r", "timer main.c1", "timer main.c2"}));

    mLog.clear();
    CFakeDrawInfo draw;
    mF.Root(0).Draw(&draw);
    EXPECT_EQ(mLog, (V{"draw main.p1.r", "draw main.p2.r", "draw main.c1", "draw main.c2"}));

    // Outside the window's panel nothing is offered a point record.
    mLog.clear();
    // x 100 lies just past the 100-wide panel, so no child is offered the press.
    CZulMouseInfo outside(CZulMouseInfo::TypePress, GT::CPointT<long>(100, 5));
    EXPECT_FALSE(mF.Root(0).HandleMouse(&outside));
    EXPECT_TRUE(mLog.empty());

    // With "reverseHandleMouse" the child panels come first, each list first to last.
    mF.mViews->OpenRootPanel("rev");
    mLog.clear();
    // The rev panel is root 1. With reverseHandleMouse the mouse takes the same order as the draw.
    EXPECT_FALSE(mF.Root(1).HandleMouse(&mouse));
    EXPECT_EQ(mLog, (V{"mouse rev.p1.r", "mouse rev.p2.r", "mouse rev.c1", "mouse rev.c2"}));
}

TEST_F(Order, MoreThanOneChunkReachesEveryViewOncePerChunk)
{
    CZulValue* a = mF.Value("vs.l.a");
    // 8193 values are more than one chunk, so each view must be updated twice. That includes c2,
    // which refers to no value, and progress must start only once for the whole update.
    std::vector<CZulValue*> values(8193, a);
    mF.mViews->Update(values);
    EXPECT_EQ(std::count(mLog.begin(), mLog.end(), "update main.p1.r"), 2);
    EXPECT_EQ(std::count(mLog.begin(), mLog.end(), "update main.c1"), 2);
    EXPECT_EQ(std::count(mLog.begin(), mLog.end(), "update main.p2.r"), 2);
    // Controls without a reference to a changed value are still offered every chunk.
    EXPECT_EQ(std::count(mLog.begin(), mLog.end(), "update main.c2"), 2);
    EXPECT_EQ(mF.mProgress->mStarts, 1);
}
