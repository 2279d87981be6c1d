#include "GE/QXE_Editor/Executable/Com/DomainControls.h"

#include "GE/QXE_Editor/Executable/Com/BufferAccessor.h"
#include "GE/QXE_Editor/Executable/Com/Domain.h"
#include "GE/QXE_Editor/Executable/Com/Model.h"
#include "General/Com/Controls/Utilities.h"

long CReadSongModalList::sSelectedIndex = -1;
long CWritePatternModalList::sSelectedIndex = -1;
long CWriteArrangeModalList::sSelectedIndex = -1;
long CWriteDrumKitModalList::sSelectedIndex = -1;
long CToneCopyModalList::sSelectedIndex = -1;
long CToneCopyModalList::sSelectedGroup = -1;
long CToneCopyModalList::sSelectedKit = -1;

namespace {

using A = CBufferAccessor;

// The position of a row's entity in the model's own list, by identity; -1 for a row outside
// the rows or an entity that is not there (a preset one).
template <class TEntity, class TList>
long FindIndex(const std::vector<const TEntity*>& rows, long row, const TList& list)
{
    if (row < 0 || row >= static_cast<long>(rows.size())) {
        return -1;
    }
    const TEntity* entity = rows[static_cast<std::size_t>(row)];
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (&list[i] == entity) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

long FindSongInfoIndex(const std::vector<const CSong::CInfo*>& rows, long row)
{
    return FindIndex(rows, row, Model().GetSongInfos());
}

long FindSongPatternIndex(const std::vector<const CPattern*>& rows, long row)
{
    return FindIndex(rows, row, Model().GetSong().GetPatterns());
}

long FindSongArrangeIndex(const std::vector<const CArrange*>& rows, long row)
{
    return FindIndex(rows, row, Model().GetSong().GetArranges());
}

long FindSongDrumKitIndex(const std::vector<const CDrumKit*>& rows, long row)
{
    return FindIndex(rows, row, Model().GetSong().GetDrumKits());
}

const CQXCollection* LoadedSong()
{
    return Model().IsSongLoaded() ? &Model().GetSong() : nullptr;
}

// Closes the modal panel whose open condition tests the value.
void ClosePanel(A::EValue panel)
{
    U::ModifyIntegerValue(U::FindZulValueIfNull(BufferAccessor().Get(panel), A::Name(panel)), 0, nullptr, false, false);
    U::UpdateViewAndClearModify(nullptr);
}

} // namespace

// --- Read song -----------------------------------------------------------------------------

bool CReadSongModalList::Open()
{
    SetInitialRow(sSelectedIndex + 1);
    sSelectedIndex = -1;
    return ASongNameListControl::Open();
}

void CReadSongModalList::SetCurrentRow(long row)
{
    sSelectedIndex = FindSongInfoIndex(GetRowEntities(), row - 1);
}

void CReadSongModalList::HandleDblClk()
{
    ClosePanel(A::ePanelReadSong);
    Domain().FuncReadSong(false, true);
}

const CSongInfos* CReadSongModalList::GetSongInfos() const
{
    return &Model().GetSongInfos();
}

// --- Write lists ---------------------------------------------------------------------------

bool CWritePatternModalList::Open()
{
    SetInitialRow(sSelectedIndex + 1);
    sSelectedIndex = -1;
    return APatternNameListControl::Open();
}

void CWritePatternModalList::SetCurrentRow(long row)
{
    sSelectedIndex = FindSongPatternIndex(GetRowEntities(), row - 1);
}

void CWritePatternModalList::HandleDblClk()
{
    ClosePanel(A::ePanelWritePattern);
    Domain().FuncWritePattern();
}

const CQXCollection* CWritePatternModalList::GetSong() const
{
    return LoadedSong();
}

bool CWriteArrangeModalList::Open()
{
    SetInitialRow(sSelectedIndex + 1);
    sSelectedIndex = -1;
    return AArrangeNameListControl::Open();
}

void CWriteArrangeModalList::SetCurrentRow(long row)
{
    sSelectedIndex = FindSongArrangeIndex(GetRowEntities(), row - 1);
}

void CWriteArrangeModalList::HandleDblClk()
{
    ClosePanel(A::ePanelWriteArrange);
    Domain().FuncWriteArrange();
}

const CQXCollection* CWriteArrangeModalList::GetSong() const
{
    return LoadedSong();
}

bool CWriteDrumKitModalList::Open()
{
    SetInitialRow(sSelectedIndex + 1);
    sSelectedIndex = -1;
    return ADrumKitNameListControl::Open();
}

void CWriteDrumKitModalList::SetCurrentRow(long row)
{
    sSelectedIndex = FindSongDrumKitIndex(GetRowEntities(), row - 1);
}

void CWriteDrumKitModalList::HandleDblClk()
{
    ClosePanel(A::ePanelWriteDrumKit);
    Domain().FuncWriteDrumKit();
}

const CQXCollection* CWriteDrumKitModalList::GetSong() const
{
    return LoadedSong();
}

// --- Tone copy -----------------------------------------------------------------------------

const std::string& CToneCopyModalList::Type()
{
    static const std::string sType = "selectToneCopyList";
    return sType;
}

bool CToneCopyModalList::Open()
{
    SetInitialRow(sSelectedIndex + 1);
    sSelectedIndex = -1;
    sSelectedGroup = -1;
    sSelectedKit = -1;
    return ADrumKitNameListControl::Open();
}

void CToneCopyModalList::SetCurrentRow(long row)
{
    sSelectedIndex = row - 1;
    const std::vector<const CDrumKit*>& rows = GetRowEntities();
    if (row < 1 || row > static_cast<long>(rows.size())) {
        return;
    }
    const CDrumKit* kit = rows[static_cast<std::size_t>(row - 1)];
    const CDrumKits& presetKits = Model().GetPreset().GetDrumKits();
    const CDrumKits& songKits = Model().GetSong().GetDrumKits();
    for (std::size_t i = 0; i < presetKits.size(); ++i) {
        if (&presetKits[i] == kit) {
            sSelectedGroup = CModel::eGroupPreset;
            sSelectedKit = static_cast<long>(i);
        }
    }
    for (std::size_t i = 0; i < songKits.size(); ++i) {
        if (&songKits[i] == kit) {
            sSelectedGroup = CModel::eGroupSong;
            sSelectedKit = static_cast<long>(i);
        }
    }
}

void CToneCopyModalList::HandleDblClk()
{
    ClosePanel(A::ePanelToneCopy);
    Model().ToneCopy(SelectedDrumKit());
}

const CQXCollection* CToneCopyModalList::GetPreset() const
{
    return &Model().GetPreset();
}

const CQXCollection* CToneCopyModalList::GetSong() const
{
    return LoadedSong();
}

const CDrumKit* CToneCopyModalList::SelectedDrumKit()
{
    const CQXCollection* collection = Model().GetCollection(static_cast<CModel::EGroup>(sSelectedGroup), false);
    return collection != nullptr ? collection->GetDrumKit(sSelectedKit) : nullptr;
}
