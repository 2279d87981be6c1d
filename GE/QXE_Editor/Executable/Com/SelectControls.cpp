/*
 * Pattern and arrangement combos pass their chosen number to the model only when the current bank
 * value matches their group: 0 for the preset combos, anything else for the song combos. The
 * helpers skip that call while the model's CDisableSetTemporary flags are set. Each song combo
 * records the last constructed instance in a static pointer. The bank combos show the preset's
 * name and "SONG" as their two rows. The kit listener reacts to changes of the drum kit bank and
 * number values by asking the model to take that kit.
 */
#include "GE/QXE_Editor/Executable/Com/SelectControls.h"

#include "GE/QXE_Editor/Executable/Com/BufferAccessor.h"
#include "GE/QXE_Editor/Executable/Com/Domain.h"
#include "GE/QXE_Editor/Executable/Com/Model.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "GE/Zul/FrameWork/ZulValueRef.h"
#include "General/Com/Controls/Utilities.h"
#include "Library/GT/Com/Trace.h"

// Set by each constructor, and cleared only by the destructor of the instance it still points to.
CSelectSongPatternCombo* CSelectSongPatternCombo::sSingletonObj = nullptr;
CSelectSongArrangeCombo* CSelectSongArrangeCombo::sSingletonObj = nullptr;

namespace {

using A = CBufferAccessor;

void SetTemporaryPattern_(CModel::EGroup group, long number)
{
    // Skipped while the model writes the bound values itself, so the model's own writes do not
    // start a second take.
    if (!CDisableSetTemporary::sIsDisableSetTemporaryPattern) {
        Model().SetTemporaryPattern(group, number, Domain().IsInitialized(), true);
    }
}

void SetTemporaryArrange_(CModel::EGroup group, long number)
{
    if (!CDisableSetTemporary::sIsDisableSetTemporaryArrange) {
        Model().SetTemporaryArrange(group, number, Domain().IsInitialized(), true, true);
    }
}

// Unlike the pattern and arrangement helpers, this one checks no disable flag;
// CSelectKitListener::UpdateCache tests sIsDisableSetTemporaryDrumKit before calling it.
void SetTemporaryDrumKit_(CModel::EGroup group, long number, bool isAsk)
{
    Model().SetTemporaryDrumKit(group, number, isAsk, true, true);
}

// Binds a value reference to the value, after the script's own, so that its changes refresh
// the control too.
long OwnInteger(const CZulControl& control)
{
    // Reads the control's own value (Value(-1)) as an integer, with -1 given to ValueInteger as
    // the default.
    return ValueInteger(control.Value(-1), -1);
}

} // namespace

// --- Pattern and arrangement combos --------------------------------------------------------

void CSelectPresetPatternCombo::UpdateModel()
{
    // Bank 0 is the preset library. The preset combo acts only then and the song combo only on a
    // non-zero bank, so of two combos bound to one number exactly one passes it on.
    if (ValueInteger(NamedValue(A::eCurrentBankPattern)) == 0) {
        SetTemporaryPattern_(CModel::eGroupPreset, OwnInteger(*this));
    }
}

const CPatterns* CSelectPresetPatternCombo::GetPresetPatterns() const
{
    return &Model().GetPreset().GetPatterns();
}

void CSelectPresetArrangeCombo::UpdateModel()
{
    if (ValueInteger(NamedValue(A::eCurrentBankArrange)) == 0) {
        SetTemporaryArrange_(CModel::eGroupPreset, OwnInteger(*this));
    }
}

CSelectSongPatternCombo::CSelectSongPatternCombo()
{
    // The newest instance replaces any earlier one in sSingletonObj.
    sSingletonObj = this;
}

CSelectSongPatternCombo::~CSelectSongPatternCombo()
{
    // Cleared only while it still points here, so destroying an older combo after a newer one was
    // built leaves the newer one registered.
    if (sSingletonObj == this) {
        sSingletonObj = nullptr;
    }
}

void CSelectSongPatternCombo::UpdateModel()
{
    if (ValueInteger(NamedValue(A::eCurrentBankPattern)) != 0) {
        SetTemporaryPattern_(CModel::eGroupSong, OwnInteger(*this));
    }
}

const CPatterns* CSelectSongPatternCombo::GetSongPatterns() const
{
    return &Model().GetSong().GetPatterns();
}

CSelectSongArrangeCombo::CSelectSongArrangeCombo()
{
    sSingletonObj = this;
}

CSelectSongArrangeCombo::~CSelectSongArrangeCombo()
{
    if (sSingletonObj == this) {
        sSingletonObj = nullptr;
    }
}

void CSelectSongArrangeCombo::UpdateModel()
{
    if (ValueInteger(NamedValue(A::eCurrentBankArrange)) != 0) {
        SetTemporaryArrange_(CModel::eGroupSong, OwnInteger(*this));
    }
}

const CArranges* CSelectSongArrangeCombo::GetSongArranges() const
{
    return &Model().GetSong().GetArranges();
}

