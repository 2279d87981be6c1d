/*
 * Shows rows given by integer values (first row, last row exclusive, current row, first visible
 * row, optional last visible row and activate flag) as text in columns under a header line.
 * ConvertFromElementDefs consumes the script elements that name text writers, header texts, column
 * widths and row height, then appends one value reference per row tag given. Mouse, key and wheel
 * handlers decide a new current row, first visible row and selection. Each change goes through
 * SetValues, which writes the values through the buffer manager and pushes them out. Mouse drags
 * and held navigation keys repeat through HandleTimer using the stored mRepeatEvent and timer 1 of
 * mTimeCounter. The selection lives only in mSelectedRows.
 */
#include "GE/Zul/Control/ZulListControl.h"

#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/UL/Linux/DrawInfo.h"

#include <algorithm>
#include <cmath>

namespace {

// Bit masks tested against the modifiers of mouse and key events.
constexpr int kShift = 1;
constexpr int kCommand = 2;

bool IsNavigationKey(int code)
{
    return code == CZulKeyInfo::KeyHome || code == CZulKeyInfo::KeyUp || code == CZulKeyInfo::KeyDown ||
           code == CZulKeyInfo::KeyPageUp || code == CZulKeyInfo::KeyPageDown || code == CZulKeyInfo::KeyEnd;
}

} // namespace

// sTimeouts[0] arms timer 1 when a key goes down; sTimeouts[1] re-arms it after each repeat.
const std::int32_t CZulListControl::sTimeouts[2] = {200, 0};

void CZulListControl::CRepeatEvent::Set(const CZulMouseInfo& info)
{
    mKind = KindMouse;
    // Only the type, point and modifiers are kept for replay.
    mMouse = CZulMouseInfo(info.mType, info.GetPoint(), info.mModifiers);
}

void CZulListControl::CRepeatEvent::Set(const CZulKeyInfo& info)
{
    mKind = KindKey;
    mKey.mType = info.mType;
    mKey.mKeyCode = info.mKeyCode;
    mKey.mModifiers = info.mModifiers;
}

CZulListControl::~CZulListControl() = default;

const std::string& CZulListControl::Type()
{
    static const std::string sType = "listControl";
    return sType;
}

bool CZulListControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    // Cleared first so a second conversion does not add to the old lists.
    mHeaderTexts.clear();
    mColumnWidths.clear();
    CZulResourceManager* resources = GetResourceManager();
    struct SWriter {
        const char* mTag;
        CZulTextWriter** mWriter;
        const char* mWhat;
    };
    const SWriter writers[] = {
        {"textWriterRef", &mTextWriter, "text writer"},
        {"headerWriterRef", &mHeaderWriter, "header text writer"},
        {"currentWriterRef", &mCurrentWriter, "current text writer"},
        {"selectWriterRef", &mSelectWriter, "select text writer"},
        {"inactiveCurrentWriterRef", &mInactiveCurrentWriter, "inactive current text writer"},
        {"inactiveSelectWriterRef", &mInactiveSelectWriter, "inactive select text writer"},
    };
    const char* refTags[] = {"firstRowValueRef",        "lastRowValueRef",        "currentRowValueRef",
                             "firstVisibleRowValueRef", "lastVisibleRowValueRef", "activateValueRef"};
    std::string refNames[6];
    bool refGiven[6] = {false, false, false, false, false, false};
    // Each element this control recognises is erased; the rest stay in elements.
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& text = it->mContent;
        bool known = false;
        for (const SWriter& w : writers) {
            if (it->mName == w.mTag) {
                *w.mWriter = resources != nullptr ? resources->FindTextWriter(text) : nullptr;
                if (*w.mWriter == nullptr) {
                    return Report(FormatString("Unable to find %s for list control. : %s : %s\n", w.mWhat,
                                               GetAbsoluteName().c_str(), text.c_str()));
                }
                known = true;
            }
        }
        for (int i = 0; i < 6; ++i) {
            if (it->mName == refTags[i]) {
                refNames[i] = text;
                refGiven[i] = true;
                known = true;
            }
        }
        if (it->mName == "headerTexts") {
            // An empty headerTexts leaves the list empty, which later means no header text and
            // columns taken from the widths.
            if (!text.empty()) {
                mHeaderTexts.clear();
                ParseStringWithEscape(text, mHeaderTexts);
            }
            known = true;
        } else if (it->mName == "columnWidths") {
            mColumnWidths.clear();
            ParseString(text, mColumnWidths);
            known = true;
        } else if (it->mName == "rowHeight") {
            long height = 0;
            // A rowHeight that does not parse keeps the previous height.
            if (ParseString(text, height)) {
                mRowHeight = height;
            }
            known = true;
        }
        it = known ? elements.erase(it) : std::next(it);
    }
    // The last column's width is not given but derived, so header texts need one more entry than
    // the widths.
    if (!mHeaderTexts.empty() && mHeaderTexts.size() != mColumnWidths.size() + 1) {
        return Report(FormatString("Column width count + 1 must be header string count for list control. : %s\n",
                                   GetAbsoluteName().c_str()));
    }
    // Widths are summed only while they fit the control, so no sum of script numbers overflows.
    const long width = mRect.right - mRect.left;
    long used = 0;
    bool fits = true;
    for (long w : mColumnWidths) {
        // Comparing against width - used instead of adding first keeps the sum from overflowing;
        // negative widths fail too.
        if (w < 0 || w > width - used) {
            fits = false;
            break;
        }
        used += w;
    }
    // The remaining width becomes the last column: width 300 with widths 100 and 80 gives 120, and
    // three header texts are then needed.
    const long rest = width - used;
    if (!fits || rest <= 0) {
        return Report(
            FormatString("Sum of column width must be less than control width. : %s\n", GetAbsoluteName().c_str()));
    }
    mColumnWidths.push_back(rest);
    long* indexes[] = {&mFirstRowRef,        &mLastRowRef,        &mCurrentRowRef,
                       &mFirstVisibleRowRef, &mLastVisibleRowRef, &mActivateRef};
    // Indexes are assigned after the references already in mValueRefs, in tag order, and only for
    // tags that appeared; the others are left untouched.
    for (int i = 0; i < 6; ++i) {
        if (refGiven[i]) {
            *indexes[i] = static_cast<long>(mValueRefs.size());
            mValueRefs.emplace_back(CZulName(refNames[i]));
        }
    }
    return true;
}

