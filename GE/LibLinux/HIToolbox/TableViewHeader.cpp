/*
 * Draws a one-row table of header buttons for a master CTableView, which it reaches through
 * GetMaster and a dynamic_cast. Its data operations answer from the master: the column count and
 * widths are forwarded, the row count is 1, the row height is the theme's header height, and the
 * only selected cell is the master's sort column. Releasing a press inside a button changes the
 * master's sort column or order, while a drag near a button's right edge resizes the master's
 * column between two notifications sent through Invoke. Calls that need the master check it for
 * null and fall back to a default.
 */
#include "GE/LibLinux/HIToolbox/TableViewHeader.h"

#include "Platform/Ui/WidgetClass.h"
#include "Platform/Ui/WidgetTheme.h"

#include <algorithm>
#include <cmath>

namespace UI = Platform::Ui;

namespace {

// The width at a cell's right edge in which the cursor shows resizing and a press starts a resize.
constexpr float kResizeZone = 8;

// Half-open: a point on the max edges is outside.
bool Contains(const CGRect& r, const CGPoint& p) {
    return p.x >= r.origin.x && p.x < CGRectGetMaxX(r) && p.y >= r.origin.y && p.y < CGRectGetMaxY(r);
}

}  // namespace

// Fails without a positive theme header height. The frame's height is replaced by that height
// whatever rect asks for, and the chain stops at the first step that fails.
bool CTableViewHeader::Init(HIViewRef parent, const CGRect& rect, bool visible, bool enabled, EventRef event) {
    mHeaderHeight = UI::HeaderHeight();
    if (mHeaderHeight <= 0) return false;
    CGRect frame = rect;
    frame.size.height = float(mHeaderHeight);
    return CCustomView::Init(event) && SetFeatures(0, kHIViewFeatureGetsFocusOnClick) && AddToSuperView(parent) &&
           SetFrameRect(frame) && SetEnable(enabled) && SetVisible(visible);
}

CFString CTableViewHeader::ClassId() const { return std::string(kMakerPrefix) + ".TableViewHeader"; }

// Null when there is no master or the master is not a CTableView.
CTableView* CTableViewHeader::Table() const { return dynamic_cast<CTableView*>(GetMaster()); }

// The column goes as a pointer to a local SInt32, valid only during the call.
void CTableViewHeader::SendToTable(UInt32 action, long col) {
    if (CTableView* table = Table()) {
        SInt32 column = SInt32(col);
        table->Invoke(action, this, &column);
    }
}

// One action repaints the whole header. Another repaints only the sort column's button, and fails
// when there is no valid sort column. Any other action goes to the base.
bool CTableViewHeader::Invoke(UInt32 action, CView* sender, void* data) {
    if (action == FourCC("thcc")) {
        Refresh(nullptr);
        return true;
    }
    if (action == FourCC("thoc")) {
        const long sort = GetSortCol();
        if (sort >= 0 && sort < ColCount()) {
            RefreshCol(sort);
            return true;
        }
        return false;
    }
    return CTableView::Invoke(action, sender, data);
}

bool CTableViewHeader::IsColResizable(long col) const {
    CTableView* table = Table();
    // Above 0 means yes; without a master the answer is no.
    return table && table->GetTableProperty(kTableHeader, 0, col, 0, 0, 0) > 0;
}

bool CTableViewHeader::IsColSortable(long col) const {
    CTableView* table = Table();
    return table && table->GetTableProperty(kTableHeader, 1, col, 0, 0, 0) > 0;
}

long CTableViewHeader::GetSortCol() const {
    CTableView* table = Table();
    return table ? table->GetTableProperty(kTableHeader, 2, 0, 0, 0, 0) : -1;
}

long CTableViewHeader::SetSortCol(long col, long order) {
    CTableView* table = Table();
    // The order goes as the value and the column as a. Without a master, it returns GetSortCol,
    // which is then -1.
    return table ? table->SetTableProperty(kTableHeader, 2, order, col, 0, 0, 0) : GetSortCol();
}

