// The list control: columns and geometry, clicks with and without modifiers, drags that
// scroll, navigation keys with their repeat, the wheel, activation by value, drawing writers,
// and the refusals.

#include "ControlTestSupport.h"

#include "GE/Zul/Control/ZulListControl.h"

#include <gtest/gtest.h>

namespace {

// w0 is for plain rows, w1 for the header, w2 for the current row and w3 for selected rows. The
// inactive writers reuse w2 and w3.
const char* kWriters = "<textWriterRef>w0</textWriterRef><headerWriterRef>w1</headerWriterRef>"
                       "<currentWriterRef>w2</currentWriterRef><selectWriterRef>w3</selectWriterRef>"
                       "<inactiveCurrentWriterRef>w2</inactiveCurrentWriterRef>"
                       "<inactiveSelectWriterRef>w3</inactiveSelectWriterRef>";
const char* kRefs = "<firstRowValueRef>lr.list.first</firstRowValueRef><lastRowValueRef>lr.list.end</lastRowValueRef>"
                    "<currentRowValueRef>lr.list.current</currentRowValueRef>"
                    "<firstVisibleRowValueRef>lr.list.top</firstVisibleRowValueRef>"
                    "<lastVisibleRowValueRef>lr.list.bottom</lastVisibleRowValueRef>"
                    "<activateValueRef>lr.list.activate</activateValueRef>";

// 200 x 220 at (0, 0) with rows 20 high: a header and 10 rows.
std::string List(const std::string& extra)
{
    // 220 pixels at 20 per row gives one header row and 10 list rows.
    return std::string("<control><type>listControl</type><name>l</name><position>0,0</position><size>200,220</size>"
                       "<rowHeight>20</rowHeight>") +
           kWriters + kRefs + extra + "</control>";
}

struct ListFixture : ::testing::Test {
    void SetUp() override
    {
        // Two widths leave the rest, 120, to a third column. That needs three header texts, one
        // more than the widths, which the refusals check.
        ASSERT_TRUE(f.BuildPanel(List("<columnWidths>40,40</columnWidths><headerTexts>No, Name, Size</headerTexts>")))
            << f.mMonitor;
        l = f.Get<CZulListControl>("l");
    }
    // Key hands a key record straight to the control and not through the panel. Modifier 1 is
    // shift and 2 is command, as the clicks below use them.
    bool Key(int code, int modifiers = 0, int type = CZulKeyInfo::TypeDown)
    {
        CZulKeyInfo info;
        info.mType = type;
        info.mKeyCode = code;
        info.mModifiers = modifiers;
        return l->HandleKey(&info);
    }
    long Current() const { return f.Integer("lr.list.current"); }
    long Top() const { return f.Integer("lr.list.top"); }
    CControlFramework f;
    CZulListControl* l = nullptr;
};

} // namespace

TEST_F(ListFixture, ColumnsAndGeometry)
{
    // The last column takes what is left: 200 - 40 - 40 = 120.
    EXPECT_EQ(l->GetColumnWidths(), (std::vector<long>{40, 40, 120}));
    EXPECT_EQ(l->GetVisibleRowCount(), 10);
    // The arguments are row and column. Row 0 lies below the 20-pixel header, at y 20 to 40, and
    // column 1 is x 40 to 80. Column -1 spans the full width, so row 3 is y 80 to 100.
    EXPECT_EQ(l->GetItemRect(0, 1), GT::CRectT<long>(40, 20, 80, 40));
    EXPECT_EQ(l->GetItemRect(3, -1), GT::CRectT<long>(0, 80, 200, 100));
    // (45 - 20) / 20 gives row 1. A point in the header gives -1.
    EXPECT_EQ(l->MousePositionToRow(GT::CPointT<long>(5, 45)), 1);
    EXPECT_EQ(l->MousePositionToRow(GT::CPointT<long>(5, 5)), -1);
}