bool CZulListControl::Create(CZulPanel* parent)
{
    if (!CZulControl::Create(parent)) {
        return Report(FormatString("Unable to create list control. : %s\n", GetAbsoluteName().c_str()));
    }
    // All six writers are required even though Draw skips a null one.
    if (mTextWriter == nullptr || mHeaderWriter == nullptr || mCurrentWriter == nullptr || mSelectWriter == nullptr ||
        mInactiveCurrentWriter == nullptr || mInactiveSelectWriter == nullptr) {
        return Report(
            FormatString("There is no text writer reference for list control. : %s\n", GetAbsoluteName().c_str()));
    }
    // The rows and the geometry rest on these; without them nothing could be shown or clicked.
    if (mFirstRowRef < 0 || mLastRowRef < 0 || mCurrentRowRef < 0 || mFirstVisibleRowRef < 0) {
        return Report(
            FormatString("There is no value reference for list control. : %s\n", GetAbsoluteName().c_str()));
    }
    // A line taller than the control shows nothing, and its geometry would run out of range.
    if (mRowHeight < 1 || mRowHeight > mRect.bottom - mRect.top) {
        return Report(FormatString("Row height is invalid for list control. : %s\n", GetAbsoluteName().c_str()));
    }
    return true;
}

long CZulListControl::Integer(long refIndex) const
{
    // A negative index or missing value reads as 0.
    const CZulValue* value = refIndex >= 0 ? Value(static_cast<int>(refIndex)) : nullptr;
    return value != nullptr ? value->GetInteger() : 0;
}

long CZulListControl::GetFirstRow() const
{
    return Integer(mFirstRowRef);
}

long CZulListControl::GetLastRow() const
{
    return Integer(mLastRowRef);
}

long CZulListControl::GetRowCount() const
{
    // The last row is exclusive, so first 0 and last 10 give 10 rows.
    return GetLastRow() - GetFirstRow();
}

long CZulListControl::GetCurrentRow() const
{
    return Integer(mCurrentRowRef);
}

long CZulListControl::GetFirstVisibleRow() const
{
    return Integer(mFirstVisibleRowRef);
}

