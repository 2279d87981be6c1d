#pragma once
// The column header of a cell table: a one-row table of header buttons that takes its
// columns from the table it follows (its master). A click sorts by the column or reverses
// the order, a double click tells the table, and dragging near a button's right edge
// resizes the column within the table's limits.

#include "GE/LibLinux/HIToolbox/TableView.h"

class CTableViewHeader : public CTableView {
public:
    CTableViewHeader() = default;
    ~CTableViewHeader() override = default;

    bool Init(HIViewRef parent, const CGRect& rect, bool visible, bool enabled, EventRef event);
    using CCustomView::Init;

    CFString ClassId() const override;
    CGSize CalcScrollableLineSize() const override { return {0, 0}; }
    bool Invoke(UInt32 action, CView* sender, void* data) override;

    virtual bool IsColResizable(long col) const;
    virtual bool IsColSortable(long col) const;
    virtual long GetSortCol() const;
    virtual long SetSortCol(long col, long order);
    virtual long GetSortOrder(long col) const;
    virtual long SetSortOrder(long col, long order);
    virtual OSStatus TrackColResize(long col, long row, const CGPoint& point, const CGRect& cellRect);

    long GetTableProperty(unsigned long tag, unsigned long sub, long a, long b, long c, long d) const override;
    long SetTableProperty(unsigned long tag, unsigned long sub, long value, long a, long b, long c, long d) override;
    long GetTableData(unsigned long tag, unsigned long sub, void* data, long* size, long a, long b, long c,
                      long d) const override;
    long SetTableData(unsigned long tag, unsigned long sub, const void* data, long size, long a, long b, long c,
                      long d) override;

    void DrawCellBackground(CGContext* ctx, long col, long row, const CGRect& rect, bool active, bool selected) override;
    OSStatus SetCellCursor(long col, long row, const CGPoint& point, unsigned long modifiers) override;
    OSStatus ClickCell(long col, long row, const CGPoint& point, unsigned short button, unsigned long modifiers,
                       unsigned long clickCount) override;
    OSStatus TrackCell(long col, long row, const CGPoint& point, unsigned long modifiers, short& part) override;

    static CCustomView* Make() { return new CTableViewHeader; }
    long GetHeaderHeight() const { return mHeaderHeight; }

private:
    CTableView* Table() const;
    void SendToTable(UInt32 action, long col);

    SInt32 mPressedCol = -1;
    SInt32 mPressedRow = -1;
    SInt32 mHeaderHeight = 0;
};
