/*
 * Stores the grid in three vectors: column widths, row heights, and cell bytes laid out row by
 * row. Rows() and Cols() are the vector sizes, and cell (row, col) sits at slot
 * (row-1)*Cols()+col-1. Inserts and removals keep the three in step, rebuilding mCells when
 * columns change because each row's slice shifts. Geometry is found by summing sizes from the
 * first row or column, so lookups take time linear in the count. Scrolling keeps mScroll within
 * the image less the frame, and DrawSelf walks the cells under an update rectangle, handing
 * leftover strips to the empty-row and empty-column hooks.
 */
#include "GE/LibLinux/HIToolbox/TableViewEx.h"

#include <cstring>

CTableViewEx::CTableViewEx(PaneIDT id, UInt16 defaultWidth, UInt16 defaultHeight)
    : CPane(id), mDefaultWidth(defaultWidth), mDefaultHeight(defaultHeight) {}

// One-based, so col 0 or a column past the end yields 0 instead of failing.
UInt16 CTableViewEx::GetColWidth(TableIndexT col) const {
    return col >= 1 && col <= Cols() ? mWidths[col - 1] : 0;
}
UInt16 CTableViewEx::GetRowHeight(TableIndexT row) const {
    return row >= 1 && row <= Rows() ? mHeights[row - 1] : 0;
}
// No range check is made. Row 2, col 3 in a 4-column table gives (2-1)*4+3 = 7, and callers
// subtract 1 for the vector slot.
TableIndexT CTableViewEx::CellToIndex(const STableCell& cell) const { return (cell.row - 1) * Cols() + cell.col; }
bool CTableViewEx::IsValidCell(const STableCell& cell) const {
    return cell.row >= 1 && cell.col >= 1 && cell.row <= Rows() && cell.col <= Cols();
}

SPoint32 CTableViewEx::GetImageSize() const {
    SPoint32 size;
    for (UInt16 w : mWidths) size.h += w;
    for (UInt16 h : mHeights) size.v += h;
    return size;
}

void CTableViewEx::SetScrollUnit(SPoint32 unit) { mUnit = {std::max<SInt32>(1, unit.h), std::max<SInt32>(1, unit.v)}; }

// after is the number of rows kept above the new ones: 0 inserts at the top, and any value past
// the end appends. With 3 rows, after=1 and count=2, the heights become h1, d, d, h2, h3. Each new
// cell gets a copy of the given bytes, or an empty string when data is null.
void CTableViewEx::InsertRows(UInt32 count, TableIndexT after, const void* data, UInt32 size, bool refresh) {
    if (count == 0) return;
    after = std::min(after, Rows());
    const TableIndexT cols = Cols();
    mHeights.insert(mHeights.begin() + after, count, mDefaultHeight);
    const std::string item = data ? std::string(static_cast<const char*>(data), size) : std::string();
    // The new rows fill whole slices of cols entries, starting at slot after*cols.
    mCells.insert(mCells.begin() + std::ptrdiff_t(after) * cols, std::size_t(count) * cols, item);
    if (refresh) RefreshRect(nullptr);
}

void CTableViewEx::InsertCols(UInt32 count, TableIndexT after, const void* data, UInt32 size, bool refresh) {
    if (count == 0) return;
    after = std::min(after, Cols());
    // The old column count is taken before mWidths grows, because that row stride is needed to
    // read the existing cells.
    const TableIndexT cols = Cols();
    const std::string item = data ? std::string(static_cast<const char*>(data), size) : std::string();
    // Every row gains count entries at position after, so mCells is rebuilt row by row rather than
    // inserted into.
    std::vector<std::string> cells;
    for (TableIndexT r = 0; r < Rows(); ++r) {
        for (TableIndexT c = 0; c < after; ++c) cells.push_back(mCells[r * cols + c]);
        for (UInt32 n = 0; n < count; ++n) cells.push_back(item);
        for (TableIndexT c = after; c < cols; ++c) cells.push_back(mCells[r * cols + c]);
    }
    mCells.swap(cells);
    // The widths change only after the rebuild; growing them first would change Cols() while the
    // old layout is still being read.
    mWidths.insert(mWidths.begin() + after, count, mDefaultWidth);
    if (refresh) RefreshRect(nullptr);
}

