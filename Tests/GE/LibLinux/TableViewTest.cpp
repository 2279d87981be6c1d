/*
 * Tests for CTestTable, a table view whose columns, rows, selection, sort orders and refresh log
 * are plain fields the tests set and read. The expected numbers follow from its defaults: columns
 * 50 and 70 wide and three rows 20 high. MakeTable builds each table without a parent. Only the
 * drawing test places one in a window and renders it.
 */
#include "TestTable.h"
#include "WidgetTestSupport.h"

#include "Platform/Draw/Canvas.h"
#include "Platform/Draw/Image.h"
#include "Platform/Ui/WidgetTheme.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace UI = Platform::Ui;

// Registration comes before creation. The default frame is 300 by 100.
std::unique_ptr<CTestTable> MakeTable(CGRect frame = CGRectMake(0, 0, 300, 100)) {
    CTestTable::Register();
    auto table = std::make_unique<CTestTable>();
    EXPECT_TRUE(table->Init(nullptr));
    table->SetFrameRect(frame);
    return table;
}

TEST(TableView, FindsColumnsByTheirRightEdges) {
    QX_NEED_DISPLAY();
    auto table = MakeTable();
    struct SCase {
        float x;
        long col;
    };
    // Points left of everything fall in column 0. x = 120 is past the last column and gives 2, one
    // past the last index.
    for (const SCase& c : {SCase{-5, 0}, SCase{49, 0}, SCase{50, 1}, SCase{119, 1}, SCase{120, 2}})
        EXPECT_EQ(table->FindColByPoint({c.x, 0}), c.col) << c.x;
    EXPECT_EQ(table->GetImageColOrigin(2), 120);
    // An index beyond the one-past-the-end column has origin 0.
    EXPECT_EQ(table->GetImageColOrigin(3), 0);
    long col = 0, row = 0;
    EXPECT_TRUE(table->FindCellByPoint({60, 45}, col, row));
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 2);
    // y = 61 is below the three 20-high rows, so no cell is found.
    EXPECT_FALSE(table->FindCellByPoint({60, 61}, col, row));
    EXPECT_EQ(table->CalcImageSize(), (CGSize{120, 60}));

    // The filler right of the columns reaches the view's edge; none when they fill it.
    CGRect filler;
    // Column index 2, one past the last, is the filler. It runs from 120 to the frame's right edge
    // at 300 and is 20 high.
    EXPECT_TRUE(table->GetLocalCellRect(2, 0, filler));
    EXPECT_EQ(filler, CGRectMake(120, 0, 180, 20));
    table->widths = {200, 150};
    // Widths of 200 and 150 already overrun the 300-wide frame, so there is no filler: the call
    // fails and reports width 0.
    EXPECT_FALSE(table->GetLocalCellRect(2, 0, filler));
    EXPECT_EQ(filler.size.width, 0);
}

TEST(TableView, SelectsRangesGivenInEitherCornerOrder) {
    QX_NEED_DISPLAY();
    auto a = MakeTable();
    auto b = MakeTable();
    a->widths = b->widths = {10, 10, 10, 10, 10};
    a->rows = b->rows = 6;
    // Either corner order selects columns 1 to 3 of rows 2 to 4, which is 3 × 3 = 9 cells.
    a->SelectCellsRange(3, 4, 1, 2);
    b->SelectCellsRange(1, 2, 3, 4);
    EXPECT_EQ(a->selected, b->selected);
    EXPECT_EQ(a->GetSelectedCount(), 9);
    auto c = MakeTable();
    c->widths = {10, 10, 10, 10, 10};
    c->rows = 6;
    // Column 5 is past the five columns, 0 to 4, so nothing is selected.
    c->SelectCellsRange(1, 2, 5, 4);  // one corner outside
    EXPECT_FALSE(c->HasSelection());

    long col = 0, row = 0;
    ASSERT_TRUE(a->GetFirstSelectedCell(col, row));
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 2);
    ASSERT_TRUE(a->GetLastSelectedCell(col, row));
    EXPECT_EQ(col, 3);
    EXPECT_EQ(row, 4);
    EXPECT_FALSE(a->GetNextSelectedCell(col, row));  // from the last one
    col = 3;
    row = 2;
    // (3, 2) is the last selected cell of row 2, so the next one is the first selected cell of row
    // 3, (1, 3).
    ASSERT_TRUE(a->GetNextSelectedCell(col, row));  // on to the next row
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 3);
    col = 9;
    row = 0;
    EXPECT_FALSE(a->GetNextSelectedCell(col, row));
    // Row 3's first selected column is 1, and column 2's last selected row is 4. Column 7 does not
    // exist, so -1 comes back.
    EXPECT_EQ(a->GetFirstSelectedCol(3), 1);
    EXPECT_EQ(a->GetLastSelectedRow(2), 4);
    EXPECT_EQ(a->GetLastSelectedRow(7), -1);

    auto empty = MakeTable();
    empty->rows = 0;
    EXPECT_FALSE(empty->HasSelection());
    EXPECT_FALSE(empty->GetLastSelectedCell(col, row));
    EXPECT_FALSE(empty->GetPrevSelectedCell(col, row));
}

