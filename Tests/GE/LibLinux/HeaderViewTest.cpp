/*
 * Tests the header view against the text table it follows, along with the multi-scroller and the
 * radio-group relay. The header takes its columns from the table, and column changes made through
 * either one show in both. Column resizing and click selection run against a scripted tracker in
 * place of a live mouse. The tests show the header inserting 60-wide columns, having 20-high rows,
 * broadcasting message 77 and cutting texts to 6 bytes.
 */
#include "GE/LibLinux/HIToolbox/HeaderView.h"
#include "GE/LibLinux/HIToolbox/MsgRadioGroupView.h"
#include "GE/LibLinux/HIToolbox/MultiScrollerView.h"
#include "GE/LibLinux/HIToolbox/TextTableView.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

// Records each message with the SInt32 its parameter points to, so every sender here must pass a
// pointer to one.
struct SRecorder : CListener {
    void ListenToMessage(MessageT message, void* param) override {
        messages.push_back({message, *static_cast<SInt32*>(param)});
    }
    std::vector<std::pair<MessageT, SInt32>> messages;
};

// A window's panes: a column header (id 2) over a text table (id 3) of widths 50, 80, 120.
struct SPanes {
    CPane window{1};
    CTextTableView table{3, 8};
    CTextHeaderView header{2, 3, 77, false, 60, 20, true, CHeaderView::kClickSelectOne, 6};
    SPanes() {
        window.SetFrame({0, 0, 300, 400});
        table.SetFrame({20, 0, 300, 300});
        // The header sits in the 20-high strip above the table; the test's point coordinates
        // assume this layout.
        header.SetFrame({0, 0, 20, 300});
        window.AddSubPane(&table);
        window.AddSubPane(&header);
        table.InsertRows(3, 0, nullptr, 0, false);
        table.InsertCols(3, 0, nullptr, 0, false);
        table.SetColWidth(50, 1, 1);
        table.SetColWidth(80, 2, 2);
        table.SetColWidth(120, 3, 3);
        // Must come after the table has its columns, because this is where the header links to the
        // table and copies its columns and widths.
        header.FinishCreateSelf();
    }
    // Clearing the tracker keeps queued steps from reaching a later test.
    ~SPanes() { CHeaderView::SetTracker(nullptr); }
    // Each call of the tracker hands out the next queued step, and a default step once the queue
    // is empty. The queue is held by shared_ptr so the lambda stays copyable. A true second field
    // ends the tracking at that point.
    void Script(std::deque<SPaneTrack> steps) {
        auto shared = std::make_shared<std::deque<SPaneTrack>>(std::move(steps));
        CHeaderView::SetTracker([shared] {
            SPaneTrack step = shared->empty() ? SPaneTrack{} : shared->front();
            if (!shared->empty()) shared->pop_front();
            return step;
        });
    }
};

TEST(HeaderView, TakesTheTablesColumnsAndEchoesItsChanges) {
    SPanes p;
    ASSERT_EQ(p.header.GetTable(), &p.table);
    ASSERT_EQ(p.header.Cols(), 3u);
    ASSERT_EQ(p.header.Rows(), 1u);
    EXPECT_EQ(p.header.GetColWidth(1), 50);
    EXPECT_EQ(p.header.GetColWidth(2), 80);
    EXPECT_EQ(p.header.GetColWidth(3), 120);
    EXPECT_EQ(p.header.GetRowHeight(1), 20);

    // Inserts two columns after column 1; the table grows from 3 to 5 columns, and the new column
    // 2 gets the width of 60.
    p.header.InsertCols(2, 1, nullptr, 0, false);
    EXPECT_EQ(p.table.Cols(), 5u);
    EXPECT_EQ(p.header.GetColWidth(2), 60);
    p.header.InsertCols(0, 1, nullptr, 0, false);  // nothing, and no division by the count
    p.header.InsertRows(0, 0, nullptr, 0, false);
    EXPECT_EQ(p.table.Cols(), 5u);
    EXPECT_EQ(p.header.Rows(), 1u);
    // Asks for nine columns from column 4, but only columns 4 and 5 exist, so the table drops from
    // 5 back to 3.
    p.header.RemoveCols(9, 4, false);
    EXPECT_EQ(p.table.Cols(), 3u);
    EXPECT_EQ(p.header.Cols(), 3u);
    p.header.SetColWidth(33, 3, 3);
    EXPECT_EQ(p.table.GetColWidth(3), 33);
}

TEST(HeaderView, BordersAreGrabbedNearTheirEdgesAndDraggedWithinLimits) {
    SPanes p;
    STableCell cell;
    // Widths 50 and 80 put column 3's left border at 130. Grabbing just right of a border reports
    // the column to its left, while a point near the header's left edge is no border at all.
    EXPECT_TRUE(p.header.PointInResizableSpot({132, 5}, cell));  // 2 right of column 3's left border
    EXPECT_EQ(cell.col, 2u);
    EXPECT_FALSE(p.header.PointInResizableSpot({2, 5}, cell));
    EXPECT_TRUE(p.header.PointInResizableSpot({48, 5}, cell));
    EXPECT_EQ(cell.col, 1u);

    p.Script({{{10, 5}, false}, {{10, 5}, true}});  // 10 from the left edge: the least, 40
    EXPECT_TRUE(p.header.TrackResizing({1, 1}, {49, 5}));
    EXPECT_EQ(p.table.GetColWidth(1), 40);
    // Dragged far right, column 1 stops at width 299, one short of the frame's 300 edge.
    p.Script({{{100, 5}, false}, {{900, 5}, false}, {{900, 5}, true}});  // beyond the joined frames
    EXPECT_TRUE(p.header.TrackResizing({1, 1}, {39, 5}));
    EXPECT_EQ(p.header.GetColWidth(1), 299);
    EXPECT_EQ(p.table.GetColWidth(1), 299);
    p.Script({{{299, 5}, true}});  // released where it began
    EXPECT_FALSE(p.header.TrackResizing({1, 1}, {299, 5}));
}