// from is one-based: 0 is treated as 1, and a value past the last row does nothing. count is cut
// to the rows that remain, so with 5 rows, from 4 and count 10, only 2 rows go.
void CTableViewEx::RemoveRows(UInt32 count, TableIndexT from, bool refresh) {
    if (from > Rows()) return;
    if (from == 0) from = 1;
    count = std::min<UInt32>(count, Rows() - from + 1);
    if (count == 0) return;
    const TableIndexT cols = Cols();
    mHeights.erase(mHeights.begin() + (from - 1), mHeights.begin() + (from - 1 + count));
    mCells.erase(mCells.begin() + std::ptrdiff_t(from - 1) * cols, mCells.begin() + std::ptrdiff_t(from - 1 + count) * cols);
    if (refresh) RefreshRect(nullptr);
}

// Works like RemoveRows for columns, rebuilding mCells so that it keeps only the columns outside
// from to from+count-1.
void CTableViewEx::RemoveCols(UInt32 count, TableIndexT from, bool refresh) {
    if (from > Cols()) return;
    if (from == 0) from = 1;
    count = std::min<UInt32>(count, Cols() - from + 1);
    if (count == 0) return;
    const TableIndexT cols = Cols();
    std::vector<std::string> cells;
    for (TableIndexT r = 0; r < Rows(); ++r)
        for (TableIndexT c = 1; c <= cols; ++c)
            if (c < from || c >= from + count) cells.push_back(mCells[r * cols + c - 1]);
    mCells.swap(cells);
    mWidths.erase(mWidths.begin() + (from - 1), mWidths.begin() + (from - 1 + count));
    if (refresh) RefreshRect(nullptr);
}

void CTableViewEx::SetRowHeight(UInt16 height, TableIndexT from, TableIndexT to) {
    // The bounds are clamped to 1..Rows(); when from is greater than to, nothing changes. Only the
    // area beyond the image is refreshed, not the cells.
    for (TableIndexT r = std::max<TableIndexT>(1, from); r <= std::min(to, Rows()); ++r) mHeights[r - 1] = height;
    RefreshEmptyArea();
}

void CTableViewEx::SetColWidth(UInt16 width, TableIndexT from, TableIndexT to) {
    for (TableIndexT c = std::max<TableIndexT>(1, from); c <= std::min(to, Cols()); ++c) mWidths[c - 1] = width;
    RefreshEmptyArea();
}

void CTableViewEx::SetCellData(const STableCell& cell, const void* data, UInt32 size) {
    if (!IsValidCell(cell)) return;
    std::string bytes(static_cast<const char*>(data), size);
    // With a nonzero item size, the stored bytes are padded with zeros or cut to exactly that
    // size.
    if (mItemSize) bytes.resize(mItemSize, '\0');
    mCells[CellToIndex(cell) - 1] = bytes;
}

UInt32 CTableViewEx::GetCellData(const STableCell& cell, void* data, UInt32 size) const {
    if (!IsValidCell(cell)) return 0;
    const std::string& bytes = mCells[CellToIndex(cell) - 1];
    const UInt32 n = std::min<UInt32>(size, UInt32(bytes.size()));
    if (n) std::memcpy(data, bytes.data(), n);
    return n;
}

// Edges are in image coordinates, with right and bottom exclusive. With widths 50 and 30, column 2
// gets left 50 and right 80.
bool CTableViewEx::GetImageCellBounds(const STableCell& cell, SInt32& left, SInt32& top, SInt32& right,
                                      SInt32& bottom) const {
    if (!IsValidCell(cell)) return false;
    left = top = 0;
    for (TableIndexT c = 1; c < cell.col; ++c) left += mWidths[c - 1];
    for (TableIndexT r = 1; r < cell.row; ++r) top += mHeights[r - 1];
    right = left + mWidths[cell.col - 1];
    bottom = top + mHeights[cell.row - 1];
    return true;
}