long CZulListControl::GetVisibleRowCount() const
{
    // One row of height goes to the header line: height 100 with rows of 20 gives 5 - 1 = 4 rows.
    return mRowHeight > 0 ? (mRect.bottom - mRect.top) / mRowHeight - 1 : 0;
}

long CZulListControl::GetLastVisibleRow() const
{
    return GetFirstVisibleRow() + GetVisibleRowCount();
}

GT::CRectT<long> CZulListControl::GetItemRect(long row, long column) const
{
    // The + 1 skips the header line, so row firstVisible - 1 gives the header at mRect.top.
    const long y = mRect.top + mRowHeight * (row - GetFirstVisibleRow() + 1);
    if (column < 0) {
        return GT::CRectT<long>(mRect.left, y, mRect.right, y + mRowHeight);
    }
    long left = mRect.left;
    // Columns past the width list add nothing and get width 0.
    for (long c = 0; c < column && c < static_cast<long>(mColumnWidths.size()); ++c) {
        left += mColumnWidths[static_cast<std::size_t>(c)];
    }
    const long width = column < static_cast<long>(mColumnWidths.size()) ? mColumnWidths[static_cast<std::size_t>(column)] : 0;
    return GT::CRectT<long>(left, y, left + width, y + mRowHeight);
}

long CZulListControl::MousePositionToRow(const GT::CPointT<long>& point) const
{
    // The inverse of GetItemRect: 25 pixels below the top with rows of 20 gives firstVisible + 1 -
    // 1, the first data row; the header gives firstVisible - 1.
    return mRowHeight > 0 ? GetFirstVisibleRow() + (point.y - mRect.top) / mRowHeight - 1 : GetFirstVisibleRow() - 1;
}

void CZulListControl::ModifyCurrentRowValue(long row)
{
    CZulBufferManager* buffers = GetBufferManager();
    CZulValue* value = mCurrentRowRef >= 0 ? Value(static_cast<int>(mCurrentRowRef)) : nullptr;
    if (buffers == nullptr || value == nullptr) {
        return;
    }
    const long a = GetFirstRow();
    const long b = GetLastRow() - 1;
    // The row is kept within first .. last - 1; min and max keep the clamp bounds in order for an
    // empty list, where last - 1 is below first.
    buffers->ModifyValueInteger(value, std::clamp(row, std::min(a, b), std::max(a, b)));
}

void CZulListControl::ModifyFirstVisibleRowValue(long row)
{
    CZulBufferManager* buffers = GetBufferManager();
    CZulValue* value = mFirstVisibleRowRef >= 0 ? Value(static_cast<int>(mFirstVisibleRowRef)) : nullptr;
    if (buffers == nullptr || value == nullptr) {
        return;
    }
    const long visible = GetVisibleRowCount();
    // The page may not run past the last row, then may not start before the first; the max comes
    // last, so the first row wins when all rows fit.
    long v = std::min(row, GetLastRow() - visible);
    v = std::max(v, GetFirstRow());
    buffers->ModifyValueInteger(value, v);
    if (CZulValue* last = mLastVisibleRowRef >= 0 ? Value(static_cast<int>(mLastVisibleRowRef)) : nullptr) {
        // The last visible value is kept exclusive, one page after the first.
        buffers->ModifyValueInteger(last, v + visible);
    }
}

void CZulListControl::SetValues(long firstVisibleRow, long currentRow)
{
    // Both values are modified before one send, view update and clear of modified values.
    ModifyCurrentRowValue(currentRow);
    ModifyFirstVisibleRowValue(firstVisibleRow);
    if (CZulBufferManager* buffers = GetBufferManager()) {
        buffers->SendMessage();
        buffers->UpdateView();
        buffers->ClearModifiedValues();
    }
}

void CZulListControl::Select(long row, bool select, bool exclusive)
{
    Select(row, row + 1, select, exclusive);
}

// The range is half-open and clipped to the rows.
void CZulListControl::Select(long from, long to, bool select, bool exclusive)
{
    if (mNoSelection) {
        return;
    }
    const long first = GetFirstRow();
    const long end = GetLastRow();
    from = std::max(from, first);
    to = std::min(to, end);
    // An exclusive select keeps only the range; an exclusive deselect first selects every row, so
    // the range ends up the only unselected part.
    if (exclusive) {
        mSelectedRows.clear();
        if (!select) {
            for (long r = first; r < end; ++r) {
                mSelectedRows.insert(r);
            }
        }
    }
    for (long r = from; r < to; ++r) {
        if (select) {
            mSelectedRows.insert(r);
        } else {
            mSelectedRows.erase(r);
        }
    }
}

