/*
 * Draws and drives a grid of cells. Their counts, sizes, selection and contents all come through
 * GetTableProperty, SetTableProperty and GetTableData; this class only reads and forwards them.
 * Image coordinates span the whole grid from its top-left cell. mOrigin is the image point shown
 * at the view's top-left, and LocalToImagePoint and ImageToLocalPoint add or subtract it.
 * HandleEvent routes control events to Event* handlers, which turn points into cells and call
 * overridable cell hooks; anything unhandled falls back to CMultiScrollableView. Setters repaint
 * only the areas they affect, and size or scroll changes are announced through Invoke.
 */
#include "GE/LibLinux/HIToolbox/TableView.h"

#include "GE/LibLinux/HIToolbox/FontStyleRec.h"
#include "GE/LibLinux/HIToolbox/TextPort.h"
#include "GE/LibLinux/HIToolbox/WidgetFrames.h"
#include "Platform/Ui/WidgetClass.h"
#include "Platform/Ui/WidgetTheme.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace UI = Platform::Ui;

namespace {

// Maps the theme brush numbers used in this file to the widget layer's brushes. Any other value,
// including kThemeBrushListViewBackground, falls to the list background.
UI::EBrush BrushOf(SInt16 brush) {
    switch (brush) {
    case kThemeBrushAlternatePrimaryHighlightColor: return UI::EBrush::SelectionActive;
    case kThemeBrushSecondaryHighlightColor: return UI::EBrush::SelectionBackdrop;
    case kThemeBrushWhite: return UI::EBrush::White;
    case kThemeBrushBlack: return UI::EBrush::Black;
    case kThemeBrushDocumentWindowBackground: return UI::EBrush::WindowBackground;
    default: return UI::EBrush::ListBackground;
    }
}

}  // namespace

// Adds the events this class answers to the shared list before the base class registers, so one
// registration covers both sets. kEventControlGetFocusPart is listed but has no case in
// HandleEvent, so it reaches the base class.
bool CTableView::RegisterSubclass(CObject::Factory factory, CEventList& events) {
    const EventTypeSpec specs[] = {
        {kEventClassControl, kEventControlHitTest},        {kEventClassControl, kEventControlDraw},
        {kEventClassControl, kEventControlSetFocusPart},   {kEventClassControl, kEventControlGetFocusPart},
        {kEventClassControl, kEventControlActivate},       {kEventClassControl, kEventControlDeactivate},
        {kEventClassControl, kEventControlSetCursor},      {kEventClassControl, kEventControlClick},
        {kEventClassControl, kEventControlTrack},          {kEventClassControl, kEventControlHiliteChanged},
        {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent}};
    events.Add(specs, sizeof specs / sizeof specs[0]);
    return CMultiScrollableView::RegisterSubclass(factory, events);
}

bool CTableView::InitObjectSelf(EventRef initEvent) {
    // The focus-on-click feature is set only if the base setup succeeded, because && stops at the
    // first failure.
    return CMultiScrollableView::InitObjectSelf(initEvent) && SetFeatures(kHIViewFeatureGetsFocusOnClick, 0);
}

OSStatus CTableView::HandleEvent(EventHandlerCallRef callRef, EventRef eventRef) {
    CCarbonEvent event(eventRef, true);
    OSStatus result = eventNotHandledErr;
    if (event.Class() == kEventClassControl) {
        switch (event.Kind()) {
        case kEventControlHitTest: result = EventHitTest(event); break;
        case kEventControlDraw: result = EventDraw(event); break;
        case kEventControlSetFocusPart: result = EventSetFocusPart(event); break;
        case kEventControlActivate: result = EventActivate(event); break;
        case kEventControlDeactivate: result = EventDeactivate(event); break;
        case kEventControlSetCursor: result = EventSetCursor(event); break;
        case kEventControlClick: result = EventClick(event); break;
        case kEventControlTrack: result = EventTrack(event); break;
        case kEventControlHiliteChanged: result = EventHiliteChanged(event); break;
        default: break;
        }
    } else if (event.Class() == kEventClassTextInput && event.Kind() == kEventTextInputUnicodeForKeyEvent) {
        result = EventUnicodeForKey(event);
    }
    // Events whose handler returns eventNotHandledErr, or that have no case above, go on to
    // CMultiScrollableView. Any other result, errors included, is returned as is.
    if (result == eventNotHandledErr) result = CMultiScrollableView::HandleEvent(callRef, eventRef);
    return result;
}

CGSize CTableView::CalcImageSize() const {
    const long cols = ColCount();
    const long rows = RowCount();
    float width = 0;
    for (long c = 0; c < cols; ++c) width += float(ColWidth(c));
    float height = 0;
    // A zero rows-vary metric means every row has row 0's height, so the total is one product,
    // taken in 64 bits, instead of a sum. Example: 1000 rows of 18 give 18000.
    if (GetTableProperty(kTableMetrics, kMetricRowsVary, 0, 0, 0, 0) == 0) {
        height = rows > 0 ? float(std::int64_t(rows) * RowHeight(0)) : 0;
    } else {
        for (long r = 0; r < rows; ++r) height += float(RowHeight(r));
    }
    return {width, height};
}