bool CTableViewEx::GetLocalCellRect(const STableCell& cell, Rect& rect) const {
    SInt32 l, t, r, b;
    if (!GetImageCellBounds(cell, l, t, r, b)) return false;
    // Rect order is top, left, bottom, right, and the image bounds are shifted by the scroll
    // offset.
    rect = {SInt16(t - mScroll.v), SInt16(l - mScroll.h), SInt16(b - mScroll.v), SInt16(r - mScroll.h)};
    // The result says whether the rectangle meets the frame, but rect is filled either way.
    // DrawSelf uses it without checking.
    return rect.right > 0 && rect.bottom > 0 && rect.left < Width() && rect.top < Height();
}

// p is in image coordinates. A point that is negative or past the last edge leaves 0 on that axis,
// which makes the cell invalid and the result false.
bool CTableViewEx::GetCellHitBy(const SPoint32& p, STableCell& cell) const {
    cell = {};
    SInt32 x = 0;
    for (TableIndexT c = 1; c <= Cols(); ++c) {
        if (p.h >= x && p.h < x + mWidths[c - 1]) cell.col = c;
        x += mWidths[c - 1];
    }
    SInt32 y = 0;
    for (TableIndexT r = 1; r <= Rows(); ++r) {
        if (p.v >= y && p.v < y + mHeights[r - 1]) cell.row = r;
        y += mHeights[r - 1];
    }
    return IsValidCell(cell);
}

// Adds the scroll offset to turn the local rect into image coordinates, then finds the first index
// whose far edge lies past each coordinate. Right and bottom are exclusive, hence the -1.
// Coordinates past the image clamp to the last index. With heights 20 and 20 and no scroll, top 25
// and bottom 40 give rows 2 to 2.
void CTableViewEx::FetchIntersectingCells(const Rect& area, STableCell& topLeft, STableCell& bottomRight) const {
    auto index = [](const std::vector<UInt16>& sizes, SInt32 at) {
        SInt32 edge = 0;
        for (TableIndexT i = 0; i < sizes.size(); ++i) {
            edge += sizes[i];
            if (at < edge) return i + 1;
        }
        return TableIndexT(sizes.size());
    };
    topLeft = {index(mHeights, area.top + mScroll.v), index(mWidths, area.left + mScroll.h)};
    bottomRight = {index(mHeights, area.bottom - 1 + mScroll.v), index(mWidths, area.right - 1 + mScroll.h)};
}

// Clamps to 0 up to the image size less the frame, and the limit is 0 when the image is smaller
// than the frame. For an image 300 wide in a frame 200 wide, h stays within 0..100. An unchanged
// position returns without a refresh.
void CTableViewEx::ScrollPinnedImageTo(SInt32 h, SInt32 v, bool refresh) {
    const SPoint32 image = GetImageSize();
    h = std::clamp<SInt32>(h, 0, std::max<SInt32>(0, image.h - Width()));
    v = std::clamp<SInt32>(v, 0, std::max<SInt32>(0, image.v - Height()));
    if (h == mScroll.h && v == mScroll.v) return;
    mScroll = {h, v};
    if (refresh) RefreshRect(nullptr);
}

void CTableViewEx::ScrollPinnedImageBy(SInt32 dh, SInt32 dv, bool refresh) {
    ScrollPinnedImageTo(mScroll.h + dh, mScroll.v + dv, refresh);
}

// Returns early if any cell of the row already lies wholly in the frame. Otherwise it scrolls down
// just far enough to show the row's bottom, and aligns the top instead if that would hide it. With
// a frame of 0..100: a row at 90..130 gives delta 30, and a row at 90..230 first gives 130, then
// 90-130 < 0, so delta becomes 90. The horizontal scroll is left unchanged.
void CTableViewEx::ScrollRowIntoFrame(TableIndexT row) {
    if (row < 1 || row > Rows() || Cols() == 0) return;
    SInt32 l, t, r, b;
    const SInt32 frameTop = mScroll.v, frameBottom = mScroll.v + Height();
    for (TableIndexT c = 1; c <= Cols(); ++c)
        if (GetImageCellBounds({row, c}, l, t, r, b) && l >= mScroll.h && r <= mScroll.h + Width() && t >= frameTop &&
            b <= frameBottom)
            return;
    GetImageCellBounds({row, Cols()}, l, t, r, b);
    SInt32 delta = 0;
    if (frameBottom < b) delta = b - frameBottom;
    if (t - delta < frameTop) delta = t - frameTop;
    ScrollPinnedImageBy(0, delta, true);
}