void CZulListControl::SelectA(long a, long b, bool select, bool exclusive)
{
    // Takes both ends in either order and includes them, so a and b of 7 and 4 affect rows 4 .. 7.
    Select(std::min(a, b), std::max(a, b) + 1, select, exclusive);
}

void CZulListControl::Draw(UL::ADrawInfo* drawInfo)
{
    if (drawInfo == nullptr || !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    // With header texts the column count follows them; otherwise it follows the widths.
    const long columns = static_cast<long>(mHeaderTexts.empty() ? mColumnWidths.size() : mHeaderTexts.size());
    const long firstVisible = GetFirstVisibleRow();
    if (mHeaderWriter != nullptr) {
        for (long c = 0; c < columns; ++c) {
            // The header line sits one row above the first visible row, shrunk by 2 pixels on the
            // right and 1 at the bottom.
            GT::CRectT<long> rect = GetItemRect(firstVisible - 1, c);
            rect.right -= 2;
            rect.bottom -= 1;
            const std::string text = mHeaderTexts.empty() ? std::string() : " " + mHeaderTexts[static_cast<std::size_t>(c)];
            mHeaderWriter->Write(drawInfo, rect, text);
        }
    }
    const bool active = IsActive();
    const long current = GetCurrentRow();
    for (long r = firstVisible; r < GetLastVisibleRow(); ++r) {
        CZulTextWriter* writer = mTextWriter;
        // The current row's writer takes precedence over the selected one, and both switch to
        // their inactive forms when the control is not active.
        if (r == current) {
            writer = active ? mCurrentWriter : mInactiveCurrentWriter;
        } else if (IsRowSelected(r)) {
            writer = active ? mSelectWriter : mInactiveSelectWriter;
        }
        if (writer == nullptr) {
            continue;
        }
        // Row texts are indexed from the first visible row; missing entries draw as a single
        // space.
        const long k = r - firstVisible;
        for (long c = 0; c < columns; ++c) {
            std::string text = " ";
            if (k < static_cast<long>(mRowTexts.size()) && c < static_cast<long>(mRowTexts[static_cast<std::size_t>(k)].size())) {
                text += mRowTexts[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)];
            }
            writer->Write(drawInfo, GetItemRect(r, c), text);
        }
    }
}

bool CZulListControl::HandleMouse(CZulMouseInfo* info)
{
    if (CZulView::HandleMouse(info)) {
        return true;
    }
    // While dragging, points outside the rectangle are still handled so the drag can scroll.
    if (!mDragging && !IsInside(mRect, info->GetPoint())) {
        return false;
    }
    const long row = MousePositionToRow(info->GetPoint());
    const int modifiers = info->mModifiers;
    switch (info->mType) {
    case CZulMouseInfo::TypePress: {
        // Presses count only on a data row that is both visible and below the last row.
        if (row < GetFirstVisibleRow() || row >= std::min(GetLastVisibleRow(), GetLastRow())) {
            return false;
        }
        if (sViewManager == nullptr || sViewManager->mFocusedView != this) {
            Activate(true);
        }
        SetDragging(true);
        long current = GetCurrentRow();
        // Shift widens the selection to one contiguous range covering the old selection and the
        // row, replacing anything else.
        if ((modifiers & kShift) != 0 && !mSelectedRows.empty()) {
            Select(std::min(GetFirstSelectedRow(), row), std::max(row, GetLastSelectedRow()) + 1, true, true);
            current = row;
        } else if ((modifiers & kCommand) != 0 && (modifiers & kShift) == 0) {
            mAnchorRow = row;
            if (row != current) {
                const bool wasSelected = IsRowSelected(row);
                Select(row, !wasSelected, false);
                if (!wasSelected) {
                    current = row;
                }
            }
        } else {
            mAnchorRow = row;
            Select(row, true, true);
            current = row;
        }
        SetValues(GetFirstVisibleRow(), current);
        return true;
    }
    case CZulMouseInfo::TypeMove: {
        if (!mDragging) {
            return false;
        }
        const long fv = GetFirstVisibleRow();
        const long lv = std::min(GetLastVisibleRow(), GetLastRow());
        long current = row;
        // Shift dragging grows a contiguous selection from the existing one, or starts it at the
        // row.
        if ((modifiers & kShift) != 0) {
            if (mSelectedRows.empty()) {
                Select(row, true, true);
            } else {
                Select(std::min(GetFirstSelectedRow(), row), std::max(row, GetLastSelectedRow()) + 1, true, true);
            }
        } else if ((modifiers & kCommand) != 0) {
            // Command dragging gives every row between anchor and pointer the anchor's state,
            // keeps the current row selected and moves current only when selecting.
            const bool s = IsRowSelected(mAnchorRow);
            SelectA(mAnchorRow, row, s, false);
            Select(GetCurrentRow(), true, false);
            current = s ? row : GetCurrentRow();
        } else {
            SelectA(mAnchorRow, row, true, true);
        }
        long firstVisible = fv;
        // Above or below the page the event is stored for timer replay and the page scrolls;
        // inside the page the repeat stops.
        if (row < fv) {
            mRepeatEvent.Set(*info);
            firstVisible = row;
        } else if (row < lv) {
            mRepeatEvent.Reset();
        } else {
            mRepeatEvent.Set(*info);
            // Places the row at the bottom of the page: 4 visible rows and row 10 give first
            // visible 7, showing rows 7 .. 10.
            firstVisible = row - GetVisibleRowCount() + 1;
        }
        SetValues(firstVisible, current);
        return true;
    }
    case CZulMouseInfo::TypeRelease:
        if (!mDragging) {
            return false;
        }
        SetDragging(false);
        // The release row becomes the anchor for the next command drag.
        mAnchorRow = row;
        mRepeatEvent.Reset();
        return true;
    default:
        return false;
    }
}