// Geometry.

long CTableView::FindColByPoint(const CGPoint& p) const {
    // Sums column widths left to right and returns the first column whose right edge lies strictly
    // past p.x. Example: with widths 50, 30 and 40, x 60 gives column 1. x 50 also gives 1, x 120
    // or more gives 3 (one past the last column), and a negative x gives 0.
    const long cols = ColCount();
    // A zero or negative count is returned as is, so the result is never a cell.
    if (cols <= 0) return cols;
    long right = 0;
    for (long c = 0; c < cols; ++c) {
        right += ColWidth(c);
        if (float(right) > p.x) return c;
    }
    return cols;
}

long CTableView::FindRowByPoint(const CGPoint& p) const {
    const long rows = RowCount();
    // This is the same walk over row heights as FindColByPoint: a point below all rows yields
    // RowCount(), and a zero or negative count is returned as is.
    if (rows <= 0) return rows;
    long bottom = 0;
    for (long r = 0; r < rows; ++r) {
        bottom += RowHeight(r);
        if (float(bottom) > p.y) return r;
    }
    return rows;
}

bool CTableView::FindCellByPoint(const CGPoint& p, long& col, long& row) const {
    col = FindColByPoint(p);
    row = FindRowByPoint(p);
    // Both indices are written even when the result is false, so a point past the table leaves col
    // or row equal to the count.
    return IsCell(col, row);
}

float CTableView::GetImageColOrigin(long col) const {
    // col may equal ColCount(), which gives the total width. Negative or larger values give 0, the
    // same as column 0.
    if (col <= 0 || col > ColCount()) return 0;
    float x = 0;
    for (long c = 0; c < col; ++c) x += float(ColWidth(c));
    return x;
}

float CTableView::GetImageRowOrigin(long row) const {
    if (row <= 0 || row > RowCount()) return 0;
    // Uniform rows use the same 64-bit product shortcut as CalcImageSize.
    if (GetTableProperty(kTableMetrics, kMetricRowsVary, 0, 0, 0, 0) == 0)
        return float(std::int64_t(row) * RowHeight(0));
    float y = 0;
    for (long r = 0; r < row; ++r) y += float(RowHeight(r));
    return y;
}

bool CTableView::GetImageCellRect(long col, long row, CGRect& r) const {
    r = CGRectZero;
    if (!IsCell(col, row)) return false;
    r = CGRectMake(GetImageColOrigin(col), GetImageRowOrigin(row), float(ColWidth(col)), float(RowHeight(row)));
    return true;
}

bool CTableView::GetLocalCellRect(long col, long row, CGRect& r) const {
    r = CGRectZero;
    const long cols = ColCount();
    const long rows = RowCount();
    // Unlike GetImageCellRect, this accepts index ColCount() or RowCount(). That index names the
    // filler area past the last column or row, which is sized to reach the frame's right or bottom
    // edge.
    if (col < 0 || row < 0 || col > cols || row > rows) return false;
    CGRect bounds;
    GetLocalFrameRect(bounds);
    const CGPoint origin = ImageToLocalPoint({GetImageColOrigin(col), GetImageRowOrigin(row)});
    // Example: frame width 300, columns totalling 200 and mOrigin.x 0 put the filler column at x
    // 200 with width 100. When the columns run past the frame, the filler width clamps to 0.
    const float width = col == cols ? std::max(0.0f, CGRectGetMaxX(bounds) - origin.x) : float(ColWidth(col));
    const float height = row == rows ? std::max(0.0f, CGRectGetMaxY(bounds) - origin.y) : float(RowHeight(row));
    r = CGRect{origin, {width, height}};
    // Returns true only if the rectangle overlaps the visible frame; r is filled in either way.
    return CGRectIntersectsRect(r, bounds);
}

bool CTableView::GetImageFrameRect(CGRect& r) const {
    if (!GetLocalFrameRect(r)) return false;
    // Only the origin is shifted, so r becomes the visible part of the image at the view's own
    // size.
    r.origin = LocalToImagePoint(r.origin);
    return true;
}

CGPoint CTableView::LocalToImagePoint(const CGPoint& p) const { return {p.x + mOrigin.x, p.y + mOrigin.y}; }
CGPoint CTableView::ImageToLocalPoint(const CGPoint& p) const { return {p.x - mOrigin.x, p.y - mOrigin.y}; }

// Selection queries.

bool CTableView::IsSelected(long col, long row) const {
    // Selection is kept in the table property, not in this class; any nonzero value counts as
    // selected.
    return GetTableProperty(kTableSelection, 0, col, row, 0, 0) != 0;
}

