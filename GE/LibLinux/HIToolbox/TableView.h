/*
 * The four pure data operations supply every count and size that geometry, selection, scrolling
 * and drawing depend on, so a subclass must implement them before any of those give meaningful
 * results. Columns and rows are counted from 0 here, as IsCell shows. The protected helpers wrap
 * the metrics tag so callers need not spell out the tag, sub and unused index arguments. The
 * per-cell hooks take a column and a row, and the Event* handlers are virtual so that a subclass
 * can replace a single step.
 */
#pragma once
// The library's cell table: a scrollable view of ours showing columns and rows of cells. It
// keeps no table data: counts, sizes, selection, texts, fonts and colours are asked of the
// subclass through four data operations and a small vocabulary of tags.

#include "GE/LibLinux/HIToolbox/MultiScrollableView.h"

// Tags of the data protocol.
constexpr unsigned long kTableMetrics = FourCC("mtrc");
// Selection tag. In the header's implementation, property sub 0 answers whether cell a (column), b
// (row) is selected, with 1 for yes and 0 for no.
constexpr unsigned long kTableSelection = FourCC("selc");
// Draw tag. In the header's implementation, property sub 0 tells whether cell a, b is drawn, and
// data subs 1 to 3 fill a buffer the caller passes in.
constexpr unsigned long kTableDraw = FourCC("draw");
// Header tag. Property subs 0 and 1 give per-column resizable and sortable flags, where above 0
// means yes. Sub 2 gives the sort column and sub 3 a column's sort order. The header forwards its
// own draw-data sub 1 to data sub 4 of this tag on the master table.
constexpr unsigned long kTableHeader = FourCC("head");
// Sub-tags for kTableMetrics, matched by value in each implementer's switch, so renumbering them
// changes what every subclass answers. A column or row index travels in argument a.
enum : unsigned long {
    kMetricColCount = 0,
    kMetricRowCount = 1,
    kMetricColWidth = 2,
    kMetricRowHeight = 3,
    kMetricColMinWidth = 4,
    // The header reads the min and max widths while a column is dragged and clamps the new width
    // between them.
    kMetricColMaxWidth = 6,
    kMetricRowsVary = 8,
};
// Theme brushes a subclass may give for a cell background.
enum : SInt16 {
    kThemeBrushBlack = -1,
    kThemeBrushWhite = -2,
    kThemeBrushSecondaryHighlightColor = -4,
    kThemeBrushAlternatePrimaryHighlightColor = -5,
    kThemeBrushListViewBackground = 10,
    kThemeBrushDocumentWindowBackground = 15,
};

// Holds a single field of its own; all table state lives in the subclass behind the data
// operations, so each query below reaches those operations, often more than once.
class CTableView : public CMultiScrollableView {
public:
    CTableView() = default;
    ~CTableView() override = default;

    bool RegisterSubclass(CObject::Factory factory, CEventList& events) override;
    bool InitObjectSelf(EventRef initEvent) override;
    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    CGSize CalcImageSize() const override;

    // Geometry.
    virtual long FindColByPoint(const CGPoint& p) const;
    virtual long FindRowByPoint(const CGPoint& p) const;
    virtual bool FindCellByPoint(const CGPoint& p, long& col, long& row) const;
    virtual float GetImageColOrigin(long col) const;
    virtual float GetImageRowOrigin(long row) const;
    virtual bool GetImageCellRect(long col, long row, CGRect& r) const;
    virtual bool GetLocalCellRect(long col, long row, CGRect& r) const;
    virtual bool GetImageFrameRect(CGRect& r) const;
    virtual CGPoint LocalToImagePoint(const CGPoint& p) const;
    virtual CGPoint ImageToLocalPoint(const CGPoint& p) const;

    // Selection queries.
    virtual bool IsSelected(long col, long row) const;
    virtual bool HasSelection() const;
    virtual long GetSelectedCount() const;
    virtual long GetSelectedColsCount(long row) const;
    virtual long GetSelectedRowsCount(long col) const;
    virtual bool GetFirstSelectedCell(long& col, long& row) const;
    virtual bool GetLastSelectedCell(long& col, long& row) const;
    virtual bool GetNextSelectedCell(long& col, long& row) const;
    virtual bool GetPrevSelectedCell(long& col, long& row) const;
    virtual long GetFirstSelectedCol(long row) const;
    virtual long GetLastSelectedCol(long row) const;
    virtual bool GetNextSelectedCol(long row, long& col) const;
    virtual bool GetPrevSelectedCol(long row, long& col) const;
    virtual long GetFirstSelectedRow(long col) const;
    virtual long GetLastSelectedRow(long col) const;
    virtual bool GetNextSelectedRow(long col, long& row) const;
    virtual bool GetPrevSelectedRow(long col, long& row) const;

