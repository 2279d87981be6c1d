/*
 * Implements the editor combo and the selection combos that list patterns, arrangements and drum
 * kits. Reading notes whether a division table exists before the base consumes the list, then
 * takes isDrawText. Drawing without text empties the text area and writer only around the base
 * draw. SetNameRows fills the combo's own name table and points the string table at it. The song
 * combos refill it before each cache update, so the shown text comes from fresh names. UpdateCache
 * is guarded against re-entry and ends with UpdateModel.
 */
#include "General/Com/Controls/ComboControl.h"

#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "General/Com/Arrange.h"
#include "General/Com/Controls/Utilities.h"
#include "General/Com/DrumKit.h"
#include "General/Com/Pattern.h"
#include "General/Com/PresetTables.h"
#include "Library/GT/Com/Trace.h"

#include <memory>

// ---- CComboControl

const std::string& CComboControl::Type()
{
    static const std::string sType = "combo";
    return sType;
}

bool CComboControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    for (const CZulElementDef& element : elements) {
        if (element.mName == "divisionStringTableRef") {
            // Checked before the base reads the list; the content itself is not examined.
            mHasDivisionTable = true;
        }
    }
    if (!CZulPopComboControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName != "isDrawText") {
            ++it;
            continue;
        }
        if (!GT::ParseString(it->mContent, mIsDrawText)) {
            return Report(FormatString("%s is invalid for %s. : %s : %s\n", it->mName.c_str(), GetType().c_str(),
                                       GetAbsoluteName().c_str(), it->mContent.c_str()));
        }
        it = elements.erase(it);
    }
    return true;
}

bool CComboControl::Create(CZulPanel* parent)
{
    return CZulPopComboControl::Create(parent);
}

void CComboControl::Draw(UL::ADrawInfo* drawInfo)
{
    if (mIsDrawText) {
        CZulPopComboControl::Draw(drawInfo);
        return;
    }
    // Only the button image: the text area is empty while the framework draws.
    const GT::CRectT<long> textRect = mTextRect;
    CZulTextWriter* writer = mTextWriter;
    // A zero-size rectangle at the same corner. Both fields are restored afterwards, so popup
    // placement still sees the real text area.
    mTextRect = GT::CRectT<long>(textRect.left, textRect.top, textRect.left, textRect.top);
    mTextWriter = nullptr;
    CZulPopComboControl::Draw(drawInfo);
    mTextRect = textRect;
    mTextWriter = writer;
}

void CComboControl::UpdateCache()
{
    // A nested call returns at once, so only the outermost update runs UpdateModel.
    if (mUpdating) {
        return;
    }
    const U::CFlagScope updating(mUpdating);
    CZulPopComboControl::UpdateCache();
    UpdateModel();
}

void CComboControl::DoPopup()
{
    if (IsNameTableInUse()) {
        // Only the row count of the name table is passed.
        CZulPopComboControl::DoPopup(mNameTable.GetElementCount());
    } else {
        CZulPopComboControl::DoPopup();
    }
}

void CComboControl::DoPopup(long count, long current)
{
    // The menu pops up the root's sub-items, not the root.
    CZulPopupMenu::CItem root("", std::make_unique<CZulPopupMenu::CItems>(), true);
    if (mHasDivisionTable) {
        MakeRootItemUseDivisionString(root);
    } else {
        MakeRootItemUseDefault(root, count);
    }
    GT::CPointT<long> where = PanelToScreen(GT::CPointT<long>(mTextRect.left, mTextRect.top));
    where.y += mTextRect.bottom - mTextRect.top + 2;
    // With count 5 and current 7, no row is marked.
    const long marked = 0 <= current && current < count ? current : -1;
    CZulPopupMenu* menu = sViewManager != nullptr ? sViewManager->Root().GetPopupMenu() : nullptr;
    // Without a view manager, a menu or sub-items nothing is chosen, but the popup is still ended
    // and the control deactivated.
    const long chosen =
        menu != nullptr && root.mSubItems != nullptr ? menu->Popup(*root.mSubItems, marked, &where, false) : -1;
    if (chosen >= 0) {
        ModifyValueIndex(chosen);
    }
    EndPopup(false);
    Activate(false);
}

