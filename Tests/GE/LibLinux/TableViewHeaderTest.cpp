#include "GE/LibLinux/HIToolbox/TableViewHeader.h"
#include "Platform/Ui/WidgetClass.h"
#include "TestTable.h"
#include "WidgetTestSupport.h"

#include "Platform/Draw/Image.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

namespace UI = Platform::Ui;

struct SHeaderFixture {
    std::unique_ptr<CTestTable> table;
    std::unique_ptr<CTableViewHeader> header;
    WidgetTest::SWindow window{300, 200};

    SHeaderFixture() {
        CTestTable::Register();
        static bool registered = [] {
            CTableViewHeader probe;
            CEventList events;
            return probe.RegisterSubclass(&CTableViewHeader::Make, events);
        }();
        EXPECT_TRUE(registered);
        table = std::make_unique<CTestTable>();
        EXPECT_TRUE(table->Init(window.Content(), CGRectMake(0, 30, 300, 170), true, true, nullptr));
        header = std::make_unique<CTableViewHeader>();
        EXPECT_TRUE(header->Init(window.Content(), CGRectMake(0, 0, 300, 99), true, true, nullptr));
        table->LinkScrollableView(header.get());
        header->SetHorzScrollableLinkMode(kLinkSameOrigin);
    }
    ~SHeaderFixture() { UI::SetPointerTrackerForTesting(nullptr); }

    // The pointer as the tracking loop will see it: moves, then the release.
    void Script(std::deque<UI::STrackStep> steps) {
        auto shared = std::make_shared<std::deque<UI::STrackStep>>(std::move(steps));
        UI::SetPointerTrackerForTesting([shared](UI::WidgetRef) {
            UI::STrackStep step{0, 0, true};
            if (!shared->empty()) {
                step = shared->front();
                shared->pop_front();
            }
            return step;
        });
    }
    void Press(float x, float y) {
        short part = 1;
        long col = header->FindColByPoint(header->LocalToImagePoint({x, y}));
        header->TrackCell(col, 0, {x, y}, 0, part);
    }
};

TEST(TableViewHeader, TakesItsColumnsFromTheTableAndTheThemeHeight) {
    QX_NEED_DISPLAY();
    SHeaderFixture f;
    CGRect frame;
    f.header->GetFrameRect(frame);
    EXPECT_EQ(frame.size.height, f.header->GetHeaderHeight());
    EXPECT_GT(f.header->GetHeaderHeight(), 0);
    EXPECT_EQ(f.header->GetTableProperty(kTableMetrics, kMetricColCount, 0, 0, 0, 0), 2);
    EXPECT_EQ(f.header->GetTableProperty(kTableMetrics, kMetricColWidth, 1, 0, 0, 0), 70);
    CTableViewHeader lone;
    EXPECT_EQ(lone.GetSortCol(), -1);
    EXPECT_EQ(lone.GetTableProperty(kTableMetrics, kMetricColCount, 0, 0, 0, 0), 0);
    // The header follows the table sideways.
    f.table->widths = {400, 400};
    f.table->ScrollColIntoFrame(1);
    EXPECT_EQ(f.header->GetOrigin().x, f.table->GetOrigin().x);
    EXPECT_GT(f.header->GetOrigin().x, 0);
}

TEST(TableViewHeader, ClicksSortAndASecondClickReverses) {
    QX_NEED_DISPLAY();
    SHeaderFixture f;
    struct SCase {
        float x;
        float releaseX;
        long sortCol;
        long order;
    };
    const SCase cases[] = {
        {10, 12, 0, 1},   // no sort column yet: the clicked one, order 1
        {10, 12, 0, 2},   // the sort column again: reversed
        {10, 12, 0, 1},   // and back
        {60, 70, 1, 1},   // another column takes the order the previous one had
        {10, 12, 0, 1},
        {10, 12, 0, 2},
        {60, 70, 1, 2},
        {60, 200, 1, 2},  // released outside the button: nothing changes
    };
    for (const SCase& c : cases) {
        f.Script({{c.x + 1, 5, false}, {c.releaseX, 5, true}});
        f.Press(c.x, 5);
        EXPECT_EQ(f.table->sortCol, c.sortCol) << c.x << " " << c.releaseX;
        EXPECT_EQ(f.table->sortOrders[std::size_t(c.sortCol)], c.order) << c.x << " " << c.releaseX;
    }
}

TEST(TableViewHeader, DraggingAnEdgeResizesWithinTheTablesLimits) {
    QX_NEED_DISPLAY();
    SHeaderFixture f;
    f.table->minWidth = -40;  // a table that allows less than nothing still gets 0 at least
    f.Script({{80, 5, false}, {-300, 5, false}, {500, 5, false}, {500, 5, true}});
    f.Press(47, 5);
    EXPECT_EQ(f.table->widths[0], 200);  // the greatest width
    EXPECT_EQ(f.header->GetTableProperty(kTableMetrics, kMetricColWidth, 0, 0, 0, 0), 200);
    ASSERT_GE(f.table->log.size(), 2u);
    EXPECT_EQ(f.table->log.front(), "thsr 0");
    EXPECT_EQ(f.table->log.back(), "ther 0");
    f.table->minWidth = -40;
    f.Script({{-300, 5, false}, {-300, 5, true}});
    f.Press(197, 5);
    EXPECT_EQ(f.table->widths[0], 0);

    // A column that is not resizable sorts from its edge instead.
    f.table->resizable = 0;
    f.table->widths = {50, 70};
    f.Script({{48, 5, true}});
    f.Press(47, 5);
    EXPECT_EQ(f.table->sortCol, 0);
    EXPECT_EQ(f.table->widths[0], 50);
}

TEST(TableViewHeader, ADoubleClickIsReportedOnce) {
    QX_NEED_DISPLAY();
    SHeaderFixture f;
    EXPECT_EQ(f.header->ClickCell(1, 0, {60, 5}, 1, 0, 1), eventNotHandledErr);
    EXPECT_EQ(f.header->ClickCell(1, 0, {60, 5}, 1, 0, 2), eventNotHandledErr);
    EXPECT_EQ(f.table->log, std::vector<std::string>{"thdc 1"});
}

}  // namespace

namespace {

TEST(TableViewHeader, DrawsTitlesCutWithAnEllipsisAndTheSortArrow) {
    QX_NEED_DISPLAY();
    SHeaderFixture f;
    f.table->widths = {60, 90, 60};
    f.table->sortOrders = {0, 2, 0};
    f.table->sortCol = 1;
    f.table->titles = {"Number", "A title far too long for its button", ""};
    Draw::CImage shot;
    ASSERT_TRUE(UI::RenderToImage(f.header->GetViewRef(), shot));
    const int h = shot.Height();
    EXPECT_GT(WidgetTest::DarkPixels(shot, 5, 2, 55, h - 2), 0);     // "Number"
    EXPECT_EQ(WidgetTest::DarkPixels(shot, 156, 2, 200, h - 2), 0);  // the third column has no title
    // The long title is cut (its ellipsis ends before the arrow's room) and the arrow sits at
    // the button's right.
    EXPECT_GT(WidgetTest::DarkPixels(shot, 65, 2, 130, h - 2), 0);
    // The theme draws the arrow in a mid grey, darker than the button and its edge lines.
    EXPECT_GT(WidgetTest::DarkPixels(shot, 138, 2, 146, h - 2, 0xA8), 0);
}

}  // namespace
