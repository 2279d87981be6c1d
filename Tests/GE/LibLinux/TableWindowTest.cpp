// The table and its header in a window on the X server, driven with xdotool as a user
// would; screenshots of each state land in the build folder.

#include "GE/LibLinux/HIToolbox/ScrollView.h"
#include "GE/LibLinux/HIToolbox/TableViewHeader.h"
#include "TestTable.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

namespace UI = Platform::Ui;

using WidgetTest::Screenshot;
using WidgetTest::Xdotool;

// A 320 x 220 window with the header across its top and, below it, a scroller holding the table;
// the constructor returns only after the header shows and the window origin is known.
struct STableWindow {
    const std::string title;
    UI::WidgetRef window;
    CScrollView scroller;
    std::unique_ptr<CTestTable> table;
    std::unique_ptr<CTableViewHeader> header;

    explicit STableWindow(const std::string& name) : title(name), window(UI::CreateWindow(name, 320, 220)) {
        CTestTable::Register();
        // The lambda runs once per process, and every later construction checks that first result
        // again.
        static bool registered = [] {
            CTableViewHeader probe;
            CEventList events;
            return probe.RegisterSubclass(&CTableViewHeader::Make, events);
        }();
        EXPECT_TRUE(registered);
        UI::WidgetRef content = UI::ContentOf(window);
        header = std::make_unique<CTableViewHeader>();
        EXPECT_TRUE(header->Init(content, CGRectMake(0, 0, 320, 10), true, true, nullptr));
        // The scroller starts under whatever height the header reports, not the 10 it was created
        // with; with 20 it would span y 20 to 220.
        const float top = float(header->GetHeaderHeight());
        EXPECT_TRUE(scroller.Init(content, CGRectMake(0, top, 320, 220 - top), true,
                                  kHIScrollViewOptionsVertScroll | kHIScrollViewOptionsHorizScroll));
        table = std::make_unique<CTestTable>();
        EXPECT_TRUE(table->Init(nullptr));
        EXPECT_TRUE(table->AddToSuperView(scroller.GetViewRef()));
        // Two columns of 90 fill 180 of the 320 pixels; both sort orders at 0 mean no column
        // starts sorted.
        table->widths = {90, 90};
        table->sortOrders = {0, 0};
        table->rows = 30;
        table->titles = {"Number", "A rather long column title"};
        table->LinkScrollableView(header.get());
        // With the same origin, scrolling the table sideways moves the header too, which the
        // scroll test checks.
        header->SetHorzScrollableLinkMode(kLinkSameOrigin);
        UI::ShowWindow(window);
        // WindowOrigin fills the x and y members; their initializers have already run, since all
        // members are set before the constructor body.
        EXPECT_TRUE(WidgetTest::WaitFor([&] { return UI::IsVisible(header->GetViewRef()) && UI::WindowOrigin(window, x, y); }));
        // The condition never holds, so this just runs the loop for one second.
        WidgetTest::WaitFor([] { return false; }, 1);  // let the first drawing settle
    }
    ~STableWindow() {
        // The views are released while their window still exists, then pending events are
        // dispatched.
        header.reset();
        table.reset();
        UI::DestroyWindow(window);
        UI::WidgetRelease(window);
        UI::ProcessPending();
    }
    double x = 0, y = 0;
};

TEST(TableWindow, HeaderClicksSortAndReverseTheRows) {
    QX_NEED_DISPLAY();
    QX_NEED_TOOLS("xdotool", "import");
    STableWindow w("Table Sort Test");
    Screenshot(w.title, "table-unsorted");
    // A click in the middle of the first header button.
    Xdotool(w.title, "mousemove --window %1 30 8 click 1");
    // With 30 rows an ascending sort orders rows 0 to 29.
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return w.table->sortCol == 0; }));
    EXPECT_EQ(w.table->order.front(), 0);
    EXPECT_EQ(w.table->order.back(), 29);
    Screenshot(w.title, "table-sorted");
    // Far enough in time from the first that it is no double click.
    WidgetTest::WaitFor([] { return false; }, 1);
    Xdotool(w.title, "mousemove --window %1 32 8 click 1");
    // The second click on the same column sets its order to 2, which reverses the rows, so row 29
    // comes first.
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return w.table->sortOrders[0] == 2; }));
    EXPECT_EQ(w.table->order.front(), 29);
    Screenshot(w.title, "table-reversed");
}

TEST(TableWindow, DraggingAHeaderEdgeResizesHeaderAndTable) {
    QX_NEED_DISPLAY();
    QX_NEED_TOOLS("xdotool", "import");
    STableWindow w("Table Resize Test");
    w.table->maxWidth = 150;
    // The drag starts 3 pixels left of the first column's right edge at 90 and ends at 300, well
    // past the 150 limit set above.
    Xdotool(w.title, "mousemove --window %1 87 8 mousedown 1 mousemove --window %1 120 8 sleep 0.2 "
                     "mousemove --window %1 300 8 sleep 0.2 mouseup 1");
    // The drag is finished once the last logged action is "ther" with value 0.
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return !w.table->log.empty() && w.table->log.back() == "ther 0"; }));
    EXPECT_EQ(w.table->widths[0], 150);  // held at the table's greatest width
    EXPECT_EQ(w.header->GetTableProperty(kTableMetrics, kMetricColWidth, 0, 0, 0, 0), 150);
    EXPECT_EQ(w.table->sortCol, -1);  // a resize is no click
    Screenshot(w.title, "table-resized");
}

TEST(TableWindow, ADoubleClickOnTheHeaderIsReportedOnce) {
    QX_NEED_DISPLAY();
    QX_NEED_TOOLS("xdotool", "import");
    STableWindow w("Table Double Test");
    // At x 130 both clicks hit the second column (90 to 180).
    Xdotool(w.title, "mousemove --window %1 130 8 click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WidgetTest::WaitFor([&] {
        for (const auto& line : w.table->log)
            if (line == "thdc 1") return true;
        return false;
    }));
    // A second of loop time lets any late duplicate report arrive before counting.
    WidgetTest::WaitFor([] { return false; }, 1);
    int reports = 0;
    for (const auto& line : w.table->log) reports += line == "thdc 1";
    EXPECT_EQ(reports, 1);
}

}  // namespace

namespace {

TEST(TableWindow, TheScrollerMovesTheTableAndTheHeaderFollowsSideways) {
    QX_NEED_DISPLAY();
    QX_NEED_TOOLS("xdotool", "import");
    STableWindow w("Table Scroll Test");
    // At 400 pixels the columns are wider than the 320-pixel window, so there is room to scroll
    // sideways.
    w.table->widths = {200, 200};
    w.table->Invoke(FourCC("msic"), w.table.get(), nullptr);
    // The wheel over the table: the scroller's bars move and the table's origin with them.
    Xdotool(w.title, "mousemove --window %1 100 120 click 5 click 5 click 5");
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return w.table->GetOrigin().y > 0; }));
    EXPECT_EQ(w.header->GetOrigin().y, 0);
    Xdotool(w.title, "mousemove --window %1 100 120 click 7 click 7 click 7");
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return w.table->GetOrigin().x > 0; }));
    EXPECT_EQ(w.header->GetOrigin().x, w.table->GetOrigin().x);
    Screenshot(w.title, "table-scrolled");
}

}  // namespace