    // Selection changes.
    virtual bool SelectAllCells();
    virtual bool SelectCell(long col, long row);
    virtual bool SelectCol(long col);
    virtual bool SelectRow(long row);
    virtual bool UnselectAllCells();
    virtual bool UnselectCell(long col, long row);
    virtual bool UnselectCol(long col);
    virtual bool UnselectRow(long row);
    virtual void SelectCellsRange(long col1, long row1, long col2, long row2);
    virtual void UnselectCellsRange(long col1, long row1, long col2, long row2);
    virtual void SelectColsRange(long col1, long col2);
    virtual void UnselectColsRange(long col1, long col2);
    virtual void SelectRowsRange(long row1, long row2);
    virtual void UnselectRowsRange(long row1, long row2);

    // Scrolling and refreshing.
    virtual void ScrollCellIntoFrame(long col, long row);
    virtual void ScrollColIntoFrame(long col);
    virtual void ScrollRowIntoFrame(long row);
    virtual bool RefreshCell(long col, long row);
    virtual bool RefreshCol(long col);
    virtual bool RefreshRow(long row);
    virtual bool RefreshCellsRange(long col1, long row1, long col2, long row2);
    virtual bool RefreshColsRange(long col1, long col2);
    virtual bool RefreshRowsRange(long row1, long row2);
    virtual bool RefreshColsAfter(long col);
    virtual bool RefreshRowsAfter(long row);

    // Data.
    virtual long GetTableProperty(unsigned long tag, unsigned long sub, long a, long b, long c, long d) const = 0;
    // Unlike the getter, the new value comes before the indices. The header uses it with value as
    // the width and a as the column, and with value as the order and a as the column for sorting.
    virtual long SetTableProperty(unsigned long tag, unsigned long sub, long value, long a, long b, long c, long d) = 0;
    // Copies into data. The size pointer may be null, as the header's forwarding call passes it.
    virtual long GetTableData(unsigned long tag, unsigned long sub, void* data, long* size, long a, long b, long c,
                              long d) const = 0;
    virtual long SetTableData(unsigned long tag, unsigned long sub, const void* data, long size, long a, long b, long c,
                              long d) = 0;

    // Cell hooks and drawing.
    virtual OSStatus HitTestCell(long col, long row, const CGPoint& point, short& part);
    virtual void DrawCell(CGContext* ctx, long col, long row, const CGRect& rect);
    virtual void DrawCellBackground(CGContext* ctx, long col, long row, const CGRect& rect, bool active, bool selected);
    virtual void DrawCellContents(CGContext* ctx, long col, long row, const CGRect& rect, bool active, bool selected);
    virtual OSStatus SetCellCursor(long col, long row, const CGPoint& point, unsigned long modifiers);
    virtual OSStatus ClickCell(long col, long row, const CGPoint& point, unsigned short button, unsigned long modifiers,
                               unsigned long clickCount);
    virtual OSStatus TrackCell(long col, long row, const CGPoint& point, unsigned long modifiers, short& part);
    virtual OSStatus KeyDown(char charCode, unsigned long keyCode, unsigned long modifiers);

    // Event handlers.
    virtual OSStatus EventHitTest(CCarbonEvent& event);
    virtual OSStatus EventDraw(CCarbonEvent& event);
    virtual OSStatus EventSetFocusPart(CCarbonEvent& event);
    virtual OSStatus EventActivate(CCarbonEvent& event);
    virtual OSStatus EventDeactivate(CCarbonEvent& event);
    virtual OSStatus EventSetCursor(CCarbonEvent& event);
    virtual OSStatus EventClick(CCarbonEvent& event);
    virtual OSStatus EventTrack(CCarbonEvent& event);
    virtual OSStatus EventHiliteChanged(CCarbonEvent& event);
    virtual OSStatus EventKeyDown(CCarbonEvent& event);
    virtual OSStatus EventUnicodeForKey(CCarbonEvent& event);

    // The column comes first, then the width; the header calls it this way while dragging a column
    // edge.
    long SetColWidth(long col, long width);
    long SetRowHeight(long row, long height);
    long SetColCount(long count, bool refresh);
    long SetRowCount(long count, bool refresh);
    void SetTableSize(long cols, long rows, bool refresh);

protected:
    // Each helper issues a fresh data call, so nothing is cached and the results follow the
    // subclass at once.
    long ColCount() const { return GetTableProperty(kTableMetrics, kMetricColCount, 0, 0, 0, 0); }
    long RowCount() const { return GetTableProperty(kTableMetrics, kMetricRowCount, 0, 0, 0, 0); }
    long ColWidth(long col) const { return GetTableProperty(kTableMetrics, kMetricColWidth, col, 0, 0, 0); }
    long RowHeight(long row) const { return GetTableProperty(kTableMetrics, kMetricRowHeight, row, 0, 0, 0); }
    // Zero-based. With 3 columns, col 3 fails. The checks run left to right, so a negative index
    // returns before either count is asked for.
    bool IsCell(long col, long row) const { return col >= 0 && row >= 0 && col < ColCount() && row < RowCount(); }
    // Refresh of the rectangle spanning two local cell rectangles, when it meets the view.
    bool RefreshSpan(long col1, long row1, long col2, long row2);
    void NotifySizeChanged();

private:
    // Whether the cell being drawn got a highlight background, so its text takes the
    // highlight's text colour.
    bool mCellHighlighted = false;
};