TEST_F(ListFixture, ClicksSelectAndModifiersExtendOrToggle)
{
    // A press on the header is not handled.
    EXPECT_FALSE(f.Mouse(CZulMouseInfo::TypePress, 5, 5)); // the header
    // The click selects row 1, makes it current and activates the list.
    EXPECT_TRUE(f.Click(5, 45));
    EXPECT_EQ(Current(), 1);
    EXPECT_TRUE(l->IsActive());
    EXPECT_TRUE(l->IsRowSelected(1));
    // y 105 is row (105 - 20) / 20 = 4, and shift extends the selection from row 1 to row 4.
    f.Click(5, 105, 1); // shift: rows 1 to 4
    EXPECT_EQ(Current(), 4);
    EXPECT_EQ(l->GetFirstSelectedRow(), 1);
    EXPECT_EQ(l->GetLastSelectedRow(), 4);
    // y 65 is row 2.
    f.Click(5, 65, 2); // command on a selected row: deselects it, the current row stays
    EXPECT_FALSE(l->IsRowSelected(2));
    EXPECT_EQ(Current(), 4);
    // y 165 is row 7.
    f.Click(5, 165, 2); // command on an unselected row: selects it and makes it current
    EXPECT_TRUE(l->IsRowSelected(7));
    EXPECT_EQ(Current(), 7);
    // A drag without modifier selects exactly the range from the anchor.
    f.Mouse(CZulMouseInfo::TypePress, 5, 25);
    // The press at y 25 anchors row 0 and the move reaches row 3. The range 0 to 3 replaces the
    // whole earlier selection, row 7 included.
    f.Mouse(CZulMouseInfo::TypeMove, 5, 85);
    EXPECT_EQ(l->GetFirstSelectedRow(), 0);
    EXPECT_EQ(l->GetLastSelectedRow(), 3);
    EXPECT_EQ(Current(), 3);
    f.Mouse(CZulMouseInfo::TypeRelease, 5, 85);
}

TEST_F(ListFixture, DraggingAboveScrollsUpOnEveryTick)
{
    // With the top at 20, the row at y 25 is row 20.
    f.Change("lr.list.top", 20);
    f.Change("lr.list.current", 20);
    f.Mouse(CZulMouseInfo::TypePress, 5, 25); // row 20
    // y -60 is (20 - (-60)) / 20 = 4 rows above the first visible row, so the list scrolls to 16
    // and registers a mouse repeat.
    f.Mouse(CZulMouseInfo::TypeMove, 5, -60); // three rows above the top: row 16
    EXPECT_EQ(Top(), 16);
    EXPECT_EQ(l->GetRepeatEvent().mKind, CZulListControl::CRepeatEvent::KindMouse);
    f.Tick(1);
    // Each tick scrolls by the same 4 rows: 16 goes to 12. The next five ticks give 8, 4 and then
    // stop at 0.
    EXPECT_EQ(Top(), 12);
    for (int i = 0; i < 5; ++i) {
        f.Tick(1);
    }
    EXPECT_EQ(Top(), 0);
    f.Mouse(CZulMouseInfo::TypeRelease, 5, -60);
    // Release ends the repeat.
    EXPECT_EQ(l->GetRepeatEvent().mKind, CZulListControl::CRepeatEvent::KindNone);
}

TEST_F(ListFixture, NavigationKeysAndTheirRepeat)
{
    // The list is activated first so that it takes keys.
    l->Activate(true);
    EXPECT_TRUE(Key(CZulKeyInfo::KeyDown));
    EXPECT_EQ(Current(), 1);
    // Page Down with the top at 0 goes to the last visible row, 9.
    EXPECT_TRUE(Key(CZulKeyInfo::KeyPageDown));
    EXPECT_EQ(Current(), 9);
    // A second Page Down moves 9 more rows, to 18, and scrolls so that 18 is the last visible row:
    // top 9.
    EXPECT_TRUE(Key(CZulKeyInfo::KeyPageDown));
    EXPECT_EQ(Current(), 18);
    EXPECT_EQ(Top(), 9);
    // There are 50 rows, so End goes to 49 with the top at 40 to show the last 10 rows.
    EXPECT_TRUE(Key(CZulKeyInfo::KeyEnd));
    EXPECT_EQ(Current(), 49);
    EXPECT_EQ(Top(), 40);
    EXPECT_TRUE(Key(CZulKeyInfo::KeyDown)); // on the last row: stays
    EXPECT_EQ(Current(), 49);
    EXPECT_TRUE(Key(CZulKeyInfo::KeyHome));
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(Top(), 0);
    // Left is not a key the list handles.
    EXPECT_FALSE(Key(CZulKeyInfo::KeyLeft));
    // Held Down: the first repeat after 200, then every tick.
    Key(CZulKeyInfo::KeyDown);
    EXPECT_EQ(Current(), 1);
    // No repeat comes in the first 199; the 200th starts it, and after that each tick moves one
    // row.
    f.Tick(199);
    EXPECT_EQ(Current(), 1);
    f.Tick(1);
    EXPECT_EQ(Current(), 2);
    f.Tick(1);
    EXPECT_EQ(Current(), 3);
    // The key-up is handled and stops the repeat, so the next tick changes nothing.
    EXPECT_TRUE(Key(CZulKeyInfo::KeyDown, 0, CZulKeyInfo::TypeUp));
    f.Tick(1);
    EXPECT_EQ(Current(), 3);
    // Shift with nothing selected extends from the current row.
    l->Select(0, 50, false, true);
    // The current row is 3, so shift with Up goes to 2.
    Key(CZulKeyInfo::KeyUp, 1);
    EXPECT_EQ(Current(), 2);
}

