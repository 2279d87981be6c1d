/*
 * Fills two-column name lists, one [label, name] row per entity, and keeps a parallel vector of
 * entity pointers so that row k maps to entity k-1. Open rebuilds the rows through the subclass's
 * UpdateContents, publishes the row count and selects the initial row. Every later row change goes
 * through SetValues, which calls the SetCurrentRow hook and, when the first visible or current row
 * really moved, starts the row-change timer that HandleTimer removes once it times out.
 */
#include "General/Com/Controls/QXNameListControls.h"

#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "General/Com/QXCollection.h"
#include "General/Verso/QXReader.h"

#include <algorithm>

namespace {

// The time-counter entry a row change starts; nothing but the timer reads it.
constexpr long kRowChangeTimer = 2;

// One [label, name] row per entity of each source in turn, the label numbered within its source.
template <class TEntity, class TEntities>
void AddRows(const TEntities& entities, const char* format, ANameListControl::CRows& rows,
             std::vector<const TEntity*>& pointers)
{
    // Restarts at 1 on each call, so two preset patterns and three song patterns are labelled
    // P001, P002, S001, S002, S003; each pointer is pushed in step with its row, keeping row k and
    // pointers[k-1] paired.
    long number = 1;
    for (const TEntity& entity : entities) {
        rows.push_back({FormatString(format, number++), FormatString("%s", entity.GetName().c_str())});
        pointers.push_back(&entity);
    }
}

// The preset library's entities, then the song's, each source numbered from 1.
template <class TEntity, class TEntities>
void AddCollectionRows(const CQXCollection* preset, const CQXCollection* song,
                       const TEntities& (CQXCollection::*entities)() const, const char* presetFormat,
                       const char* songFormat, ANameListControl::CRows& rows, std::vector<const TEntity*>& pointers)
{
    // Both vectors are cleared first so a reopen keeps no rows of entities that have gone; a null
    // source adds no rows.
    rows.clear();
    pointers.clear();
    if (preset != nullptr) {
        AddRows<TEntity>((preset->*entities)(), presetFormat, rows, pointers);
    }
    if (song != nullptr) {
        AddRows<TEntity>((song->*entities)(), songFormat, rows, pointers);
    }
}

} // namespace

// ---- ANameListControl

bool ANameListControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    return CZulListControl::ConvertFromElementDefs(elements);
}

bool ANameListControl::Create(CZulPanel* parent)
{
    return CZulListControl::Create(parent);
}

bool ANameListControl::Open()
{
    const bool result = CZulListControl::Open();
    mRows.clear();
    UpdateContents(mRows);
    // Both end references get one past the last row, an exclusive end: with 5 rows both get 6. A
    // negative reference is skipped.
    const long n = static_cast<long>(mRows.size());
    for (long ref : {mLastRowRef, mLastVisibleRowRef}) {
        if (CZulValue* value = ref >= 0 ? Value(static_cast<int>(ref)) : nullptr) {
            value->SetIntegerC(n + 1);
        }
    }
    // The default initial row of -1, or any row the rebuilt list no longer has, falls back to row
    // 1 at the top.
    const long r = mInitialRow;
    if (1 <= r && r <= n) {
        // When r is below the visible count the list starts at row 1; otherwise the first visible
        // row is put visible / 2 + 1 rows above r, e.g. 10 visible rows and row 30 give first row
        // 24.
        const long visible = GetVisibleRowCount();
        // The row about half a page below the top.
        const long first = visible > r ? 1 : r - std::min(visible / 2 + 1, r - 1);
        SetValues(first, r);
    } else {
        SetValues(1, 1);
    }
    Activate(true);
    return result;
}