long CTableViewHeader::GetSortOrder(long col) const {
    CTableView* table = Table();
    return table ? table->GetTableProperty(kTableHeader, 3, col, 0, 0, 0) : -1;
}

long CTableViewHeader::SetSortOrder(long col, long order) {
    CTableView* table = Table();
    return table ? table->SetTableProperty(kTableHeader, 3, order, col, 0, 0, 0) : 0;
}

long CTableViewHeader::GetTableProperty(unsigned long tag, unsigned long sub, long a, long b, long, long) const {
    CTableView* table = Table();
    if (tag == kTableMetrics) {
        switch (sub) {
        case kMetricColCount: return table ? table->GetTableProperty(kTableMetrics, kMetricColCount, 0, 0, 0, 0) : 0;
        case kMetricRowCount: return 1;
        case kMetricColWidth: return table ? table->GetTableProperty(kTableMetrics, kMetricColWidth, a, 0, 0, 0) : 0;
        case kMetricRowHeight: return mHeaderHeight;
        default: return 0;
        }
    }
    // True only for row 0 at the sort column, so the selected drawing marks the sort button.
    if (tag == kTableSelection && sub == 0) return b == 0 && a == GetSortCol() ? 1 : 0;
    if (tag == kTableDraw && sub == 0) return IsCell(a, b) ? 1 : 0;
    return 0;
}

// Width changes go straight to the master. Selection sub 3 makes column a the sort column and
// keeps its current order. Everything else is ignored.
long CTableViewHeader::SetTableProperty(unsigned long tag, unsigned long sub, long value, long a, long, long, long) {
    if (tag == kTableMetrics && sub == kMetricColWidth) {
        CTableView* table = Table();
        return table ? table->SetColWidth(a, value) : 0;
    }
    if (tag == kTableSelection && sub == 3) {
        SetSortCol(a, GetSortOrder(a));
        return 0;
    }
    return 0;
}

long CTableViewHeader::GetTableData(unsigned long tag, unsigned long sub, void* data, long*, long a, long b, long c,
                                    long d) const {
    if (tag != kTableDraw || !data) return 0;
    switch (sub) {
    // Forwards column a and c, d to the master; b, the row, is dropped.
    case 1: {
        CTableView* table = Table();
        if (!table) return 0;
        table->GetTableData(kTableHeader, 4, data, nullptr, a, c, d, 0);
        return 1;
    }
    // Insets the box by 5 on each side horizontally and 2 vertically: a 100 by 20 box at 0,0
    // becomes 90 by 16 at 5,2, and it loses 7 more in width on the sort column.
    case 2: {
        CGRect& box = *static_cast<CGRect*>(data);
        box.origin.x += 5;
        box.origin.y += 2;
        box.size.width -= 10;
        box.size.height -= 4;
        if (a == GetSortCol()) box.size.width -= 7;  // room for the sort arrow
        (void)b;
        return 1;
    }
    case 3: *static_cast<UInt16*>(data) = 1; return 1;
    default: return 0;
    }
}

// The header stores nothing, so every write is declined.
long CTableViewHeader::SetTableData(unsigned long, unsigned long, const void*, long, long, long, long, long) {
    return 0;
}

void CTableViewHeader::DrawCellBackground(CGContext* ctx, long col, long row, const CGRect& rect, bool active,
                                          bool selected) {
    Rect q = ToQDRect(rect);
    q.left -= 1;  // neighbouring buttons share their edge line
    // Drawn pressed only while active and while this cell is the one being tracked; drawn sort-up
    // when selected, meaning it is the sort column, with order 2.
    const bool pressed = active && col == mPressedCol && row == mPressedRow;
    const bool sortUp = selected && GetSortOrder(col) == 2;
    UI::DrawHeaderButton(ctx, {double(q.left), double(q.top), double(q.right - q.left), double(q.bottom - q.top)},
                         active, pressed, selected, sortUp);
}

