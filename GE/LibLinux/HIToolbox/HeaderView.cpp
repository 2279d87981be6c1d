/*
 * A table header pane that sits beside a table, found by pane id in the same superview, and keeps
 * the table's column widths (or, for a row header, its row heights) in step with its own.
 * Inserting, removing or resizing along the header's axis is passed on to the table. A click near
 * a cell edge drags a split line to resize that cell. Otherwise, depending on the click mode, a
 * click broadcasts the cell's index like a push button or selects that cell as the value.
 * CTextHeaderView adds a row-major text for each cell, kept the same size as the grid.
 */
#include "GE/LibLinux/HIToolbox/HeaderView.h"

#include "GE/LibLinux/HIToolbox/WidgetFrames.h"
#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/WidgetPane.h"
#include "Platform/Ui/WidgetTheme.h"

// When set, pointer steps come from this tracker instead of the platform; Track returns an empty
// step without it.
PaneTracker CHeaderView::sTracker;

CHeaderView::CHeaderView(PaneIDT id, PaneIDT tableId, MessageT valueMessage, bool rowHeader, UInt16 defaultSize,
                         UInt16 minimumSize, bool resizable, SInt16 clickMode)
    : CTableViewEx(id), mTableId(tableId), mValueMessage(valueMessage), mRowHeader(rowHeader),
      mResizable(resizable), mMinimumSize(minimumSize), mClickMode(clickMode) {
    mDefaultWidth = defaultSize;
    mDefaultHeight = defaultSize;
}

SPaneTrack CHeaderView::Track() { return sTracker ? sTracker() : SPaneTrack{}; }

void CHeaderView::MakeTableGeometry() {
    if (mRowHeader) {
        // Cells across the header take its whole thickness.
        mDefaultWidth = UInt16(Width());
    } else {
        mDefaultHeight = UInt16(Height());
    }
}

void CHeaderView::FinishCreateSelf() {
    // The size along the axis given at construction survives MakeTableGeometry.
    const UInt16 cellSize = mRowHeader ? mDefaultHeight : mDefaultWidth;
    MakeTableGeometry();
    if (mRowHeader) mDefaultHeight = cellSize;
    else mDefaultWidth = cellSize;
    mTable = nullptr;
    // A table id of -1 means no table; the header then stays empty and works alone.
    if (mTableId != -1 && GetSuperView())
        mTable = dynamic_cast<CTableViewEx*>(GetSuperView()->FindPaneByID(mTableId));
    if (!mTable) return;
    if (mRowHeader) {
        // One row per table row, with that row's height, inserted through the base class so
        // nothing is forwarded back to the table.
        for (TableIndexT r = 1; r <= mTable->Rows(); ++r) {
            CTableViewEx::InsertRows(1, r - 1, nullptr, 0, false);
            CTableViewEx::SetRowHeight(mTable->GetRowHeight(r), r, r);
        }
        // At least one column, so the rows exist as cells.
        if (Cols() == 0) CTableViewEx::InsertCols(1, 0, nullptr, 0, false);
    } else {
        if (Rows() == 0) CTableViewEx::InsertRows(1, 0, nullptr, 0, false);
        for (TableIndexT c = 1; c <= mTable->Cols(); ++c) {
            CTableViewEx::InsertCols(1, c - 1, nullptr, 0, false);
            CTableViewEx::SetColWidth(mTable->GetColWidth(c), c, c);
        }
    }
}

void CHeaderView::SetValue(SInt32 value) {
    // Only select-one headers have a value; it is clamped to the min and max and broadcast only
    // when it changes.
    if (mClickMode != kClickSelectOne) return;
    value = std::clamp(value, GetMinValue(), GetMaxValue());
    if (value == mValue) return;
    mValue = value;
    BroadcastValueMessage(UInt32(value));
}

void CHeaderView::BroadcastValueMessage(UInt32 value) {
    // Message 0 means no broadcast; listeners get a pointer to the value as SInt32.
    if (mValueMessage == 0) return;
    SInt32 v = SInt32(value);
    BroadcastMessage(mValueMessage, &v);
}