bool CZulListControl::HandleKey(CZulKeyInfo* info)
{
    if (CZulView::HandleKey(info)) {
        return true;
    }
    const long first = GetFirstRow();
    const long end = GetLastRow();
    const long cur = GetCurrentRow();
    // Releasing a navigation key stops the repeat; other key releases pass on.
    if (info->mType == CZulKeyInfo::TypeUp) {
        if (IsNavigationKey(info->mKeyCode)) {
            mRepeatEvent.Reset();
            return true;
        }
        return false;
    }
    if (info->mType != CZulKeyInfo::TypeDown || !IsNavigationKey(info->mKeyCode)) {
        return false;
    }
    const int code = info->mKeyCode;
    long t = cur;
    // t is the target row: Home and End jump to the ends, Up and Down move one row within the
    // rows, Page keys go to the edge of the page or a page further when already there.
    switch (code) {
    case CZulKeyInfo::KeyHome:
        t = first;
        break;
    case CZulKeyInfo::KeyUp:
        t = first < cur ? cur - 1 : cur;
        break;
    case CZulKeyInfo::KeyDown:
        t = cur < end - 1 ? cur + 1 : cur;
        break;
    case CZulKeyInfo::KeyPageUp:
        // Example: 4 visible rows with current equal to first visible 10 give max(7, first).
        t = cur == GetFirstVisibleRow() ? std::max(cur - GetVisibleRowCount() + 1, first) : GetFirstVisibleRow();
        break;
    case CZulKeyInfo::KeyPageDown: {
        long p = GetLastVisibleRow() - 1;
        if (cur == p) {
            p = cur + GetVisibleRowCount() - 1;
        }
        t = std::min(p, end - 1);
        break;
    }
    default:
        t = end - 1;
        break;
    }
    const bool shift = (info->mModifiers & kShift) != 0;
    const bool command = (info->mModifiers & kCommand) != 0;
    // For Up and Down the move starts from the edge of the selection rather than from the current
    // row.
    const auto fromSelection = [&] {
        // With nothing selected the current row stands for the selection.
        const long fs = mSelectedRows.empty() ? cur : GetFirstSelectedRow();
        const long ls = mSelectedRows.empty() ? cur : GetLastSelectedRow();
        if (code == CZulKeyInfo::KeyUp) {
            t = first < fs ? fs - 1 : first;
        } else if (code == CZulKeyInfo::KeyDown) {
            t = ls < end - 1 ? ls + 1 : end - 1;
        }
    };
    if (shift && !mSelectedRows.empty()) {
        fromSelection();
        Select(std::min(GetFirstSelectedRow(), t), std::max(t, GetLastSelectedRow()) + 1, true, true);
    } else if (shift || command) {
        fromSelection();
        Select(t, true, true);
    } else {
        Select(t, true, true);
    }
    const long fv = GetFirstVisibleRow();
    const long lv = std::min(GetLastVisibleRow(), end);
    long firstVisible = fv;
    // Scrolls only as far as needed to show the target row.
    if (t < fv) {
        firstVisible = t;
    } else if (t >= lv) {
        firstVisible = t - GetVisibleRowCount() + 1;
    }
    // Arms the first repeat delay and keeps the key for HandleTimer.
    mTimeCounter.Set(1, sTimeouts[0]);
    mRepeatEvent.Set(*info);
    SetValues(firstVisible, t);
    return true;
}

