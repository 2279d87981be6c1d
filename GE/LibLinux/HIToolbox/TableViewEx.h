#pragma once
// The table pane: cells counted from 1 (row, column), a width per column and a height per
// row, bytes per cell, one selected cell, and an image scrolled within the frame, pinned to
// the image's edges. Drawing goes cell by cell, with hooks for the area beyond the last row
// and column; rows and columns are brought into view by the smallest scroll.

#include "GE/LibLinux/HIToolbox/Pane.h"

#include <string>
#include <vector>

using TableIndexT = UInt32;

struct STableCell {
    TableIndexT row = 0;
    TableIndexT col = 0;
    friend bool operator==(const STableCell&, const STableCell&) = default;
};

struct SPoint32 {
    SInt32 h = 0;
    SInt32 v = 0;
    friend bool operator==(const SPoint32&, const SPoint32&) = default;
};

class CTableViewEx : public CPane {
public:
    explicit CTableViewEx(PaneIDT id = 0, UInt16 defaultWidth = 50, UInt16 defaultHeight = 20);

    TableIndexT Rows() const { return TableIndexT(mHeights.size()); }
    TableIndexT Cols() const { return TableIndexT(mWidths.size()); }
    UInt16 GetColWidth(TableIndexT col) const;
    UInt16 GetRowHeight(TableIndexT row) const;
    TableIndexT CellToIndex(const STableCell& cell) const;
    bool IsValidCell(const STableCell& cell) const;
    SPoint32 GetImageSize() const;
    SPoint32 GetScrollPosition() const { return mScroll; }
    SPoint32 GetScrollUnit() const { return mUnit; }
    // A unit below 1 counts as 1, so that scrolling by units always moves.
    void SetScrollUnit(SPoint32 unit);

    virtual void InsertRows(UInt32 count, TableIndexT after, const void* data, UInt32 size, bool refresh);
    virtual void InsertCols(UInt32 count, TableIndexT after, const void* data, UInt32 size, bool refresh);
    virtual void RemoveRows(UInt32 count, TableIndexT from, bool refresh);
    virtual void RemoveCols(UInt32 count, TableIndexT from, bool refresh);
    virtual void SetRowHeight(UInt16 height, TableIndexT from, TableIndexT to);
    virtual void SetColWidth(UInt16 width, TableIndexT from, TableIndexT to);

    // Cell bytes: an item size of 0 stores any size; otherwise items have that size.
    void SetItemSize(UInt32 size) { mItemSize = size; }
    void SetCellData(const STableCell& cell, const void* data, UInt32 size);
    // Copies at most `size` bytes; the number copied (0 for none stored).
    UInt32 GetCellData(const STableCell& cell, void* data, UInt32 size) const;

    // Geometry in the pane's own (local) coordinates.
    bool GetLocalCellRect(const STableCell& cell, Rect& rect) const;
    bool GetImageCellBounds(const STableCell& cell, SInt32& left, SInt32& top, SInt32& right, SInt32& bottom) const;
    bool GetCellHitBy(const SPoint32& imagePoint, STableCell& cell) const;
    void FetchIntersectingCells(const Rect& localRect, STableCell& topLeft, STableCell& bottomRight) const;

    void ScrollPinnedImageBy(SInt32 dh, SInt32 dv, bool refresh);
    void ScrollPinnedImageTo(SInt32 h, SInt32 v, bool refresh);

    virtual void ScrollRowIntoFrame(TableIndexT row);
    virtual void ScrollColIntoFrame(TableIndexT col);
    virtual void DrawSelf(const Rect& updateArea);
    virtual void DrawCell(const STableCell& cell, const Rect& rect);
    virtual void DrawEmptyCol(TableIndexT col, const Rect& area);
    virtual void DrawEmptyRow(TableIndexT row, const Rect& area);
    virtual void RefreshEmptyArea();
    void RefreshCell(const STableCell& cell);

protected:
    UInt16 mDefaultWidth;
    UInt16 mDefaultHeight;

private:
    std::vector<UInt16> mWidths;
    std::vector<UInt16> mHeights;
    std::vector<std::string> mCells;  // row by row
    UInt32 mItemSize = 0;
    SPoint32 mScroll;
    SPoint32 mUnit{1, 1};
};