void CHeaderView::InsertCols(UInt32 count, TableIndexT after, const void* data, UInt32 size, bool refresh) {
    // Nothing to insert: no size is divided by the count.
    if (count == 0) return;
    // A row header gives each new column an equal share of its width, for example width 90 and
    // count 3 give 30 each; a column header uses the default width.
    const UInt16 width = mRowHeader ? UInt16(UInt32(Width()) / count) : mDefaultWidth;
    InsertCols(count, after, width, data, size, refresh);
}

void CHeaderView::InsertRows(UInt32 count, TableIndexT after, const void* data, UInt32 size, bool refresh) {
    if (count == 0) return;
    const UInt16 height = mRowHeader ? mDefaultHeight : UInt16(UInt32(Height()) / count);
    InsertRows(count, after, height, data, size, refresh);
}

void CHeaderView::InsertCols(UInt32 count, TableIndexT after, UInt16 width, const void* data, UInt32 size,
                             bool refresh) {
    if (count == 0) return;
    // Clamped to the current count, so inserting past the end appends.
    after = std::min(after, Cols());
    // Only the header's own axis goes to the table, which gets the caller's data; the header's
    // cells get none.
    if (!mRowHeader && mTable) mTable->InsertCols(count, after, data, size, refresh);
    CTableViewEx::InsertCols(count, after, nullptr, 0, refresh);
    // No cell is made smaller than the minimum size.
    CTableViewEx::SetColWidth(std::max(width, mMinimumSize), after + 1, after + count);
}

void CHeaderView::InsertRows(UInt32 count, TableIndexT after, UInt16 height, const void* data, UInt32 size,
                             bool refresh) {
    if (count == 0) return;
    after = std::min(after, Rows());
    if (mRowHeader && mTable) mTable->InsertRows(count, after, data, size, refresh);
    CTableViewEx::InsertRows(count, after, nullptr, 0, refresh);
    CTableViewEx::SetRowHeight(std::max(height, mMinimumSize), after + 1, after + count);
}

void CHeaderView::RemoveCols(UInt32 count, TableIndexT from, bool refresh) {
    if (!mRowHeader && mTable) mTable->RemoveCols(count, from, refresh);
    CTableViewEx::RemoveCols(count, from, refresh);
}

void CHeaderView::RemoveRows(UInt32 count, TableIndexT from, bool refresh) {
    if (mRowHeader && mTable) mTable->RemoveRows(count, from, refresh);
    CTableViewEx::RemoveRows(count, from, refresh);
}

// The header changes first, then the table follows.
void CHeaderView::SetColWidth(UInt16 width, TableIndexT from, TableIndexT to) {
    CTableViewEx::SetColWidth(width, from, to);
    if (!mRowHeader && mTable) mTable->SetColWidth(width, from, to);
}

void CHeaderView::SetRowHeight(UInt16 height, TableIndexT from, TableIndexT to) {
    CTableViewEx::SetRowHeight(height, from, to);
    if (mRowHeader && mTable) mTable->SetRowHeight(height, from, to);
}

bool CHeaderView::PointInResizableSpot(const SPoint32& local, STableCell& cell) const {
    // The hit test uses image coordinates (local plus scroll), and the edge test uses local ones.
    const SPoint32 image{local.h + GetScrollPosition().h, local.v + GetScrollPosition().v};
    if (!GetCellHitBy(image, cell)) return false;
    Rect r;
    GetLocalCellRect(cell, r);
    if (!mRowHeader) {
        // Within 3 pixels of a trailing edge grabs this cell, and near a leading edge grabs the
        // previous one. For example, h 52 in a column spanning 50 to 100 resizes the column before
        // it.
        if (local.h > r.right - 3) return true;
        if (cell.col > 1 && local.h < r.left + 3) {
            --cell.col;
            return true;
        }
    } else {
        if (local.v > r.bottom - 3) return true;
        if (cell.row > 1 && local.v < r.top + 3) {
            --cell.row;
            return true;
        }
    }
    return false;
}