bool CZulListControl::HandleTimer(CZulTimerInfo* info)
{
    if (CZulView::HandleTimer(info)) {
        return true;
    }
    // A stored mouse move replays on every timer event, so a drag outside the rows keeps
    // scrolling; a key replays only after timer 1 expires.
    if (mRepeatEvent.mKind == CRepeatEvent::KindMouse) {
        CZulMouseInfo mouse = mRepeatEvent.mMouse;
        HandleMouse(&mouse);
    } else if (mRepeatEvent.mKind == CRepeatEvent::KindKey) {
        if (mTimeCounter.Contains(1) && mTimeCounter.GetTime(1) != 0 && mTimeCounter.IsTimeout(1)) {
            CZulKeyInfo key = mRepeatEvent.mKey;
            HandleKey(&key);
            // After the first repeat the shorter delay is armed.
            mTimeCounter.Set(1, sTimeouts[1]);
        }
    }
    // Returns false even when an event was replayed.
    return false;
}

bool CZulListControl::HandleWheel(CZulWheelInfo* info)
{
    if (CZulView::HandleWheel(info)) {
        return true;
    }
    if (!IsInside(mRect, info->GetPoint())) {
        return false;
    }
    // A new operator is built for each wheel event.
    if (std::unique_ptr<CZulWheelOperator> op = ConstructWheelOperator()) {
        op->HandleWheel(*info);
    }
    return true;
}

std::unique_ptr<CZulWheelOperator> CZulListControl::ConstructWheelOperator()
{
    return std::make_unique<CZulListWheelOperator>(*this);
}

void CZulListControl::IncreaseValueIndexE(long delta)
{
    const long fv = GetFirstVisibleRow();
    const long visible = GetLastVisibleRow() - fv;
    // No scroll when the page is empty or all rows already fit.
    if (visible == 0 || GetRowCount() <= visible) {
        return;
    }
    const long first = GetFirstRow();
    // The highest first visible row that still fills the page; the max keeps the clamp bounds in
    // order.
    const long last = std::max(first, GetLastRow() - visible);
    SetValues(std::clamp(fv + delta, first, last), GetCurrentRow());
}

void CZulListWheelOperator::HandleWheel(CZulWheelInfo& info)
{
    if (info.mHorizontal != 0) {
        return;
    }
    // One row per 1000 units of delta, truncated, so a delta under 1000 does not move; the sign is
    // flipped so a positive delta moves towards the first row, and the clamp keeps the cast in
    // range.
    const double steps = std::trunc(info.mDelta / 1000.0);
    mList.IncreaseValueIndexE(-static_cast<long>(std::clamp(steps, -1.0e9, 1.0e9)));
}

bool CZulListControl::Update(const std::vector<CZulValue*>& values)
{
    if (!CZulControl::Update(values)) {
        return false;
    }
    CZulValue* activate = mActivateRef >= 0 ? Value(static_cast<int>(mActivateRef)) : nullptr;
    // A non-zero activate value is a one-shot request: it is reset directly to 0 and the control
    // is activated.
    if (activate != nullptr && activate->GetInteger() != 0) {
        activate->SetIntegerDirect(0);
        Activate(true);
    }
    return true;
}

void CZulListControl::Activate(bool active)
{
    CZulView::Activate(active);
    // Losing activation ends any drag and removes the repeat timer, so nothing keeps replaying.
    if (!active) {
        if (mDragging) {
            SetDragging(false);
        }
        mTimeCounter.Remove(1);
    }
    // Repaints in both cases, since the writers of current and selected rows depend on activation.
    Invalidate(nullptr);
}