bool CTableView::HasSelection() const {
    long col = 0, row = 0;
    // An empty table answers false before any scan.
    return RowCount() > 0 && GetFirstSelectedCell(col, row);
}

long CTableView::GetSelectedCount() const {
    const long rows = RowCount();
    if (rows <= 0) return 0;
    long n = 0;
    // Each row's count adds IsSelected as 0 or 1 per column, so the total is the number of
    // selected cells.
    for (long r = 0; r < rows; ++r) n += GetSelectedColsCount(r);
    return n;
}

long CTableView::GetSelectedColsCount(long row) const {
    if (row < 0 || row >= RowCount()) return 0;
    long n = 0;
    const long cols = ColCount();
    for (long c = 0; c < cols; ++c) n += IsSelected(c, row);
    return n;
}

long CTableView::GetSelectedRowsCount(long col) const {
    if (col < 0 || col >= ColCount()) return 0;
    long n = 0;
    const long rows = RowCount();
    for (long r = 0; r < rows; ++r) n += IsSelected(col, r);
    return n;
}

long CTableView::GetFirstSelectedCol(long row) const {
    if (row < 0 || row >= RowCount()) return -1;
    const long cols = ColCount();
    for (long c = 0; c < cols; ++c)
        if (IsSelected(c, row)) return c;
    return -1;
}

long CTableView::GetLastSelectedCol(long row) const {
    if (row < 0 || row >= RowCount()) return -1;
    for (long c = ColCount() - 1; c >= 0; --c)
        if (IsSelected(c, row)) return c;
    return -1;
}

long CTableView::GetFirstSelectedRow(long col) const {
    if (col < 0 || col >= ColCount()) return -1;
    const long rows = RowCount();
    for (long r = 0; r < rows; ++r)
        if (IsSelected(col, r)) return r;
    return -1;
}

long CTableView::GetLastSelectedRow(long col) const {
    if (col < 0 || col >= ColCount()) return -1;
    for (long r = RowCount() - 1; r >= 0; --r)
        if (IsSelected(col, r)) return r;
    return -1;
}

bool CTableView::GetNextSelectedCol(long row, long& col) const {
    // The start cell must be valid. The search begins just past it; on false, col is left at
    // ColCount() here and at -1 in the Prev variants.
    if (!IsCell(col, row)) return false;
    const long cols = ColCount();
    for (++col; col < cols; ++col)
        if (IsSelected(col, row)) return true;
    return false;
}

bool CTableView::GetPrevSelectedCol(long row, long& col) const {
    if (!IsCell(col, row)) return false;
    for (--col; col >= 0; --col)
        if (IsSelected(col, row)) return true;
    return false;
}

bool CTableView::GetNextSelectedRow(long col, long& row) const {
    if (!IsCell(col, row)) return false;
    const long rows = RowCount();
    for (++row; row < rows; ++row)
        if (IsSelected(col, row)) return true;
    return false;
}

bool CTableView::GetPrevSelectedRow(long col, long& row) const {
    if (!IsCell(col, row)) return false;
    for (--row; row >= 0; --row)
        if (IsSelected(col, row)) return true;
    return false;
}

bool CTableView::GetFirstSelectedCell(long& col, long& row) const {
    const long cols = ColCount();
    const long rows = RowCount();
    // Scans row by row, left to right. On false, col and row are left past the end, so use them
    // only when the result is true.
    for (row = 0; row < rows; ++row)
        for (col = 0; col < cols; ++col)
            if (IsSelected(col, row)) return true;
    return false;
}

bool CTableView::GetLastSelectedCell(long& col, long& row) const {
    const long cols = ColCount();
    const long rows = RowCount();
    if (cols <= 0 || rows <= 0) return false;
    for (row = rows - 1; row >= 0; --row)
        for (col = cols - 1; col >= 0; --col)
            if (IsSelected(col, row)) return true;
    return false;
}

bool CTableView::GetNextSelectedCell(long& col, long& row) const {
    if (!IsCell(col, row)) return false;
    const long cols = ColCount();
    const long rows = RowCount();
    // Starts one past the start cell, then goes in reading order, with col reset to 0 at each new
    // row. Example: with 3 columns and start (2, 0), col 3 ends row 0 and the search goes on at
    // (0, 1).
    ++col;
    for (; row < rows; ++row, col = 0)
        for (; col < cols; ++col)
            if (IsSelected(col, row)) return true;
    return false;
}

bool CTableView::GetPrevSelectedCell(long& col, long& row) const {
    const long cols = ColCount();
    if (cols <= 0 || RowCount() <= 0) return false;
    if (!IsCell(col, row)) return false;
    // Mirror of GetNextSelectedCell: goes backward from one before the start, and each earlier row
    // resumes at column cols - 1.
    --col;
    for (; row >= 0; --row, col = cols - 1)
        for (; col >= 0; --col)
            if (IsSelected(col, row)) return true;
    return false;
}