// Mirrors ScrollRowIntoFrame on the horizontal axis, leaving the vertical scroll unchanged.
void CTableViewEx::ScrollColIntoFrame(TableIndexT col) {
    if (col < 1 || col > Cols() || Rows() == 0) return;
    SInt32 l, t, r, b;
    const SInt32 frameLeft = mScroll.h, frameRight = mScroll.h + Width();
    for (TableIndexT row = 1; row <= Rows(); ++row)
        if (GetImageCellBounds({row, col}, l, t, r, b) && t >= mScroll.v && b <= mScroll.v + Height() &&
            l >= frameLeft && r <= frameRight)
            return;
    GetImageCellBounds({Rows(), col}, l, t, r, b);
    SInt32 delta = 0;
    if (frameRight < r) delta = r - frameRight;
    if (l - delta < frameLeft) delta = l - frameLeft;
    ScrollPinnedImageBy(delta, 0, true);
}

void CTableViewEx::DrawSelf(const Rect& update) {
    const Rect frame{0, 0, Height(), Width()};
    // An empty table returns here, since FetchIntersectingCells would yield index 0.
    if (Rows() == 0 || Cols() == 0) return;
    STableCell topLeft, bottomRight;
    FetchIntersectingCells(update, topLeft, bottomRight);
    Rect area{std::max(update.top, frame.top), std::max(update.left, frame.left), std::min(update.bottom, frame.bottom),
              std::min(update.right, frame.right)};
    Rect last{};
    // After each row, if the update reaches right of the last cell drawn, the strip from there to
    // the frame's right edge goes to DrawEmptyRow.
    for (TableIndexT row = topLeft.row; row <= bottomRight.row; ++row) {
        for (TableIndexT col = topLeft.col; col <= bottomRight.col; ++col) {
            GetLocalCellRect({row, col}, last);
            DrawCell({row, col}, last);
        }
        if (area.right > last.right) DrawEmptyRow(row, Rect{last.top, last.right, last.bottom, frame.right});
    }
    // After the last row, the strip below it down to the frame's bottom goes to DrawEmptyCol, once
    // for each column that was drawn.
    if (area.bottom > last.bottom)
        for (TableIndexT col = topLeft.col; col <= bottomRight.col; ++col) {
            Rect cell;
            GetLocalCellRect({bottomRight.row, col}, cell);
            DrawEmptyCol(col, Rect{cell.bottom, cell.left, frame.bottom, cell.right});
        }
}

// The default hooks draw nothing.
void CTableViewEx::DrawCell(const STableCell&, const Rect&) {}
void CTableViewEx::DrawEmptyCol(TableIndexT, const Rect&) {}
void CTableViewEx::DrawEmptyRow(TableIndexT, const Rect&) {}

// x and y are the image's last pixel in local coordinates. When the frame extends past them, the
// strip beyond is refreshed. For an image 300 wide, no scroll and a width of 400, x is 299 and the
// strip runs from 299 to 400.
void CTableViewEx::RefreshEmptyArea() {
    const SPoint32 image = GetImageSize();
    const SInt32 x = image.h - 1 - mScroll.h;
    const SInt32 y = image.v - 1 - mScroll.v;
    if (Width() > x) {
        const Rect r{0, SInt16(std::max<SInt32>(0, x)), Height(), Width()};
        RefreshRect(&r);
    }
    if (Height() > y) {
        const Rect r{SInt16(std::max<SInt32>(0, y)), 0, Height(), Width()};
        RefreshRect(&r);
    }
}

// Refreshes only when the cell meets the frame.
void CTableViewEx::RefreshCell(const STableCell& cell) {
    Rect r;
    if (GetLocalCellRect(cell, r)) RefreshRect(&r);
}
