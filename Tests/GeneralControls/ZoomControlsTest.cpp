// The zoom bar and zoom button: stepping or dragging the zoom value as their bases do, and the
// activate value that hands the keyboard focus back to the view sharing it.

#include "General/Com/Controls/ZoomControls.h"

#include "KeywordFactory.h"
#include "Tests/GE/Zul/Control/ControlTestSupport.h"

#include "GE/Zul/Control/ZulListControl.h"

#include <gtest/gtest.h>

namespace {

// A list that takes the focus when "lr.list.activate" turns non-zero, standing for the edit view.
const char* kView =
    "<control><type>listControl</type><name>l</name><position>0,100</position><size>200,120</size>"
    "<rowHeight>20</rowHeight><textWriterRef>w0</textWriterRef><headerWriterRef>w1</headerWriterRef>"
    "<currentWriterRef>w2</currentWriterRef><selectWriterRef>w3</selectWriterRef>"
    "<inactiveCurrentWriterRef>w2</inactiveCurrentWriterRef><inactiveSelectWriterRef>w3</inactiveSelectWriterRef>"
    "<firstRowValueRef>lr.list.first</firstRowValueRef><lastRowValueRef>lr.list.end</lastRowValueRef>"
    "<currentRowValueRef>lr.list.current</currentRowValueRef>"
    "<firstVisibleRowValueRef>lr.list.top</firstVisibleRowValueRef>"
    "<lastVisibleRowValueRef>lr.list.bottom</lastVisibleRowValueRef>"
    "<activateValueRef>lr.list.activate</activateValueRef></control>";

// Both zoom types are registered on construction. Build puts a button at (10,10) and a 20×100 bar
// at (40,0), both bound to vs.c.ten, with the same activate fragment in each, followed by the list
// that plays the edit view.
struct SZoomPanel {
    SZoomPanel() { mFactory.Add<CZoomButton>().Add<CZoomBar>(); }
    bool Build(const std::string& activate)
    {
        return f.BuildPanel("<control><type>zoomButton</type><name>b</name><position>10,10</position>"
                            "<bitmapRef>btn2</bitmapRef><valueRef>vs.c.ten</valueRef><deltaValue>4</deltaValue>" +
                            activate +
                            "</control><control><type>zoomBar</type><name>z</name><position>40,0</position>"
                            "<size>20,100</size><bitmapRef>sknob</bitmapRef><valueRef>vs.c.ten</valueRef>" +
                            activate + "</control>" + kView);
    }
    bool ViewFocused() const { return f.Control("main.l")->IsActive(); }
    CKeywordFactory mFactory;
    CControlFramework f;
};

} // namespace

TEST(ZoomControls, ReleasingTheButtonFocusesTheViewEvenWhenTheZoomStayed)
{
    SZoomPanel panel;
    CControlFramework& f = panel.f;
    auto ViewFocused = [&panel] { return panel.ViewFocused(); };
    ASSERT_TRUE(panel.Build("<activateValueRef>lr.list.activate</activateValueRef>")) << f.mMonitor;
    EXPECT_EQ(f.Get<CZoomButton>("b")->GetActivateValue(), f.Value("lr.list.activate"));
    // The press steps vs.c.ten to index 7. The view gets the focus only on release, and the
    // activate value reads 0 again afterward.
    f.Mouse(CZulMouseInfo::TypePress, 12, 12);
    EXPECT_EQ(f.Index("vs.c.ten"), 7);
    EXPECT_FALSE(ViewFocused());
    f.Mouse(CZulMouseInfo::TypeRelease, 12, 12);
    EXPECT_TRUE(ViewFocused());
    EXPECT_EQ(f.Integer("lr.list.activate"), 0);

    // At the top of its range the zoom does not move; the view still gets the focus back.
    f.Control("main.l")->Activate(false);
    // The first click takes the index from 7 to 10. The second leaves it at 10, yet still hands
    // the focus back.
    f.Click(12, 12);
    f.Click(12, 12);
    EXPECT_EQ(f.Index("vs.c.ten"), 10);
    EXPECT_TRUE(ViewFocused());
}

TEST(ZoomControls, TheBarFocusesTheViewAtTheEndOfItsDrag)
{
    SZoomPanel panel;
    CControlFramework& f = panel.f;
    auto ViewFocused = [&panel] { return panel.ViewFocused(); };
    ASSERT_TRUE(panel.Build("<activateValueRef>lr.list.activate</activateValueRef>")) << f.mMonitor;
    // The drag runs from near the bar's bottom (y = 95) to near its top (y = 5). Mid-drag moves do
    // not hand over the focus.
    f.Mouse(CZulMouseInfo::TypePress, 45, 95);
    f.Mouse(CZulMouseInfo::TypeMove, 45, 5);
    EXPECT_FALSE(ViewFocused());
    f.Mouse(CZulMouseInfo::TypeRelease, 45, 5);
    EXPECT_TRUE(ViewFocused());
    EXPECT_EQ(f.Integer("lr.list.activate"), 0);
}

TEST(ZoomControls, WithoutAnActivateValueTheyAreTheirBases)
{
    // Both an empty fragment and a reference to a value that does not exist leave GetActivateValue
    // null, with no message in the monitor. The button still steps the zoom to 7, and the view
    // stays unfocused.
    for (const char* activate : {"", "<activateValueRef>lr.list.nothing</activateValueRef>"}) {
        SCOPED_TRACE(activate);
        SZoomPanel fresh;
        ASSERT_TRUE(fresh.Build(activate)) << fresh.f.mMonitor;
        EXPECT_EQ(fresh.f.Get<CZoomButton>("b")->GetActivateValue(), nullptr);
        EXPECT_EQ(fresh.f.Get<CZoomBar>("z")->GetActivateValue(), nullptr);
        fresh.f.Click(12, 12);
        EXPECT_EQ(fresh.f.Index("vs.c.ten"), 7);
        EXPECT_FALSE(fresh.ViewFocused());
        EXPECT_EQ(fresh.f.mMonitor, "");
    }
}
