/*
 * A table view for the tests whose every answer comes from plain public fields, so a test can set
 * column widths, row count, titles and sort state directly and read back what the view changed.
 * Register adds its factory once per process. GetTableProperty and GetTableData serve metrics,
 * selection, drawability, header state and texts from those fields; SetTableProperty writes the
 * same fields, and a header sort change rebuilds the row order and asks for a redraw. Refresh and
 * Invoke append each redraw rectangle passed through them and each header action to refreshes and
 * log for the tests to inspect.
 */
#pragma once
// A table of texts for the tests: column widths, uniform rows, a selection, titles, a sort
// column, and a record of every redraw it asks for.

#include "GE/LibLinux/HIToolbox/TableView.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CTestTable : public CTableView {
public:
    CFString ClassId() const override { return "com.velt.test.Table"; }
    // Scrolling steps 10 pixels sideways and one row vertically.
    CGSize CalcScrollableLineSize() const override { return {10, float(rowHeight)}; }
    static CCustomView* Make() { return new CTestTable; }
    static void Register() {
        // The static initializer runs the registration once per process; its result is dropped.
        static bool done = [] {
            CTestTable probe;
            CEventList events;
            return probe.RegisterSubclass(&CTestTable::Make, events);
        }();
        (void)done;
    }

    // Unknown tags and subs answer 0, and so does a width asked for a column outside 0..cols-1.
    long GetTableProperty(unsigned long tag, unsigned long sub, long a, long b, long, long) const override {
        const long cols = long(widths.size());
        if (tag == kTableMetrics) {
            switch (sub) {
            case kMetricColCount: return cols;
            case kMetricRowCount: return rows;
            case kMetricColWidth: return a >= 0 && a < cols ? widths[std::size_t(a)] : 0;
            case kMetricRowHeight: return rowHeight;
            case kMetricColMinWidth: return minWidth;
            case kMetricColMaxWidth: return maxWidth;
            default: return 0;
            }
        }
        // The set holds each (column, row) at most once, so this answers 0 or 1.
        if (tag == kTableSelection && sub == 0) return selected.count({a, b});
        if (tag == kTableDraw && sub == 0) return a < cols && b < rows;
        // Header subs: 0 the resizable flag, 1 always 1, 2 the sort column (-1 for none), 3 that
        // column's sort order.
        if (tag == kTableHeader) {
            switch (sub) {
            case 0: return resizable;
            case 1: return 1;
            case 2: return sortCol;
            case 3: return a >= 0 && a < cols ? sortOrders[std::size_t(a)] : 0;
            default: return 0;
            }
        }
        return 0;
    }
    long SetTableProperty(unsigned long tag, unsigned long sub, long value, long a, long b, long, long) override {
        const long cols = long(widths.size());
        if (tag == kTableMetrics) {
            switch (sub) {
            // New columns come in 50 wide and sortOrders follows with 0 for them; a negative count
            // clamps to 0. Example: 4 on {50, 70} gives {50, 70, 50, 50}.
            case kMetricColCount: widths.resize(std::size_t(std::max(0L, value)), 50); sortOrders.resize(widths.size()); return long(widths.size());
            case kMetricRowCount: rows = std::max(0L, value); return rows;
            case kMetricColWidth:
                // An out-of-range column is refused with 0 and the widths stay as they were.
                if (a < 0 || a >= cols) return 0;
                widths[std::size_t(a)] = value;
                return value;
            case kMetricRowHeight: rowHeight = value; return value;
            default: return 0;
            }
        }
        // Sub 1 touches every cell, 2 the cell (a, b), 3 column a, 4 row a; a nonzero value
        // selects, zero deselects. Any sub answers 1, even one that changed nothing.
        if (tag == kTableSelection) {
            auto apply = [&](long c, long r) {
                if (value) selected.insert({c, r});
                else selected.erase({c, r});
            };
            if (sub == 1)
                for (long c = 0; c < cols; ++c)
                    for (long r = 0; r < rows; ++r) apply(c, r);
            if (sub == 2) apply(a, b);
            if (sub == 3)
                for (long r = 0; r < rows; ++r) apply(a, r);
            if (sub == 4)
                for (long c = 0; c < cols; ++c) apply(c, a);
            return 1;
        }
        // Sub 2 also makes column a the sort column; sub 3 changes only its order. The log line is
        // "sort <column> <value>".
        if (tag == kTableHeader && (sub == 2 || sub == 3) && a >= 0 && a < cols) {
            if (sub == 2) sortCol = a;
            sortOrders[std::size_t(a)] = value;
            log.push_back("sort " + std::to_string(a) + " " + std::to_string(value));
            // The rows in the new order: ascending for order 1, descending for 2.
            order.resize(std::size_t(rows));
            // Example: 3 rows and value 2 give {2, 1, 0}; any other value gives {0, 1, 2}.
            for (long r = 0; r < rows; ++r) order[std::size_t(r)] = value == 2 ? rows - 1 - r : r;
            // This goes through the override below, so a full-view marker rectangle lands in
            // refreshes.
            Refresh(nullptr);
            return 1;
        }
        return 0;
    }
    long GetTableData(unsigned long tag, unsigned long sub, void* data, long*, long a, long b, long, long) const override {
        const long cols = long(widths.size());
        // The caller's data must point to a std::string, which receives the cell text.
        if (tag == kTableDraw && sub == 1 && a < cols && b < rows) {
            *static_cast<std::string*>(data) = Text(a, b);
            return 1;
        }
        if (tag == kTableHeader && sub == 4 && a >= 0 && a < cols) {
            *static_cast<std::string*>(data) = a < long(titles.size()) ? titles[std::size_t(a)] : "";
            return 1;
        }
        return 0;
    }
    long SetTableData(unsigned long, unsigned long, const void*, long, long, long, long, long) override { return 0; }
    bool Refresh(const CGRect* rect) override {
        // A null rectangle, meaning the whole view, is recorded as (-1, -1, -1, -1).
        refreshes.push_back(rect ? *rect : CGRectMake(-1, -1, -1, -1));
        return CTableView::Refresh(rect);
    }
    bool Invoke(UInt32 action, CView* sender, void* data) override {
        // The three header actions are logged as their four characters and the SInt32 that data
        // must point to, e.g. "thdc 1"; everything else goes to the base view.
        if (action == FourCC("thdc") || action == FourCC("thsr") || action == FourCC("ther")) {
            // The action's bytes from highest to lowest become the characters, plus a terminator.
            char code[5] = {char(action >> 24), char(action >> 16), char(action >> 8), char(action), 0};
            log.push_back(std::string(code) + " " + std::to_string(*static_cast<SInt32*>(data)));
            return true;
        }
        return CTableView::Invoke(action, sender, data);
    }
    // The text of a cell: the row's value in the column, so that sorting shows.
    std::string Text(long col, long row) const {
        // A row past the sort order shows its own index. Before any sort order is empty, so row 5
        // of column 1 reads "r5c1"; after a descending sort over 30 rows, row 0 of column 0 reads
        // "r29c0".
        const long value = row < long(order.size()) ? order[std::size_t(row)] : row;
        return "r" + std::to_string(value) + "c" + std::to_string(col);
    }

    // By default two columns of 50 and 70 and three rows of 20.
    std::vector<long> widths{50, 70};
    long rows = 3;
    long rowHeight = 20;
    long minWidth = 20;
    long maxWidth = 200;
    long resizable = 1;
    // -1 means no column is sorted.
    long sortCol = -1;
    std::vector<long> sortOrders{0, 0};
    std::vector<std::string> titles;
    std::vector<long> order;
    std::set<std::pair<long, long>> selected;
    std::vector<CGRect> refreshes;
    std::vector<std::string> log;
};
