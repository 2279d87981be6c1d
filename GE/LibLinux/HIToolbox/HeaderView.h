#pragma once
// A header bar of cells for the columns (or rows) of a companion table: cells drawn as
// bevel buttons, clicked as push buttons or as a one-of-many selection, and borders dragged
// to resize, the table following; and the header that keeps one text per cell.

#include "GE/LibLinux/HIToolbox/TableViewEx.h"

#include <functional>

// Where the pointer is while a button is held (pane coordinates), from whoever tracks it.
struct SPaneTrack {
    SPoint32 where;
    bool released = true;
};
using PaneTracker = std::function<SPaneTrack()>;

class CHeaderView : public CTableViewEx, public CBroadcaster {
public:
    enum EClickMode : SInt16 { kClickNothing = 0, kClickPushButtons = 1, kClickSelectOne = 2 };

    // The stream fields: table pane id (-1 none), value message, row header, default and
    // minimum cell size, resizable, click mode.
    CHeaderView(PaneIDT id, PaneIDT tableId, MessageT valueMessage, bool rowHeader, UInt16 defaultSize,
                UInt16 minimumSize, bool resizable, SInt16 clickMode);

    void FinishCreateSelf() override;
    void SetValueMessage(MessageT message) { mValueMessage = message; }
    SInt32 GetValue() const { return mValue; }
    SInt32 GetMinValue() const { return Rows() * Cols() > 0 ? 1 : 0; }
    SInt32 GetMaxValue() const { return SInt32(Rows() * Cols()); }
    void SetValue(SInt32 value);
    CTableViewEx* GetTable() const { return mTable; }

    void InsertCols(UInt32 count, TableIndexT after, const void* data, UInt32 size, bool refresh) override;
    void InsertRows(UInt32 count, TableIndexT after, const void* data, UInt32 size, bool refresh) override;
    virtual void InsertCols(UInt32 count, TableIndexT after, UInt16 width, const void* data, UInt32 size, bool refresh);
    virtual void InsertRows(UInt32 count, TableIndexT after, UInt16 height, const void* data, UInt32 size, bool refresh);
    void RemoveCols(UInt32 count, TableIndexT from, bool refresh) override;
    void RemoveRows(UInt32 count, TableIndexT from, bool refresh) override;
    void SetColWidth(UInt16 width, TableIndexT from, TableIndexT to) override;
    void SetRowHeight(UInt16 height, TableIndexT from, TableIndexT to) override;

    virtual void BroadcastValueMessage(UInt32 value);
    virtual bool PointInResizableSpot(const SPoint32& local, STableCell& cell) const;
    virtual void ClickCell(const STableCell& cell, const SPoint32& local);
    virtual void TrackButtonClick(const STableCell& cell, const SPoint32& local);
    virtual bool TrackResizing(const STableCell& cell, const SPoint32& local);
    virtual SInt16 GetCellFrameState(const STableCell& cell, bool pressed) const;
    virtual bool CellIsEnabled(const STableCell&) const { return true; }
    virtual bool CellHasText(const STableCell&) const { return false; }
    // The cell's text in Shift_JIS.
    virtual std::string GetCellText(const STableCell&) const { return {}; }
    void ActivateSelf() override { RefreshRect(nullptr); }
    void DeactivateSelf() override { RefreshRect(nullptr); }
    void EnableSelf() override { RefreshRect(nullptr); }
    void DisableSelf() override { RefreshRect(nullptr); }

    // The cell drawn pressed while a button is tracked; none (0, 0) otherwise.
    STableCell PressedCell() const { return mPressed; }
    static void SetTracker(PaneTracker tracker) { sTracker = std::move(tracker); }

protected:
    bool IsRowHeader() const { return mRowHeader; }

private:
    void MakeTableGeometry();
    static SPaneTrack Track();

    PaneIDT mTableId;
    CTableViewEx* mTable = nullptr;
    MessageT mValueMessage;
    SInt32 mValue = 0;
    bool mRowHeader;
    bool mResizable;
    UInt16 mMinimumSize;
    SInt16 mClickMode;
    STableCell mPressed;
    static PaneTracker sTracker;
};

class CTextHeaderView : public CHeaderView {
public:
    CTextHeaderView(PaneIDT id, PaneIDT tableId, MessageT valueMessage, bool rowHeader, UInt16 defaultSize,
                    UInt16 minimumSize, bool resizable, SInt16 clickMode, UInt8 maxTextLength);

    using CHeaderView::InsertCols;
    using CHeaderView::InsertRows;
    void FinishCreateSelf() override;
    void InsertCols(UInt32 count, TableIndexT after, UInt16 width, const void* data, UInt32 size, bool refresh) override;
    void InsertRows(UInt32 count, TableIndexT after, UInt16 height, const void* data, UInt32 size, bool refresh) override;
    void RemoveCols(UInt32 count, TableIndexT from, bool refresh) override;
    void RemoveRows(UInt32 count, TableIndexT from, bool refresh) override;
    bool CellHasText(const STableCell&) const override { return true; }
    std::string GetCellText(const STableCell& cell) const override { return GetText(cell); }

    // Texts in Shift_JIS, cut to the slot on a character boundary.
    void SetText(const STableCell& cell, const std::string& text);
    std::string GetText(const STableCell& cell) const;

private:
    // One text per cell, whatever made the cells.
    void KeepInStep();

    UInt8 mMaxTextLength;
    std::vector<std::string> mTexts;  // one per cell, in cell-index order
};