TEST(HeaderView, SelectingClampsAndBroadcastsChangesOnly) {
    SPanes p;
    SRecorder recorder;
    p.header.AddListener(&recorder);
    // Out-of-range values clamp, 0 to 1 and 99 to 3, and setting the current value again
    // broadcasts nothing, so only two messages arrive.
    p.header.SetValue(0);
    EXPECT_EQ(p.header.GetValue(), 1);
    p.header.SetValue(99);
    EXPECT_EQ(p.header.GetValue(), 3);
    p.header.SetValue(3);
    const std::vector<std::pair<MessageT, SInt32>> expected = {{77, 1}, {77, 3}};
    EXPECT_EQ(recorder.messages, expected);
    // A click on cell 2 released inside selects it; released outside, nothing.
    p.Script({{{90, 5}, true}});
    p.header.ClickCell({1, 2}, {90, 5});
    EXPECT_EQ(p.header.GetValue(), 2);
    // Released at height 50, below the 20-high header, so the click selects nothing.
    p.Script({{{90, 50}, true}});
    p.header.ClickCell({1, 1}, {20, 5});
    EXPECT_EQ(p.header.GetValue(), 2);
}

TEST(TextViews, TextsAreCutToTheirSlotOnCharacterBoundaries) {
    SPanes p;
    Str255 in, out;
    // Cells of this table hold 8 bytes, so ten letters come back as eight.
    StringToP("abcdefghij", in);
    p.table.SetCellText({1, 1}, in);
    p.table.GetCellText({1, 1}, out);
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(PToString(out), "abcdefgh");
    StringToP("abcdefg\x82\xA0", in);  // the kana would straddle the eighth byte
    p.table.SetCellText({2, 1}, in);
    p.table.GetCellText({2, 1}, out);
    EXPECT_EQ(PToString(out), "abcdefg");
    // A cell never set reads as an empty Pascal string.
    p.table.GetCellText({3, 3}, out);
    EXPECT_EQ(out[0], 0);

    // Four two-byte characters exceed the header's 6 bytes, so only three whole characters are
    // kept.
    p.header.SetText({1, 2}, "\x82\xA0\x82\xA2\x82\xA4\x82\xA6");
    EXPECT_EQ(p.header.GetText({1, 2}), "\x82\xA0\x82\xA2\x82\xA4");
    // A column inserted in front moves the text to column 3, and removing that column brings it
    // back to 2.
    p.header.InsertCols(1, 0, nullptr, 0, false);
    EXPECT_EQ(p.header.GetText({1, 3}), "\x82\xA0\x82\xA2\x82\xA4");
    p.header.RemoveCols(1, 1, false);
    EXPECT_EQ(p.header.GetText({1, 2}), "\x82\xA0\x82\xA2\x82\xA4");
}

TEST(MultiScrollerView, PagesByTheViewsOwnHeightAndMovesTheListedViews) {
    // The scroller scrolls view 11 along with listed views 12, 13 and 99. No view 99 exists, and
    // FinishCreateSelf still succeeds.
    CMultiScrollerView scroller(10, 11, {12, 13, 99});
    CTableViewEx main(11), tall(12), small(13);
    for (CTableViewEx* v : {&main, &tall, &small}) {
        v->InsertRows(200, 0, nullptr, 0, false);
        v->InsertCols(1, 0, nullptr, 0, false);
        scroller.AddSubPane(v);
    }
    main.SetFrame({0, 0, 100, 100});
    tall.SetFrame({0, 0, 100, 100});
    small.SetFrame({0, 0, 10, 100});
    main.SetScrollUnit({10, 10});
    scroller.FinishCreateSelf();
    // Main and tall move 90 each, while small, only 10 high, moves 10.
    scroller.VertScroll(CMultiScrollerView::kPageDown);
    EXPECT_EQ(main.GetScrollPosition().v, 90);
    EXPECT_EQ(tall.GetScrollPosition().v, 90);
    EXPECT_EQ(small.GetScrollPosition().v, 10);
    scroller.VertScroll(CMultiScrollerView::kUpArrow);
    EXPECT_EQ(tall.GetScrollPosition().v, 80);

    main.SetScrollUnit({0, 0});  // a unit below 1 counts as 1
    EXPECT_EQ(main.GetScrollUnit().v, 1);
    scroller.Deactivate();
    // While deactivated, the scroller ignores the wheel.
    EXPECT_FALSE(scroller.MouseWheelMoved(1, 3));
    scroller.Activate();
    EXPECT_TRUE(scroller.MouseWheelMoved(1, -3));

    CPane notAView(14);
    CMultiScrollerView broken(20, 11, {14});
    broken.AddSubPane(&notAView);
    // A listed pane that is not a table view makes FinishCreateSelf throw.
    EXPECT_THROW(broken.FinishCreateSelf(), CPaneError);
}

TEST(MsgRadioGroupView, BroadcastsOncePerChange) {
    CMsgRadioGroupView group(5);
    group.SetValueMessage(88);
    SRecorder recorder;
    group.AddListener(&recorder);
    // Ids 31, 31, 32, 32, 31 broadcast only where the id changes, giving three messages.
    for (PaneIDT id : {31, 31, 32, 32, 31}) group.ListenToMessage(kRadioButtonClicked, &id);
    const std::vector<std::pair<MessageT, SInt32>> expected = {{88, 31}, {88, 32}, {88, 31}};
    EXPECT_EQ(recorder.messages, expected);
}

}  // namespace