// Selection changes.

bool CTableView::SelectAllCells() {
    // Every selection setter sets the same property, with a scope argument that differs per method
    // and a 1 or 0 flag to select or clear. A nonzero result counts as success, and the affected
    // area is repainted either way.
    const bool done = SetTableProperty(kTableSelection, 1, 1, 0, 0, 0, 0) != 0;
    Refresh(nullptr);
    return done;
}
bool CTableView::UnselectAllCells() {
    const bool done = SetTableProperty(kTableSelection, 1, 0, 0, 0, 0, 0) != 0;
    Refresh(nullptr);
    return done;
}
bool CTableView::SelectCell(long col, long row) {
    const bool done = SetTableProperty(kTableSelection, 2, 1, col, row, 0, 0) != 0;
    RefreshCell(col, row);
    return done;
}
bool CTableView::UnselectCell(long col, long row) {
    const bool done = SetTableProperty(kTableSelection, 2, 0, col, row, 0, 0) != 0;
    RefreshCell(col, row);
    return done;
}
bool CTableView::SelectCol(long col) {
    const bool done = SetTableProperty(kTableSelection, 3, 1, col, 0, 0, 0) != 0;
    RefreshCol(col);
    return done;
}
bool CTableView::UnselectCol(long col) {
    const bool done = SetTableProperty(kTableSelection, 3, 0, col, 0, 0, 0) != 0;
    RefreshCol(col);
    return done;
}
bool CTableView::SelectRow(long row) {
    const bool done = SetTableProperty(kTableSelection, 4, 1, row, 0, 0, 0) != 0;
    RefreshRow(row);
    return done;
}
bool CTableView::UnselectRow(long row) {
    const bool done = SetTableProperty(kTableSelection, 4, 0, row, 0, 0, 0) != 0;
    RefreshRow(row);
    return done;
}

void CTableView::SelectCellsRange(long col1, long row1, long col2, long row2) {
    const long c1 = std::min(col1, col2), c2 = std::max(col1, col2);
    const long r1 = std::min(row1, row2), r2 = std::max(row1, row2);
    // Corners are sorted first, so either diagonal works, and both must be cells or nothing
    // changes. Each SelectCell repaints its own cell, and the whole range is repainted once more
    // at the end.
    if (!IsCell(c1, r1) || !IsCell(c2, r2)) return;
    for (long c = c1; c <= c2; ++c)
        for (long r = r1; r <= r2; ++r) SelectCell(c, r);
    RefreshCellsRange(c1, r1, c2, r2);
}

void CTableView::UnselectCellsRange(long col1, long row1, long col2, long row2) {
    const long c1 = std::min(col1, col2), c2 = std::max(col1, col2);
    const long r1 = std::min(row1, row2), r2 = std::max(row1, row2);
    if (!IsCell(c1, r1) || !IsCell(c2, r2)) return;
    for (long c = c1; c <= c2; ++c)
        for (long r = r1; r <= r2; ++r) UnselectCell(c, r);
    RefreshCellsRange(c1, r1, c2, r2);
}

void CTableView::SelectColsRange(long col1, long col2) {
    const long c1 = std::min(col1, col2), c2 = std::max(col1, col2);
    // Only ranges that lie wholly within the columns are accepted, and none at all when the table
    // has no rows.
    if (c1 < 0 || c2 >= ColCount() || RowCount() <= 0) return;
    for (long c = c1; c <= c2; ++c) SelectCol(c);
    RefreshColsRange(c1, c2);
}

void CTableView::UnselectColsRange(long col1, long col2) {
    const long c1 = std::min(col1, col2), c2 = std::max(col1, col2);
    if (c1 < 0 || c2 >= ColCount() || RowCount() <= 0) return;
    for (long c = c1; c <= c2; ++c) UnselectCol(c);
    RefreshColsRange(c1, c2);
}

void CTableView::SelectRowsRange(long row1, long row2) {
    const long r1 = std::min(row1, row2), r2 = std::max(row1, row2);
    // Mirror of SelectColsRange for rows; it needs at least one column.
    if (r1 < 0 || r2 >= RowCount() || ColCount() <= 0) return;
    for (long r = r1; r <= r2; ++r) SelectRow(r);
    RefreshRowsRange(r1, r2);
}

void CTableView::UnselectRowsRange(long row1, long row2) {
    const long r1 = std::min(row1, row2), r2 = std::max(row1, row2);
    if (r1 < 0 || r2 >= RowCount() || ColCount() <= 0) return;
    for (long r = r1; r <= r2; ++r) UnselectRow(r);
    RefreshRowsRange(r1, r2);
}

// Size changes.

void CTableView::NotifySizeChanged() {
    // Announces a size change through Invoke with two codes, each passing this view and no extra
    // data.
    Invoke(FourCC("msic"), this, nullptr);
    Invoke(FourCC("mssc"), this, nullptr);
}