OSStatus CTableViewHeader::SetCellCursor(long col, long row, const CGPoint& point, unsigned long) {
    CGRect cell;
    if (IsCell(col, row) && GetLocalCellRect(col, row, cell) && point.x > CGRectGetMaxX(cell) - kResizeZone) {
        UI::SetCursor(GetViewRef(), UI::ECursor::ResizeLeftRight);
        return noErr;
    }
    return eventNotHandledErr;
}

OSStatus CTableViewHeader::ClickCell(long col, long row, const CGPoint&, unsigned short, unsigned long,
                                     unsigned long clickCount) {
    // A double click tells the master, with the column as data. It returns eventNotHandledErr in
    // every case, so other handling still runs.
    if (clickCount >= 2 && IsCell(col, row) && Table()) SendToTable(FourCC("thdc"), col);
    return eventNotHandledErr;
}

OSStatus CTableViewHeader::TrackCell(long col, long row, const CGPoint& point, unsigned long, short&) {
    if (!IsCell(col, row)) return eventNotHandledErr;
    CGRect cell;
    GetLocalCellRect(col, row, cell);
    // A press near the right edge of a resizable column becomes a resize instead of a button
    // press.
    if (point.x > CGRectGetMaxX(cell) - kResizeZone && IsColResizable(col))
        return TrackColResize(col, row, point, cell);
    mPressedCol = SInt32(col);
    mPressedRow = SInt32(row);
    RefreshCell(col, row);
    bool inside = true;
    double releaseX = point.x, releaseY = point.y;
    // While the pointer moves, the button is redrawn only when it crosses the cell's edge, showing
    // pressed inside and released outside.
    UI::TrackPointer(GetViewRef(), [&](double x, double y) {
        const bool now = Contains(cell, {float(x), float(y)});
        if (now == inside) return;
        inside = now;
        mPressedCol = now ? SInt32(col) : -1;
        mPressedRow = now ? SInt32(row) : -1;
        RefreshCell(col, row);
    }, releaseX, releaseY);
    // The pressed state is cleared before the final redraw so that the button draws released.
    mPressedCol = mPressedRow = -1;
    // Releasing inside the sort column toggles its order between 1 and 2. Releasing inside another
    // column makes it the sort column with the old order, or with 1 when the old order was not
    // positive.
    if (Contains(cell, {float(releaseX), float(releaseY)})) {
        const long sortCol = GetSortCol();
        const long order = GetSortOrder(sortCol);
        if (col == sortCol) SetSortOrder(col, order == 1 ? 2 : 1);
        else SetSortCol(col, order > 0 ? order : 1);
        // The old sort column loses its mark.
        if (sortCol != col) RefreshCell(sortCol, row);
    }
    RefreshCell(col, row);
    return noErr;
}

// The width is the pointer's x less the cell's left edge, truncated, clamped to the master's
// limits and then floored at 0. With the left edge at 100 and the pointer at 187.6, it is 87; with
// limits 20..60 it becomes 60.
OSStatus CTableViewHeader::TrackColResize(long col, long row, const CGPoint&, const CGRect& cellRect) {
    CTableView* table = Table();
    if (!IsCell(col, row) || !table) return eventNotHandledErr;
    SendToTable(FourCC("thsr"), col);
    const long least = table->GetTableProperty(kTableMetrics, kMetricColMinWidth, col, 0, 0, 0);
    const long greatest = table->GetTableProperty(kTableMetrics, kMetricColMaxWidth, col, 0, 0, 0);
    double releaseX = 0, releaseY = 0;
    UI::TrackPointer(GetViewRef(), [&](double x, double) {
        // Never below 0, whatever limits the table gives.
        long width = std::max(0L, long(std::trunc(float(x) - cellRect.origin.x)));
        if (width < least) width = least;
        else if (width > greatest) width = greatest;
        width = std::max(0L, width);
        // The width is set only when it changes, so a still pointer causes no repeated resizing.
        if (width != table->GetTableProperty(kTableMetrics, kMetricColWidth, col, 0, 0, 0))
            table->SetColWidth(col, width);
    }, releaseX, releaseY);
    SendToTable(FourCC("ther"), col);
    return noErr;
}