void CComboControl::SetNameRows(std::vector<std::string> rows)
{
    mNameTable.SetElements(std::move(rows));
    mStringTable = &mNameTable;
}

void CComboControl::ShowRowOfValue()
{
    // The old text is copied so a change can be seen; only an open combo is invalidated.
    const std::string shown = mText;
    CZulPopComboControl::UpdateCache();
    if (mText != shown && IsOpen()) {
        Invalidate(nullptr);
    }
}

// ---- Entity selection combos

namespace {

template <class TEntities> std::vector<std::string> NameRows(const TEntities* entities, const char* format)
{
    std::vector<std::string> rows;
    if (entities == nullptr) {
        return rows;
    }
    // Numbering starts at 1 and is passed as long to match the formats' %ld.
    rows.reserve(entities->size());
    long number = 1;
    for (const auto& entity : *entities) {
        rows.push_back(FormatString(format, number++, entity.GetName().c_str()));
    }
    return rows;
}

} // namespace

const std::string& ASelectPresetPatternCombo::Type()
{
    static const std::string sType = "selectPresetPattern";
    return sType;
}

bool ASelectPresetPatternCombo::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CComboControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    SetNameRows(NameRows(GetPresetPatterns(), "P%03ld : %s"));
    return true;
}

const std::string& ASelectPresetArrangeCombo::Type()
{
    static const std::string sType = "selectPresetArrange";
    return sType;
}

bool ASelectPresetArrangeCombo::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CComboControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    std::vector<std::string> rows;
    for (long i = 0; i < kPresetArrangeCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        // Each arrangement is built from the two preset tables at the same index.
        const CArrange arrange(gSeqPresetArngInfo[at], gArngPtn_Preset[at]);
        rows.push_back(FormatString("P%02ld : %s", i + 1, arrange.GetName().c_str()));
    }
    SetNameRows(std::move(rows));
    return true;
}

const std::string& ASelectSongPatternCombo::Type()
{
    static const std::string sType = "selectSongPattern";
    return sType;
}

void ASelectSongPatternCombo::UpdateCache()
{
    // The rows first: the text shown is printed from them, and a slot just written or a song
    // just read must show its name as it is now.
    UpdateNameTable();
    CComboControl::UpdateCache();
}

void ASelectSongPatternCombo::UpdateNameTable()
{
    TRACE("ASelectSongPatternCombo::UpdateNameTable() \n");
    SetNameRows(NameRows(GetSongPatterns(), "S%03ld : %s"));
    // Calls the framework's UpdateCache, not this class's, so it neither re-enters the override
    // nor runs UpdateModel.
    ShowRowOfValue();
}

const std::string& ASelectSongArrangeCombo::Type()
{
    static const std::string sType = "selectSongArrange";
    return sType;
}

void ASelectSongArrangeCombo::UpdateCache()
{
    // The rows first: the text shown is printed from them, and a slot just written or a song
    // just read must show its name as it is now.
    UpdateNameTable();
    CComboControl::UpdateCache();
}

void ASelectSongArrangeCombo::UpdateNameTable()
{
    TRACE("ASelectSongArrangeCombo::UpdateNameTable() \n");
    SetNameRows(NameRows(GetSongArranges(), "S%ld : %s"));
    ShowRowOfValue();
}

const std::string& ASelectDrumKitCombo::Type()
{
    static const std::string sType = "selectDrumKit";
    return sType;
}

void ASelectDrumKitCombo::UpdateCache()
{
    // The rows are replaced after the update, so the text it just printed came from the rows as
    // they were. A missing or empty kit list keeps the old rows.
    CComboControl::UpdateCache();
    bool fromSong = false;
    const CDrumKits* kits = GetDrumKits(fromSong);
    if (kits == nullptr || kits->empty()) {
        return;
    }
    // The prefix tells the source, and numbers are not zero-padded.
    SetNameRows(NameRows(kits, fromSong ? "S%ld : %s" : "P%ld : %s"));
}