long CTableView::SetColWidth(long col, long width) {
    const long before = ColWidth(col);
    // The stored width is whatever the table accepts, which may differ from width. Notification
    // and repaint happen only if it changed, and every column from col on is repainted because
    // later columns shift.
    const long after = SetTableProperty(kTableMetrics, kMetricColWidth, width, col, 0, 0, 0);
    if (after != before) {
        NotifySizeChanged();
        RefreshColsAfter(col);
    }
    return after;
}

long CTableView::SetRowHeight(long row, long height) {
    const long before = RowHeight(row);
    const long after = SetTableProperty(kTableMetrics, kMetricRowHeight, height, row, 0, 0, 0);
    if (after != before) {
        NotifySizeChanged();
        RefreshRowsAfter(row);
    }
    return after;
}

long CTableView::SetColCount(long count, bool refresh) {
    const long before = ColCount();
    // With refresh false the caller must repaint; the notification still goes out.
    const long after = SetTableProperty(kTableMetrics, kMetricColCount, count, 0, 0, 0, 0);
    if (after != before) {
        NotifySizeChanged();
        if (refresh) Refresh(nullptr);
    }
    return after;
}

long CTableView::SetRowCount(long count, bool refresh) {
    const long before = RowCount();
    const long after = SetTableProperty(kTableMetrics, kMetricRowCount, count, 0, 0, 0, 0);
    if (after != before) {
        NotifySizeChanged();
        if (refresh) Refresh(nullptr);
    }
    return after;
}

void CTableView::SetTableSize(long cols, long rows, bool refresh) {
    const long beforeCols = ColCount(), beforeRows = RowCount();
    // Both counts are set before one combined check, so a change to either sends one notification
    // and at most one repaint.
    const long afterCols = SetTableProperty(kTableMetrics, kMetricColCount, cols, 0, 0, 0, 0);
    const long afterRows = SetTableProperty(kTableMetrics, kMetricRowCount, rows, 0, 0, 0, 0);
    if (afterCols != beforeCols || afterRows != beforeRows) {
        NotifySizeChanged();
        if (refresh) Refresh(nullptr);
    }
}

// Refreshing.

bool CTableView::RefreshSpan(long col1, long row1, long col2, long row2) {
    CGRect first, second, bounds;
    GetLocalCellRect(col1, row1, first);
    GetLocalCellRect(col2, row2, second);
    GetLocalFrameRect(bounds);
    // The span runs from the first cell's top-left to the second cell's bottom-right, in local
    // coordinates. Passing a count as an index takes in the filler area, as RefreshCol and
    // RefreshRow do with RowCount() and ColCount().
    const CGRect span{first.origin, {CGRectGetMaxX(second) - first.origin.x, CGRectGetMaxY(second) - first.origin.y}};
    // Nothing is repainted when the span lies outside the frame.
    if (!CGRectIntersectsRect(span, bounds)) return false;
    Refresh(&span);
    return true;
}

bool CTableView::RefreshCell(long col, long row) {
    CGRect r;
    // Only real cells are repainted, and only when some part of them is visible.
    if (!IsCell(col, row) || !GetLocalCellRect(col, row, r)) return false;
    Refresh(&r);
    return true;
}

bool CTableView::RefreshCol(long col) {
    if (col < 0 || col >= ColCount()) return false;
    return RefreshSpan(col, 0, col, RowCount());
}

bool CTableView::RefreshRow(long row) {
    if (row < 0 || row >= RowCount()) return false;
    return RefreshSpan(0, row, ColCount(), row);
}

bool CTableView::RefreshColsRange(long col1, long col2) {
    const long cols = ColCount();
    if (cols <= 0) return false;
    // Indices are clamped to 0..ColCount(), so LONG_MAX from RefreshColsAfter becomes the filler
    // column and the repaint reaches the frame's right edge.
    const long c1 = std::clamp(std::min(col1, col2), 0L, cols);
    const long c2 = std::clamp(std::max(col1, col2), 0L, cols);
    return RefreshSpan(c1, 0, c2, RowCount());
}

bool CTableView::RefreshRowsRange(long row1, long row2) {
    const long rows = RowCount();
    if (rows <= 0) return false;
    const long r1 = std::clamp(std::min(row1, row2), 0L, rows);
    const long r2 = std::clamp(std::max(row1, row2), 0L, rows);
    return RefreshSpan(0, r1, ColCount(), r2);
}

bool CTableView::RefreshCellsRange(long col1, long row1, long col2, long row2) {
    const long c1 = std::min(col1, col2), c2 = std::max(col1, col2);
    const long r1 = std::min(row1, row2), r2 = std::max(row1, row2);
    if (!IsCell(c1, r1) || !IsCell(c2, r2)) return false;
    return RefreshSpan(c1, r1, c2, r2);
}