TEST(TableView, AWidthChangeRedrawsFromItsColumnToTheRightEdge) {
    QX_NEED_DISPLAY();
    auto table = MakeTable();
    table->widths = {50, 60, 70, 80};
    table->sortOrders.resize(4);
    table->refreshes.clear();
    // An unchanged width requests no redraw.
    EXPECT_EQ(table->SetColWidth(2, 70), 70);  // unchanged: nothing
    EXPECT_TRUE(table->refreshes.empty());
    EXPECT_EQ(table->SetColWidth(2, 90), 90);
    ASSERT_FALSE(table->refreshes.empty());
    const CGRect r = table->refreshes.back();
    // Column 2 starts at 50 + 60 = 110. The redraw runs from there to the frame's right edge at
    // 300 over the full 100 height.
    EXPECT_EQ(r.origin.x, 110);
    EXPECT_EQ(CGRectGetMaxX(r), 300);
    EXPECT_EQ(r.origin.y, 0);
    EXPECT_EQ(CGRectGetMaxY(r), 100);
}

TEST(TableView, ScrollsAColumnIntoViewByTheLeastAmount) {
    QX_NEED_DISPLAY();
    auto table = MakeTable(CGRectMake(0, 0, 100, 60));
    table->widths = {60, 60, 150, 40};
    table->sortOrders.resize(4);
    table->refreshes.clear();
    table->ScrollColIntoFrame(0);  // wholly visible
    EXPECT_EQ(table->GetOrigin(), (CGPoint{0, 0}));
    EXPECT_TRUE(table->refreshes.empty());
    table->ScrollColIntoFrame(1);  // right edge at 120: aligned on it
    // Column 1 spans 60 to 120. Aligning its right edge with the 100-wide view needs origin 120 -
    // 100 = 20.
    EXPECT_EQ(table->GetOrigin().x, 20);
    table->ScrollColIntoFrame(2);  // wider than the view, left edge visible? no: right edge aligns
    // Column 2 spans 120 to 270, which is wider than the view. Its right edge is aligned, so the
    // origin is 270 - 100 = 170.
    EXPECT_EQ(table->GetOrigin().x, 170);
    table->ScrollColIntoFrame(0);  // left of the view: aligned on its left edge
    EXPECT_EQ(table->GetOrigin().x, 0);

    auto empty = MakeTable();
    empty->widths.clear();
    empty->rows = 0;
    EXPECT_EQ(empty->KeyDown(1, 0, 0), noErr);
    EXPECT_EQ(empty->KeyDown(4, 0, 0), eventNotHandledErr);
}

// Paints a small image with the brush and reads its centre pixel. That gives the exact colour the
// theme produces for comparison with screenshots. The canvas is scoped so it is flushed and gone
// before the pixel is read.
std::uint32_t BrushPixel(UI::EBrush brush) {
    Draw::CImage image;
    image.Create(Draw::EPixelFormat::Rgb32, 4, 4);
    {
        Draw::CCanvas canvas(image);
        UI::FillBrush(canvas.Context(), {0, 0, 4, 4}, brush);
        canvas.Flush();
    }
    return image.PixelArgb(2, 2);
}

TEST(TableView, DrawsFillerWithTheListBackgroundAndSelectionInItsHighlight) {
    QX_NEED_DISPLAY();
    WidgetTest::SWindow window(300, 100);
    auto table = MakeTable();
    ASSERT_TRUE(table->AddToSuperView(window.Content()));
    // Cell (1, 1) covers x 50 to 120 and y 20 to 40, so the probe at (52, 22) lies inside it.
    table->SelectCell(1, 1);
    Draw::CImage shot;
    ASSERT_TRUE(UI::RenderToImage(table->GetViewRef(), shot));
    const std::uint32_t list = BrushPixel(UI::EBrush::ListBackground);
    const std::uint32_t active = BrushPixel(UI::EBrush::SelectionActive);
    const std::uint32_t backdrop = BrushPixel(UI::EBrush::SelectionBackdrop);
    EXPECT_NE(list, active);
    // x = 250 is right of the columns, which end at 120, and y = 90 is below the rows, which end
    // at 60.
    EXPECT_EQ(shot.PixelArgb(250, 10), list);  // right of the last column
    EXPECT_EQ(shot.PixelArgb(20, 90), list);   // below the last row
    EXPECT_EQ(shot.PixelArgb(52, 22), active);
    // An inactive table draws its selection in the backdrop colour instead of the active
    // highlight.
    table->SetActive(false);
    ASSERT_TRUE(UI::RenderToImage(table->GetViewRef(), shot));
    EXPECT_EQ(shot.PixelArgb(52, 22), backdrop);
}

}  // namespace