// --- Drum kit combo ------------------------------------------------------------------------

bool CSelectDrumKitCombo::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!ASelectDrumKitCombo::ConvertFromElementDefs(elements)) {
        return false;
    }
    // The bank value is looked up by name once and kept, then bound with AppendValueRef so that a
    // bank change reaches this control too.
    mBankValue = U::FindZulValue(A::Name(A::eCurrentBankDrumKit));
    AppendValueRef(*this, mBankValue);
    return true;
}

const CDrumKits* CSelectDrumKitCombo::GetDrumKits(bool& fromSong) const
{
    // Any non-zero bank selects the song's kits. For example, bank 1 gives
    // Model().GetSong().GetDrumKits(), and bank 0 gives the preset's kits.
    fromSong = ValueInteger(mBankValue) != 0;
    return fromSong ? &Model().GetSong().GetDrumKits() : &Model().GetPreset().GetDrumKits();
}

std::string CSelectDrumKitCombo::GetText() const
{
    bool fromSong = false;
    const CDrumKits* kits = GetDrumKits(fromSong);
    const long n = OwnInteger(*this);
    // With 3 kits, n = 3, or the -1 that a missing value gives, falls through to the base text
    // instead of indexing out of range.
    if (kits != nullptr && n >= 0 && n < static_cast<long>(kits->size())) {
        return (*kits)[static_cast<std::size_t>(n)].GetName();
    }
    // Logs the out-of-range number and the list size before falling back to the base class's text.
    TRACE("number=%d, drumKits->size()=%d \n", static_cast<int>(n), kits != nullptr ? static_cast<int>(kits->size()) : 0);
    return ASelectDrumKitCombo::GetText();
}

// --- Bank combos ---------------------------------------------------------------------------

const std::string& CSelectBankCombo::Type()
{
    static const std::string sType = "selectBank";
    return sType;
}

const std::string& CSelectPatternBankCombo::Type()
{
    static const std::string sType = "selectBankPattern";
    return sType;
}

const std::string& CSelectArrangeBankCombo::Type()
{
    static const std::string sType = "selectBankArrange";
    return sType;
}

const std::string& CSelectDrumKitBankCombo::Type()
{
    static const std::string sType = "selectBankDrumKit";
    return sType;
}

namespace {

const std::string& SongRow()
{
    static const std::string sRow = "SONG";
    return sRow;
}

} // namespace

bool CSelectBankCombo::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CComboControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    if (!TakeEditValueRef(*this, elements, mEditValue)) {
        return false;
    }
    // Row 0 is named after the preset library and row 1 is "SONG", matching the bank values that
    // the other controls test.
    SetNameRows({Model().GetPreset().GetName(), SongRow()});
    return true;
}

std::string CSelectBankCombo::GetText() const
{
    // While the edit value is non-zero the combo reads "EDIT", whatever row is chosen.
    if (ValueInteger(mEditValue) != 0) {
        static const std::string sEdit = "EDIT";
        return sEdit;
    }
    return CComboControl::GetText();
}

void CSelectBankCombo::DoPopup()
{
    // The menu shows an empty row as a separator nobody can choose.
    const bool songLoaded = Model().IsSongLoaded();
    SetNameRows({Model().GetPreset().GetName(), songLoaded ? SongRow() : std::string()});
    const CZulValue* value = Value(-1);
    // Passes 2 rows and the current value's index, or -1 when the control has no value.
    CComboControl::DoPopup(2, value != nullptr ? value->GetIndex() : -1);
    // Both rows are restored after the popup, so the combo can still show "SONG" for bank 1 when
    // no song row was offered.
    SetNameRows({Model().GetPreset().GetName(), SongRow()});
}

// --- Kit listener --------------------------------------------------------------------------

const std::string& CSelectKitListener::Type()
{
    static const std::string sType = "selectKitListener";
    return sType;
}

bool CSelectKitListener::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    AppendValueRef(*this, U::FindZulValue(A::Name(A::eCurrentBankDrumKit)));
    AppendValueRef(*this, U::FindZulValue(A::Name(A::eCurrentNumberDrumKit)));
    return true;
}

void CSelectKitListener::UpdateCache()
{
    // A call made while one is running returns at once; mUpdating is set by the scope below and
    // reset when that scope ends.
    if (mUpdating) {
        return;
    }
    const U::CFlagScope updating(mUpdating);
    // While the model writes the kit values itself, no kit is taken.
    if (CDisableSetTemporary::sIsDisableSetTemporaryDrumKit) {
        return;
    }
    const CZulValue* bank = NamedValue(A::eCurrentBankDrumKit);
    const CZulValue* number = NamedValue(A::eCurrentNumberDrumKit);
    if (bank == nullptr || number == nullptr) {
        return;
    }
    // The bank integer is cast to CModel::EGroup unchanged, and true is passed as isAsk.
    SetTemporaryDrumKit_(static_cast<CModel::EGroup>(bank->GetInteger()), number->GetInteger(), true);
}
