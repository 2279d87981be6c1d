// The voice monitor: invisible, never edited, and no obstacle to the timer ticks of the controls
// after it.

#include "General/Com/Controls/VoiceMonitor.h"

#include "KeywordFactory.h"
#include "Tests/GE/Zul/Control/ControlTestSupport.h"

#include "GE/Zul/Control/ZulListControl.h"

#include <gtest/gtest.h>

namespace {

const char* kMonitor = "<control><type>voiceMonitor</type><name>v</name><position>0,0</position><size>40,20</size>"
                       "<textWriterRef>w0</textWriterRef><valueRef>vs.c.n</valueRef></control>";

// A list of 50 rows after the monitor, 10 rows visible.
const char* kList =
    "<control><type>listControl</type><name>l</name><position>0,40</position><size>200,220</size>"
    "<rowHeight>20</rowHeight><textWriterRef>w0</textWriterRef><headerWriterRef>w1</headerWriterRef>"
    "<currentWriterRef>w2</currentWriterRef><selectWriterRef>w3</selectWriterRef>"
    "<inactiveCurrentWriterRef>w2</inactiveCurrentWriterRef><inactiveSelectWriterRef>w3</inactiveSelectWriterRef>"
    "<firstRowValueRef>lr.list.first</firstRowValueRef><lastRowValueRef>lr.list.end</lastRowValueRef>"
    "<currentRowValueRef>lr.list.current</currentRowValueRef>"
    "<firstVisibleRowValueRef>lr.list.top</firstVisibleRowValueRef>"
    "<lastVisibleRowValueRef>lr.list.bottom</lastVisibleRowValueRef></control>";

// The factory registers CVoiceMonitor before the build so that the "voiceMonitor" type resolves.
// The panel puts the monitor first and the list after it.
struct VoiceMonitorFixture : ::testing::Test {
    void SetUp() override
    {
        mFactory.Add<CVoiceMonitor>();
        ASSERT_TRUE(f.BuildPanel(std::string(kMonitor) + kList)) << f.mMonitor;
        monitor = f.Get<CVoiceMonitor>("v");
        ASSERT_NE(monitor, nullptr);
    }
    CKeywordFactory mFactory;
    CControlFramework f;
    CVoiceMonitor* monitor = nullptr;
};

} // namespace

TEST_F(VoiceMonitorFixture, DrawsNothingAndOpensNoEditor)
{
    EXPECT_EQ(monitor->GetType(), "voiceMonitor");
    EXPECT_EQ(monitor->GetText(), "");
    // Drawing records no lines. A click on the monitor opens no editor and leaves vs.c.n at 64.
    f.Draw(monitor);
    EXPECT_TRUE(f.mDraws.mLines.empty());
    f.Click(5, 5);
    EXPECT_EQ(f.mEdit.mCount, 0);
    EXPECT_EQ(f.Integer("vs.c.n"), 64);
}

TEST_F(VoiceMonitorFixture, AListAfterItStillRepeatsItsKeysOnTicks)
{
    auto* list = f.Get<CZulListControl>("l");
    ASSERT_NE(list, nullptr);
    list->Activate(true);
    CZulKeyInfo key;
    key.mType = CZulKeyInfo::TypeDown;
    key.mKeyCode = CZulKeyInfo::KeyDown;
    // One key-down moves the current row from 0 to 1. The ticks that follow keep repeating the
    // key, moving it to 2 and then 3, so the monitor placed before the list does not stop the
    // list's ticks.
    ASSERT_TRUE(list->HandleKey(&key));
    EXPECT_EQ(f.Integer("lr.list.current"), 1);
    f.Tick(200);
    EXPECT_EQ(f.Integer("lr.list.current"), 2);
    f.Tick(1);
    EXPECT_EQ(f.Integer("lr.list.current"), 3);
}