void CHeaderView::ClickCell(const STableCell& cell, const SPoint32& local) {
    STableCell spot;
    // A resize spot wins over a click; clicks count only when the mode allows them and the cell is
    // enabled.
    if (mResizable && PointInResizableSpot(local, spot)) {
        TrackResizing(spot, local);
        return;
    }
    if (mClickMode != kClickNothing && CellIsEnabled(cell)) TrackButtonClick(cell, local);
}

namespace {

// Half-open: the right and bottom edges are outside.
bool Inside(const Rect& r, const SPoint32& p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

}  // namespace

void CHeaderView::TrackButtonClick(const STableCell& cell, const SPoint32& local) {
    Rect rect;
    if (!GetLocalCellRect(cell, rect)) return;
    // mPressed drives the pressed look in DrawCell; follow clears and restores it as the pointer
    // leaves and re-enters, redrawing only on change.
    mPressed = cell;
    RefreshCell(cell);
    bool inside = true;
    SPoint32 where = local;
    auto follow = [&](const SPoint32& at) {
        where = at;
        const bool now = Inside(rect, where);
        if (now != inside) {
            inside = now;
            mPressed = now ? cell : STableCell{};
            RefreshCell(cell);
        }
    };
    if (sTracker) {
        // Steps run until one reports release; its position is the last one followed.
        for (SPaneTrack step = Track();; step = Track()) {
            follow(step.where);
            if (step.released) break;
        }
    } else if (GetWidget()) {
        double rx = local.h, ry = local.v;
        Platform::Ui::TrackPointer(
            GetWidget(), [&](double x, double y) { follow({SInt32(x), SInt32(y)}); }, rx, ry);
        // rx and ry, handed to TrackPointer, are taken as the release position.
        follow({SInt32(rx), SInt32(ry)});
    }
    mPressed = {};
    // Acts only when released inside the cell: push buttons broadcast its index, and select-one
    // makes it the value.
    if (Inside(rect, where)) {
        if (mClickMode == kClickPushButtons) {
            BroadcastValueMessage(CellToIndex(cell));
        } else if (mClickMode == kClickSelectOne) {
            const SInt32 before = mValue;
            SetValue(SInt32(CellToIndex(cell)));
            // The old selection is redrawn without its selected look. Indices are row-major, so
            // with 3 columns index 5 is row 2, column 2.
            if (before != mValue && before >= 1 && before <= GetMaxValue()) {
                const STableCell previous{TableIndexT((before - 1) / std::max<TableIndexT>(1, Cols()) + 1),
                                          TableIndexT((before - 1) % std::max<TableIndexT>(1, Cols()) + 1)};
                RefreshCell(previous);
            }
        }
    }
    RefreshCell(cell);
}

bool CHeaderView::TrackResizing(const STableCell& cell, const SPoint32& local) {
    Rect rect;
    if (!IsValidCell(cell)) return false;
    GetLocalCellRect(cell, rect);
    // Limits: the header's frame joined with the table's, in the header's coordinates;
    // a cell keeps 40 (16) pixels at least.
    SInt32 low = mRowHeader ? rect.top + 16 : rect.left + 40;
    // Without a table, the limit is the header's own length.
    SInt32 high = mRowHeader ? Height() : Width();
    if (mTable) {
        const Rect own = GetFrame(), table = mTable->GetFrame();
        // For example, with a header frame from 10 to 210 and a table ending at 310, high is 300
        // from the header's start.
        high = mRowHeader ? std::max<SInt32>(own.bottom, table.bottom) - own.top
                          : std::max<SInt32>(own.right, table.right) - own.left;
    }
    SInt32 line = mRowHeader ? local.v : local.h;
    // The line starts at the click; a click inside the limits counts as a move inside.
    bool movedInside = line >= low && line < high;
    // The line runs across the header and its table.
    SInt32 across = mRowHeader ? Width() : Height();
    if (mTable) {
        const Rect own = GetFrame(), table = mTable->GetFrame();
        across = mRowHeader ? std::max<SInt32>(own.right, table.right) - own.left
                            : std::max<SInt32>(own.bottom, table.bottom) - own.top;
    }
    // Shows the split line at line, across the thickness worked out above.
    auto showLine = [&] {
        if (GetWidget()) Platform::Ui::ShowSplitLine(GetWidget(), !mRowHeader, line, 0, across);
    };
    auto step = [&](SInt32 at, bool released) {
        // A repeated position is skipped unless it is the release.
        if (at == line && !released) return;
        // Inside the limits the line follows the pointer; on leaving, it is pinned once at the
        // nearest limit and stays there until the pointer returns.
        if (at >= low && at < high) {
            line = at;
            movedInside = true;
        } else if (movedInside) {
            line = at < low ? low : high - 1;
            movedInside = false;
        }
        showLine();
    };
    showLine();
    if (sTracker) {
        for (SPaneTrack s = Track();; s = Track()) {
            step(mRowHeader ? s.where.v : s.where.h, s.released);
            if (s.released) break;
        }
    } else if (GetWidget()) {
        double rx = 0, ry = 0;
        Platform::Ui::TrackPointer(
            GetWidget(), [&](double x, double y) { step(SInt32(mRowHeader ? y : x), false); }, rx, ry);
        step(SInt32(mRowHeader ? ry : rx), true);
    }
    if (GetWidget()) Platform::Ui::HideSplitLine(GetWidget());
    const SInt32 edge = std::clamp<SInt32>(line, low, high - 1);
    const SInt32 size = edge - (mRowHeader ? rect.top : rect.left);
    const SInt32 current = mRowHeader ? GetRowHeight(cell.row) : GetColWidth(cell.col);
    if (size == current || size < 0) return false;
    // Goes through this class's setters, so the table follows.
    if (mRowHeader) SetRowHeight(UInt16(size), cell.row, cell.row);
    else SetColWidth(UInt16(size), cell.col, cell.col);
    return true;
}

Rect CHeaderView::CalcCellTextBounds(const STableCell&, const Rect& rect) const {
    // Text is inset 5 pixels from the left edge and 3 from the right.
    return Rect{rect.top, SInt16(rect.left + 5), rect.bottom, SInt16(rect.right - 3)};
}

void CHeaderView::DrawCell(const STableCell& cell, const Rect& rect) {
    cairo_t* context = DrawingContext();
    if (!context) return;
    const bool enabled = IsActive() && IsEnabled() && CellIsEnabled(cell);
    // State 1 means pressed, or the selected cell in select-one mode.
    const bool on = GetCellFrameState(cell, mPressed == cell) == 1;
    Platform::Ui::DrawHeaderButton(context, FrameOf(rect), enabled, on, false, false);
    if (!CellHasText(cell)) return;
    const std::string text = GetCellText(cell);
    const Rect box = CalcCellTextBounds(cell, rect);
    if (text.empty() || box.right <= box.left) return;
    const auto state = !enabled ? Platform::Ui::ETextState::Inactive
                       : on     ? Platform::Ui::ETextState::Pressed
                                : Platform::Ui::ETextState::Active;
    // Cell texts are held in Shift_JIS and converted for drawing.
    Platform::Ui::DrawText(context, FrameOf(box), Draw::ShiftJisToUtf8(text), {}, state);
}

// In a column header, the space past the last row is drawn as a blank, disabled button;
// DrawEmptyCol does this for a row header.
void CHeaderView::DrawEmptyRow(TableIndexT, const Rect& area) {
    if (mRowHeader || !DrawingContext()) return;
    Platform::Ui::DrawHeaderButton(DrawingContext(), FrameOf(area), false, false, false, false);
}

void CHeaderView::DrawEmptyCol(TableIndexT, const Rect& area) {
    if (!mRowHeader || !DrawingContext()) return;
    Platform::Ui::DrawHeaderButton(DrawingContext(), FrameOf(area), false, false, false, false);
}

SInt16 CHeaderView::GetCellFrameState(const STableCell& cell, bool pressed) const {
    return pressed || (mClickMode == kClickSelectOne && mValue == SInt32(CellToIndex(cell))) ? 1 : 0;
}

CTextHeaderView::CTextHeaderView(PaneIDT id, PaneIDT tableId, MessageT valueMessage, bool rowHeader,
                                 UInt16 defaultSize, UInt16 minimumSize, bool resizable, SInt16 clickMode,
                                 UInt8 maxTextLength)
    : CHeaderView(id, tableId, valueMessage, rowHeader, defaultSize, minimumSize, resizable, clickMode),
      mMaxTextLength(maxTextLength) {}

void CTextHeaderView::FinishCreateSelf() {
    CHeaderView::FinishCreateSelf();
    KeepInStep();
}

// Grows with empty texts or cuts from the end; it is called around each change so the texts match
// the grid even after the base class changes it.
void CTextHeaderView::KeepInStep() { mTexts.resize(std::size_t(Rows()) * Cols()); }

void CTextHeaderView::InsertCols(UInt32 count, TableIndexT after, UInt16 width, const void* data, UInt32 size,
                                 bool refresh) {
    if (count == 0) return;
    KeepInStep();
    after = std::min(after, Cols());
    const TableIndexT cols = Cols();
    // New empty texts go into each row at after, working from the last row so earlier positions
    // stay valid; for example, with 2 rows of 3 and after 1, they go at index 4 and then at index
    // 1.
    for (TableIndexT r = Rows(); r >= 1; --r)
        mTexts.insert(mTexts.begin() + std::ptrdiff_t((r - 1) * cols + after), count, std::string());
    CHeaderView::InsertCols(count, after, width, data, size, refresh);
    KeepInStep();
}

void CTextHeaderView::InsertRows(UInt32 count, TableIndexT after, UInt16 height, const void* data, UInt32 size,
                                 bool refresh) {
    if (count == 0) return;
    KeepInStep();
    after = std::min(after, Rows());
    // Each row is a contiguous run of Cols texts, so whole rows are inserted at once.
    mTexts.insert(mTexts.begin() + std::ptrdiff_t(after * Cols()), std::size_t(count) * Cols(), std::string());
    CHeaderView::InsertRows(count, after, height, data, size, refresh);
    KeepInStep();
}

void CTextHeaderView::RemoveCols(UInt32 count, TableIndexT from, bool refresh) {
    KeepInStep();
    // A from of 0 counts as 1, and count is clipped to the columns that are left.
    if (from <= Cols() && Cols() > 0) {
        const TableIndexT first = std::max<TableIndexT>(1, from);
        const UInt32 n = std::min<UInt32>(count, Cols() - first + 1);
        const TableIndexT cols = Cols();
        for (TableIndexT r = Rows(); r >= 1; --r) {
            auto at = mTexts.begin() + std::ptrdiff_t((r - 1) * cols + first - 1);
            mTexts.erase(at, at + n);
        }
    }
    CHeaderView::RemoveCols(count, from, refresh);
    // No columns, no texts.
    if (Cols() == 0) mTexts.clear();
}

void CTextHeaderView::RemoveRows(UInt32 count, TableIndexT from, bool refresh) {
    KeepInStep();
    if (from <= Rows() && Rows() > 0) {
        const TableIndexT first = std::max<TableIndexT>(1, from);
        const UInt32 n = std::min<UInt32>(count, Rows() - first + 1);
        auto at = mTexts.begin() + std::ptrdiff_t((first - 1) * Cols());
        mTexts.erase(at, at + std::ptrdiff_t(n) * Cols());
    }
    CHeaderView::RemoveRows(count, from, refresh);
}

void CTextHeaderView::SetText(const STableCell& cell, const std::string& text) {
    // A cell beyond the stored texts is ignored.
    if (!IsValidCell(cell) || CellToIndex(cell) > mTexts.size()) return;
    // Cut to the length ShiftJisCut gives for mMaxTextLength.
    mTexts[CellToIndex(cell) - 1] = text.substr(0, Draw::ShiftJisCut(text, mMaxTextLength));
}

std::string CTextHeaderView::GetText(const STableCell& cell) const {
    if (!IsValidCell(cell) || CellToIndex(cell) > mTexts.size()) return {};
    return mTexts[CellToIndex(cell) - 1];
}
