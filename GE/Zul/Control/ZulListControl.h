#pragma once
// A multi-column list of rows under a header line, drawn through text writers and driven by
// six integer values: first row, end row, current row, first and last visible row, and an
// activation request. The row texts come from a cache that derived lists fill.

#include "GE/Zul/Control/ZulControl.h"
#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulWheelOperator.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CZulTextWriter;

class CZulListControl : public CZulControl {
public:
    // Held input that the timer repeats: a drag beyond the visible rows, or a navigation key.
    class CRepeatEvent {
    public:
        enum EKind { KindNone = 0, KindMouse = 1, KindKey = 2 };
        void Reset() { mKind = KindNone; }
        void Set(const CZulMouseInfo& info);
        void Set(const CZulKeyInfo& info);

        long mKind = KindNone;
        CZulMouseInfo mMouse{CZulMouseInfo::TypeMove, GT::CPointT<long>()};
        CZulKeyInfo mKey;
    };

    // With noSelection true no row can be selected; only the current row is highlighted.
    explicit CZulListControl(bool noSelection) : mNoSelection(noSelection) {}
    ~CZulListControl() override;
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    bool HandleMouse(CZulMouseInfo* info) override;
    bool HandleWheel(CZulWheelInfo* info) override;
    bool HandleKey(CZulKeyInfo* info) override;
    bool HandleTimer(CZulTimerInfo* info) override;
    bool Update(const std::vector<CZulValue*>& values) override;
    void Activate(bool active) override;
    const std::string& GetType() const override { return Type(); }

    virtual void Select(long row, bool select, bool exclusive);
    virtual void Select(long from, long to, bool select, bool exclusive);
    virtual void SelectA(long a, long b, bool select, bool exclusive);
    virtual void SetValues(long firstVisibleRow, long currentRow);
    virtual long GetFirstRow() const;
    virtual long GetLastRow() const;
    virtual long GetRowCount() const;
    virtual void ModifyCurrentRowValue(long row);
    virtual long GetCurrentRow() const;
    virtual void ModifyFirstVisibleRowValue(long row);
    virtual long GetFirstVisibleRow() const;
    virtual long GetLastVisibleRow() const;
    virtual long GetVisibleRowCount() const;
    virtual std::unique_ptr<CZulWheelOperator> ConstructWheelOperator();
    virtual GT::CRectT<long> GetItemRect(long row, long column) const;
    virtual long MousePositionToRow(const GT::CPointT<long>& point) const;

    bool IsRowSelected(long row) const { return mSelectedRows.count(row) != 0; }
    long GetFirstSelectedRow() const { return mSelectedRows.empty() ? -1 : *mSelectedRows.begin(); }
    long GetLastSelectedRow() const { return mSelectedRows.empty() ? -1 : *mSelectedRows.rbegin(); }
    void IncreaseValueIndexE(long delta);

    bool IsNoSelection() const { return mNoSelection; }
    const std::vector<long>& GetColumnWidths() const { return mColumnWidths; }
    const CRepeatEvent& GetRepeatEvent() const { return mRepeatEvent; }

    // Milliseconds before a held key repeats, and between later repeats (every tick).
    static const std::int32_t sTimeouts[2];

protected:
    long Integer(long refIndex) const;

    long mFirstRowRef = -1;
    long mLastRowRef = -1;
    long mCurrentRowRef = -1;
    long mFirstVisibleRowRef = -1;
    long mLastVisibleRowRef = -1;
    long mActivateRef = -1;
    CZulTextWriter* mHeaderWriter = nullptr;
    CZulTextWriter* mTextWriter = nullptr;
    CZulTextWriter* mCurrentWriter = nullptr;
    CZulTextWriter* mSelectWriter = nullptr;
    CZulTextWriter* mInactiveCurrentWriter = nullptr;
    CZulTextWriter* mInactiveSelectWriter = nullptr;
    std::vector<std::vector<std::string>> mRowTexts;
    std::vector<std::string> mHeaderTexts;
    std::vector<long> mColumnWidths;
    long mRowHeight = 8;
    std::set<long> mSelectedRows;
    CZulTimeCounter mTimeCounter;
    long mAnchorRow = -1;
    bool mNoSelection;
    CRepeatEvent mRepeatEvent;
};

// Scrolls a list by the vertical wheel.
class CZulListWheelOperator : public CZulWheelOperator {
public:
    explicit CZulListWheelOperator(CZulListControl& list) : CZulWheelOperator(list), mList(list) {}
    void HandleWheel(CZulWheelInfo& info) override;
    CZulListControl& ControlA() { return mList; }

private:
    CZulListControl& mList;
};