TEST_F(ListFixture, WheelScrollsWithinTheRowsAndActivateFocuses)
{
    f.Change("lr.list.top", 2);
    f.Change("lr.list.current", 5);
    // A positive wheel scrolls up and stops at top 0. The current row does not move.
    EXPECT_TRUE(f.Wheel(5, 50, 3000.0));
    EXPECT_EQ(Top(), 0);
    EXPECT_EQ(Current(), 5);
    // A large negative wheel scrolls down and stops at 40, the top that shows the last 10 of the
    // 50 rows.
    EXPECT_TRUE(f.Wheel(5, 50, -100000.0));
    EXPECT_EQ(Top(), 40);
    EXPECT_EQ(f.Integer("lr.list.bottom"), 50);
    // Scrolling with the wheel does not activate the list.
    EXPECT_FALSE(l->IsActive());
    // Writing 1 to the activate value makes the list active, and the control sets the value back
    // to 0.
    f.Change("lr.list.activate", 1);
    EXPECT_TRUE(l->IsActive());
    EXPECT_EQ(f.Integer("lr.list.activate"), 0);
}

TEST_F(ListFixture, DrawsHeaderAndRowsWithTheWritersOfTheirState)
{
    f.Change("lr.list.end", 3);
    // Row 1 is selected while row 0 stays current, so all three row writers appear in the draw.
    l->Select(1, true, true);
    f.Draw(l);
    ASSERT_GE(f.mDraws.mLines.size(), 6u);
    EXPECT_EQ(f.mDraws.mLines[0], "text w1 0,0,38,19  No");
    EXPECT_EQ(f.mDraws.mLines[3], "text w2 0,20,40,40  ");  // current row 0
    EXPECT_EQ(f.mDraws.mLines[6], "text w3 0,40,40,60  ");  // selected row 1
    EXPECT_EQ(f.mDraws.mLines[9], "text w0 0,60,40,80  ");  // plain row 2
    // Three header lines come first, then three lines for each of the 10 visible rows, even though
    // the end value is 3.
    EXPECT_EQ(f.mDraws.mLines.size(), 3u + 10u * 3u);       // rows up to the last visible, not the end row
}

TEST(ListControl, NoSelectionKeepsTheSetEmpty)
{
    // Built with true, the list ignores Select, and the first selected row reads -1.
    CZulListControl list(true);
    list.Select(0, 10, true, false);
    EXPECT_EQ(list.GetFirstSelectedRow(), -1);
}

TEST(ListControl, Refusals)
{
    struct Case {
        std::string mControl;
        const char* mLine;
    };
    // The cases are column widths not leaving room, header count not widths + 1, a zero row
    // height, no value references, no writers, and an unknown select writer.
    const Case cases[] = {
        {List("<columnWidths>100,100</columnWidths>"), "Sum of column width must be less than control width. : l\n"},
        {List("<columnWidths>40,40</columnWidths><headerTexts>a, b</headerTexts>"),
         "Column width count + 1 must be header string count for list control. : l\n"},
        {List("<rowHeight>0</rowHeight>"), "Row height is invalid for list control. : main.l\n"},
        {"<control><type>listControl</type><name>l</name><size>200,220</size>" + std::string(kWriters) + "</control>",
         "There is no value reference for list control. : main.l\n"},
        {"<control><type>listControl</type><name>l</name><size>200,220</size>" + std::string(kRefs) + "</control>",
         "There is no text writer reference for list control. : main.l\n"},
        {List("<selectWriterRef>zz</selectWriterRef>"), "Unable to find select text writer for list control. : l : zz\n"},
    };
    for (const Case& c : cases) {
        CControlFramework f;
        EXPECT_FALSE(f.BuildPanel(c.mControl)) << c.mLine;
        EXPECT_NE(f.mMonitor.find(c.mLine), std::string::npos) << c.mLine << "\n" << f.mMonitor;
    }
}