bool CTableView::RefreshColsAfter(long col) { return RefreshColsRange(col, LONG_MAX); }
bool CTableView::RefreshRowsAfter(long row) { return RefreshRowsRange(row, LONG_MAX); }

// Scrolling.

namespace {

// The origin coordinate that brings [start, end) into [visible, visible + size).
float BringIntoView(float start, float end, float visible, float size) {
    // Example: start 120, end 160, visible 0 and size 100 put the end past 100, so the result is
    // 60 and the range's right edge meets the frame's. When start lies before visible, start is
    // returned.
    if (start < visible) return start;
    if (end > visible + size) return end - size;
    return visible;
}

}  // namespace

void CTableView::ScrollColIntoFrame(long col) {
    if (col < 0 || col >= ColCount()) return;
    CGRect visible;
    // The visible rectangle is in image coordinates, so it compares directly with column origins.
    GetImageFrameRect(visible);
    const float left = GetImageColOrigin(col);
    const float right = left + float(ColWidth(col));
    CGPoint before = mOrigin;
    mOrigin.x = BringIntoView(left, right, visible.origin.x, visible.size.width);
    // When the column is already in view, nothing is sent or repainted. Otherwise the second
    // Invoke carries the previous origin.
    if (mOrigin == before) return;
    Invoke(FourCC("msic"), this, nullptr);
    Invoke(FourCC("msoc"), this, &before);
    Refresh(nullptr);
}

void CTableView::ScrollRowIntoFrame(long row) {
    if (row < 0 || row >= RowCount()) return;
    CGRect visible;
    GetImageFrameRect(visible);
    const float top = GetImageRowOrigin(row);
    const float bottom = top + float(RowHeight(row));
    CGPoint before = mOrigin;
    mOrigin.y = BringIntoView(top, bottom, visible.origin.y, visible.size.height);
    if (mOrigin == before) return;
    Invoke(FourCC("msic"), this, nullptr);
    Invoke(FourCC("msoc"), this, &before);
    Refresh(nullptr);
}

void CTableView::ScrollCellIntoFrame(long col, long row) {
    CGRect cell;
    if (!GetImageCellRect(col, row, cell)) return;
    CGRect visible;
    GetImageFrameRect(visible);
    CGPoint before = mOrigin;
    // y and x are both computed from the same visible rectangle, so the order of these two lines
    // does not change the result.
    mOrigin.y = BringIntoView(cell.origin.y, CGRectGetMaxY(cell), visible.origin.y, visible.size.height);
    mOrigin.x = BringIntoView(cell.origin.x, CGRectGetMaxX(cell), visible.origin.x, visible.size.width);
    if (mOrigin == before) return;
    Invoke(FourCC("msic"), this, nullptr);
    Invoke(FourCC("msoc"), this, &before);
    Refresh(nullptr);
}

// Drawing.

void CTableView::DrawCell(CGContext* ctx, long col, long row, const CGRect& rect) {
    const bool active = IsActive();
    const bool selected = IsSelected(col, row);
    // Reset for each cell, so DrawCellContents sees only the flag that DrawCellBackground sets for
    // this cell.
    mCellHighlighted = false;
    DrawCellBackground(ctx, col, row, rect, active, selected);
    DrawCellContents(ctx, col, row, rect, active, selected);
}

void CTableView::DrawCellBackground(CGContext* ctx, long col, long row, const CGRect& rect, bool active,
                                    bool selected) {
    SInt16 brush = 0;
    // Table data may supply the brush. Otherwise selected cells get a highlight brush chosen by
    // whether the view is active, and other cells get the list background.
    if (!GetTableData(kTableDraw, 5, &brush, nullptr, col, row, active, selected)) {
        if (selected) brush = active ? kThemeBrushAlternatePrimaryHighlightColor : kThemeBrushSecondaryHighlightColor;
        else brush = kThemeBrushListViewBackground;
    }
    UI::FillBrush(ctx, FrameOf(rect), BrushOf(brush));
    // Set from the brush actually used, so a highlight brush supplied by table data also switches
    // the text to the selected state.
    mCellHighlighted = brush == kThemeBrushAlternatePrimaryHighlightColor || brush == kThemeBrushSecondaryHighlightColor;
}