void ANameListControl::SetValues(long firstVisibleRow, long currentRow)
{
    // The values are read before the base call so a real change can be told from a repeat;
    // SetCurrentRow runs either way, but the timer starts only when a value differs afterwards.
    const long firstBefore = Integer(mFirstVisibleRowRef);
    const long currentBefore = Integer(mCurrentRowRef);
    CZulListControl::SetValues(firstVisibleRow, currentRow);
    SetCurrentRow(currentRow);
    if (Integer(mFirstVisibleRowRef) != firstBefore || Integer(mCurrentRowRef) != currentBefore) {
        mTimeCounter.Set(kRowChangeTimer, 200);
    }
}

bool ANameListControl::HandleMouse(CZulMouseInfo* info)
{
    if (CZulView::HandleMouse(info)) {
        return true;
    }
    // Outside the control's rectangle the pointer is ignored unless a drag is under way, so a drag
    // that leaves the list still reaches it.
    if (!mDragging && !IsInside(mRect, info->GetPoint())) {
        return false;
    }
    if (info->mType == CZulMouseInfo::TypeDoublePress) {
        // The first press of the double click chose the row.
        HandleDblClk();
        return false;
    }
    return CZulListControl::HandleMouse(info);
}

bool ANameListControl::HandleKey(CZulKeyInfo* info)
{
    return CZulListControl::HandleKey(info);
}

bool ANameListControl::HandleTimer(CZulTimerInfo* info)
{
    if (CZulListControl::HandleTimer(info)) {
        return true;
    }
    if (mTimeCounter.Contains(kRowChangeTimer) && mTimeCounter.IsTimeout(kRowChangeTimer)) {
        mTimeCounter.Remove(kRowChangeTimer);
    }
    return false;
}

void ANameListControl::UpdateCache()
{
    mRowTexts.clear();
    const long n = static_cast<long>(mRows.size());
    const long firstRow = GetFirstRow();
    const long lastRow = GetLastRow();
    // Only rows both in view and within the first and last row bounds are cached; a row number
    // past the stored rows caches an empty text list rather than being dropped.
    for (long k = GetFirstVisibleRow(); k < GetLastVisibleRow(); ++k) {
        if (k < firstRow || k >= lastRow) {
            continue;
        }
        mRowTexts.push_back(1 <= k && k <= n ? mRows[static_cast<std::size_t>(k - 1)] : std::vector<std::string>());
    }
}

void ANameListControl::UpdateRowTexts(std::vector<std::string>& texts, long row) const
{
    if (1 <= row && row <= static_cast<long>(mRows.size())) {
        texts = mRows[static_cast<std::size_t>(row - 1)];
    }
}

// ---- Entity lists

const std::string& ASongNameListControl::Type()
{
    static const std::string sType = "songNameList";
    return sType;
}

void ASongNameListControl::UpdateContents(CRows& rows)
{
    rows.clear();
    mEntities.clear();
    if (const CSongInfos* infos = GetSongInfos()) {
        AddRows<CSong::CInfo>(*infos, "%03ld", rows, mEntities);
    }
}

const std::string& APatternNameListControl::Type()
{
    static const std::string sType = "patternNameList";
    return sType;
}

void APatternNameListControl::UpdateContents(CRows& rows)
{
    AddCollectionRows(GetPreset(), GetSong(), &CQXCollection::GetPatterns, "P%03ld", "S%03ld", rows, mEntities);
}

const std::string& AArrangeNameListControl::Type()
{
    static const std::string sType = "arrangeNameList";
    return sType;
}

void AArrangeNameListControl::UpdateContents(CRows& rows)
{
    AddCollectionRows(GetPreset(), GetSong(), &CQXCollection::GetArranges, "P%02ld", "S%02ld", rows, mEntities);
}

const std::string& ADrumKitNameListControl::Type()
{
    static const std::string sType = "drumKitNameList";
    return sType;
}

void ADrumKitNameListControl::UpdateContents(CRows& rows)
{
    AddCollectionRows(GetPreset(), GetSong(), &CQXCollection::GetDrumKits, "P%02ld", "S%02ld", rows, mEntities);
}