void CTableView::DrawCellContents(CGContext* ctx, long col, long row, const CGRect& rect, bool active,
                                  bool selected) {
    // Order of precedence: highlighted background, then inactive view, then selected, then plain
    // active.
    const UI::ETextState state = mCellHighlighted ? UI::ETextState::Selected
                                 : !active       ? UI::ETextState::Inactive
                                 : selected      ? UI::ETextState::Pressed
                                                 : UI::ETextState::Active;
    CGRect box = rect;
    // The cell's contents are drawn only when the table reports nonzero for it and supplies text.
    // box stays the cell rectangle unless the table supplies another one.
    if (!GetTableProperty(kTableDraw, 0, col, row, active, selected)) return;
    std::string text;
    if (!GetTableData(kTableDraw, 1, &text, nullptr, col, row, active, selected)) return;
    GetTableData(kTableDraw, 2, &box, nullptr, col, row, active, selected);
    // The text port is saved because font.SetPort below changes it; it is restored after drawing.
    const STextPortState saved = CurrentTextPort();
    UInt16 themeFont = 0;
    UI::STextStyle style = TextStyleOf(CurrentTextPort(), false);
    // A theme font overrides the port's family and size. A full font style record is applied only
    // when there is no theme font, and it may make the text use its foreground color.
    if (GetTableData(kTableDraw, 3, &themeFont, nullptr, col, row, active, selected)) {
        std::string family;
        double size = 0;
        if (UI::ThemeFont(themeFont, family, size)) {
            style.family = family;
            style.size = size;
        }
    } else {
        CFontStyleRec font;
        if (GetTableData(kTableDraw, 4, &font, nullptr, col, row, active, selected)) {
            font.SetPort();
            style = TextStyleOf(CurrentTextPort(), (font.flags & kControlUseForeColorMask) != 0);
        }
    }
    UI::DrawText(ctx, FrameOf(box), text, style, state);
    CurrentTextPort() = saved;
}

// Cell hooks.

OSStatus CTableView::HitTestCell(long, long, const CGPoint&, short&) { return noErr; }
// The default hooks: HitTestCell keeps the part that hit testing chose. The others return
// eventNotHandledErr, so the caller or base class takes over; for the cursor, that means an arrow.
OSStatus CTableView::SetCellCursor(long, long, const CGPoint&, unsigned long) { return eventNotHandledErr; }
OSStatus CTableView::ClickCell(long, long, const CGPoint&, unsigned short, unsigned long, unsigned long) {
    return eventNotHandledErr;
}
OSStatus CTableView::TrackCell(long, long, const CGPoint&, unsigned long, short&) { return eventNotHandledErr; }

OSStatus CTableView::KeyDown(char charCode, unsigned long, unsigned long modifiers) {
    switch (charCode) {
    // Character 9 moves focus through the window, with the shift bit passed along. 1 scrolls the
    // first cell into view, and 4 the last, but only when the table is not empty.
    case 9: UI::AdvanceFocus(GetWindow(), modifiers & UI::kWidgetShift); return noErr;
    case 1: ScrollCellIntoFrame(0, 0); return noErr;
    case 4:
        if (ColCount() >= 1 && RowCount() >= 1) {
            ScrollCellIntoFrame(ColCount() - 1, RowCount() - 1);
            return noErr;
        }
        return eventNotHandledErr;
    default: return eventNotHandledErr;
    }
}

// Event handlers.

OSStatus CTableView::EventHitTest(CCarbonEvent& event) {
    CGPoint point;
    OSStatus status = event.GetValue(kParamMouseLocation, typeHIPoint, point);
    if (status != noErr) return status;
    long col = 0, row = 0;
    // Part 1 means a cell was hit and 0 that none was; the hook may change it before it is written
    // back.
    short part = FindCellByPoint(LocalToImagePoint(point), col, row) ? 1 : 0;
    status = HitTestCell(col, row, point, part);
    if (status != noErr) return status;
    return event.SetValue(kParamPart, typeControlPartCode, SInt16(part));
}

OSStatus CTableView::EventDraw(CCarbonEvent& event) {
    CGContext* ctx = nullptr;
    event.GetValue(kParamContext, typeCGContextRef, ctx);
    StTextPort port;
    CGRect bounds;
    GetLocalFrameRect(bounds);
    // The first visible cell is found at mOrigin, and the last at the image point under the
    // frame's bottom-right corner. Past the table these indices equal the counts, which selects
    // the filler column or row.
    const long firstCol = FindColByPoint(mOrigin);
    const long firstRow = FindRowByPoint(mOrigin);
    const CGPoint far = LocalToImagePoint({bounds.size.width, bounds.size.height});
    const long lastCol = FindColByPoint(far);
    const long lastRow = FindRowByPoint(far);
    const long cols = ColCount();
    const long rows = RowCount();
    CGRect start;
    // Negative indices from an empty table are clamped to 0 before the start rectangle is taken.
    GetLocalCellRect(std::max(0L, firstCol), std::max(0L, firstRow), start);
    float y = start.origin.y;
    for (long row = std::max(0L, firstRow); row <= lastRow; ++row) {
        // The filler row gets the height left in the frame; a zero or negative result skips the
        // row.
        const float height = row == rows ? bounds.size.height - y : float(RowHeight(row));
        if (height <= 0) continue;
        float x = start.origin.x;
        for (long col = std::max(0L, firstCol); col <= lastCol; ++col) {
            // The filler column likewise gets the remaining width, and x advances by each drawn
            // width.
            const float width = col == cols ? bounds.size.width - x : float(ColWidth(col));
            if (width > 0) {
                DrawCell(ctx, col, row, CGRectMake(x, y, width, height));
                x += width;
            }
        }
        y += height;
    }
    return noErr;
}

OSStatus CTableView::EventSetFocusPart(CCarbonEvent& event) {
    SInt16 part = 0;
    if (event.GetValue(kParamPart, typeControlPartCode, part) != noErr) return noErr;
    // Any nonzero part becomes 1, so the view takes focus as a single part. A missing part is left
    // alone and still reports noErr.
    part = part != 0 ? 1 : 0;
    event.SetValue(kParamPart, typeControlPartCode, part);
    return noErr;
}

OSStatus CTableView::EventActivate(CCarbonEvent&) {
    // Activation, deactivation and highlight changes alter selection brushes and text state, so
    // the whole view is repainted.
    Refresh(nullptr);
    return noErr;
}
OSStatus CTableView::EventDeactivate(CCarbonEvent&) {
    Refresh(nullptr);
    return noErr;
}
OSStatus CTableView::EventHiliteChanged(CCarbonEvent&) {
    Refresh(nullptr);
    return noErr;
}

OSStatus CTableView::EventSetCursor(CCarbonEvent& event) {
    CGPoint port;
    UInt32 modifiers = 0;
    OSStatus status = event.GetValue(kParamMouseLocation, typeHIPoint, port);
    if (status == noErr) status = event.GetValue(kParamModifiers, typeUInt32, modifiers);
    if (status != noErr) return status;
    // The cursor event's location is in port coordinates. It is mapped to local coordinates for
    // the hook and to image coordinates for the cell lookup.
    const CGPoint local = PortToLocalPoint(port);
    const CGPoint image = LocalToImagePoint(local);
    status = SetCellCursor(FindColByPoint(image), FindRowByPoint(image), local, modifiers);
    // When the hook does not handle the cursor, the view gets the arrow cursor and the event
    // counts as handled.
    if (status == eventNotHandledErr) {
        UI::SetCursor(GetViewRef(), UI::ECursor::Arrow);
        return noErr;
    }
    return status;
}

OSStatus CTableView::EventClick(CCarbonEvent& event) {
    CGPoint global;
    UInt16 button = 0;
    UInt32 modifiers = 0, clicks = 0;
    OSStatus status = event.GetValue(kParamMouseLocation, typeHIPoint, global);
    if (status == noErr) status = event.GetValue(kParamMouseButton, typeUInt16, button);
    if (status == noErr) status = event.GetValue(kParamModifiers, typeUInt32, modifiers);
    if (status == noErr) status = event.GetValue(kParamClickCount, typeUInt32, clicks);
    if (status != noErr) return status;
    // Click locations are global, unlike the port location of the cursor event and the local
    // location of tracking. The indices may equal the counts when the click falls past the table.
    const CGPoint local = GlobalToLocalPoint(global);
    const CGPoint image = LocalToImagePoint(local);
    return ClickCell(FindColByPoint(image), FindRowByPoint(image), local, button, modifiers, clicks);
}

OSStatus CTableView::EventTrack(CCarbonEvent& event) {
    CGPoint local;
    UInt32 modifiers = 0;
    OSStatus status = event.GetValue(kParamMouseLocation, typeHIPoint, local);
    if (status == noErr) status = event.GetValue(kParamModifiers, typeUInt32, modifiers);
    if (status != noErr) return status;
    long col = 0, row = 0;
    short part = FindCellByPoint(LocalToImagePoint(local), col, row) ? 1 : 0;
    // Tracking sets the initial part from FindCellByPoint, as EventHitTest does, and writes the
    // part back only on noErr.
    status = TrackCell(col, row, local, modifiers, part);
    if (status == noErr) status = event.SetValue(kParamPart, typeControlPartCode, SInt16(part));
    return status;
}

OSStatus CTableView::EventUnicodeForKey(CCarbonEvent& event) {
    EventRef raw = nullptr;
    const OSStatus status = event.GetValue(kParamKeyboardEvent, typeEventRef, raw);
    if (status != noErr) return status;
    // The text-input event carries the original keyboard event, whose char code, key code and
    // modifiers reach KeyDown through EventKeyDown.
    CCarbonEvent keyboard(raw, true);
    return EventKeyDown(keyboard);
}

OSStatus CTableView::EventKeyDown(CCarbonEvent& event) {
    char charCode = 0;
    UInt32 keyCode = 0, modifiers = 0;
    OSStatus status = event.GetValue(kParamCharCode, typeChar, charCode);
    if (status == noErr) status = event.GetValue(kParamKeyCode, typeUInt32, keyCode);
    if (status == noErr) status = event.GetValue(kParamModifiers, typeUInt32, modifiers);
    // If any parameter is missing, KeyDown is not called and that parameter's status is returned.
    if (status != noErr) return status;
    return KeyDown(charCode, keyCode, modifiers);
}
