/*
 * The editor's model: a preset library, one loaded song and three working copies (pattern,
 * arrangement, drum kit) that the editors change. Script named values hold each copy's edit flag,
 * current bank and number, and name; modifier scopes mark a copy modified, raise its edit value
 * and refresh its preview when they end having changed something. The SetTemporary methods load a
 * copy from a collection after asking whether to drop its edits, with reentry flags guarding each
 * one. The song methods read, clear or forget the song and reset or mark the copies; the write
 * methods put a copy into a song slot and reload it from there. Every step is announced to
 * listeners through Fire.
 */
#include "GE/QXE_Editor/Executable/Com/Model.h"

#include "GE/QXE_Editor/Executable/Com/BufferAccessor.h"
#include "GE/QXE_Editor/Executable/Com/Domain.h"
#include "GE/QXE_Editor/Executable/Com/SelectControls.h"
#include "GE/QXE_Editor/Executable/Com/WriteStart.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "General/Com/Controls/Utilities.h"
#include "General/Com/PlayerMac.h"
#include "General/Com/Preview.h"
#include "General/Com/Previewer.h"
#include "General/Com/SynthesizeGenerator.h"
#include "General/Verso/FileImage.h"
#include "General/Verso/QXImporter.h"
#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/GT/Com/FormatString.h"
#include "Library/GT/Com/PathSplitter.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <tuple>

// These stay false except inside an StDisableSetTemporary scope, which the initialization, read
// and pattern-write paths below open.
bool CDisableSetTemporary::sIsDisableSetTemporaryPattern = false;
bool CDisableSetTemporary::sIsDisableSetTemporaryArrange = false;
bool CDisableSetTemporary::sIsDisableSetTemporaryDrumKit = false;

namespace {

using A = CBufferAccessor;

// The model's live instance, so that a listener destroyed at any time can leave its list.
CModel* sLiveModel = nullptr;

constexpr long kTextWidth = 8;

// Every name value is written with the same width, kTextWidth.
void SetText(A::EValue which, const std::string& text)
{
    U::ModifyStringValue(NamedValue(which), text, kTextWidth, nullptr, false);
}

// A value missing from the script counts as 0, so nothing reads as edited where the script lacks
// these values.
bool IsNonZero(A::EValue which)
{
    const CZulValue* value = NamedValue(which);
    return value != nullptr && value->GetInteger() != 0;
}

void SetEditPatternMofdified(bool edited)
{
    SetNamedInteger(A::eIsEditPattern, edited ? 1 : 0);
    RefreshViews();
}

void SetEditArrangeMofdified(bool edited)
{
    SetNamedInteger(A::eIsEditArrange, edited ? 1 : 0);
    RefreshViews();
}

// With withArrange, the arrangement edit value is set to the same 0 or 1 as the kit's.
void SetEditDrumKitMofdified(bool edited, bool withArrange)
{
    SetNamedInteger(A::eIsEditDrumKit, edited ? 1 : 0);
    if (withArrange) {
        SetNamedInteger(A::eIsEditArrange, edited ? 1 : 0);
    }
    RefreshViews();
}

// The current note number of the drum-kit edit, or -1 when the script has no such value.
long CurrentNoteNumber()
{
    const CZulValue* value = NamedValue(A::eDrumKitNoteNumber);
    return value != nullptr ? value->GetInteger() : -1;
}

// Sets one of the selection controls' static flags for a scope; only a flag that was clear is
// cleared again.
class StDisableSetTemporary : public U::CFlagScope {
public:
    explicit StDisableSetTemporary(bool& flag) : U::CFlagScope(flag, true) {}
};

// The rhythm data model reaches the editor's preset library and song through this.
class CQXCollectionRef : public AQXCollectionRef {
public:
    // Both return members of the single model from Model(), so the addresses stay valid for as
    // long as that model lives.
    const CQXCollection* GetPreset() const override { return &Model().GetPreset(); }
    const CQXCollection* GetSong() const override { return &Model().GetSong(); }
};

CQXCollectionRef sCollectionRef;

} // namespace

CSynthesizeGenerator& EditorSynthesizer()
{
    // The preview's output synthesizer is used when there is an output; otherwise the player's is.
    if (CPreview::IOutput* output = Preview()->GetOutput()) {
        return output->GetSynthesizer();
    }
    return Player()->GetSynthesizer();
}

// --- Listeners and events ----------------------------------------------------------------

IModelEventListener::~IModelEventListener()
{
    // Once the model is destroyed, sLiveModel is null and a later listener destruction touches
    // nothing.
    if (sLiveModel != nullptr) {
        sLiveModel->RemoveListener(*this);
    }
}

void IModelEventListener::Handle(const CModelEvent&, long, long) {}

// Whether a modifier is enabled is fixed when it is built: one made inside CopyTemporaryArrange's
// scope stays disabled.
CModel::AModifier::AModifier(CModel& model) : mModel(model), mIsEnabled(!model.mIsDisableModifier) {}

CModel::CPatternModifier::~CPatternModifier()
{
    // Only a modifier that recorded a change marks the copy, raises its edit value and refreshes
    // its preview.
    if (mIsChanged) {
        mModel.mTemporaryPattern.SetModified(true);
        SetEditPatternMofdified(true);
        mModel.UpdatePreviews(ePreviewPattern);
    }
}

CModel::CArrangeModifier::~CArrangeModifier()
{
    if (mIsChanged) {
        mModel.mTemporaryArrange.SetModified(true);
        SetEditArrangeMofdified(true);
        mModel.UpdatePreviews(ePreviewArrange);
    }
}

CModel::CDrumKitModifier::~CDrumKitModifier()
{
    if (mIsChanged) {
        mModel.mTemporaryDrumKit.SetModified(true);
        // The kit's edit leaves the arrangement edit value alone (withArrange is false).
        SetEditDrumKitMofdified(true, false);
        mModel.UpdatePreviews(ePreviewDrumKit);
    }
}

CModel::CSongModifier::~CSongModifier()
{
    // Song changes raise the three update values rather than edit values, so the name lists
    // reload.
    if (mIsChanged) {
        SetNamedInteger(A::eUpdatePattern, 1);
        SetNamedInteger(A::eUpdateArrange, 1);
        SetNamedInteger(A::eUpdateDrumKit, 1);
        RefreshViews();
    }
}

CModel::CDisableConfirmScope::CDisableConfirmScope(CModel& model, bool enabled, long answer)
    : U::CFlagScope(model.mIsDisableConfirm, enabled), mConfirmAnswer(&model.mConfirmAnswer)
{
    // An answer of -1 leaves whatever answer was already stored.
    if (answer != -1) {
        *mConfirmAnswer = answer;
    }
}

CModel::CDisableConfirmScope::~CDisableConfirmScope()
{
    *mConfirmAnswer = -1;
}

// The song is built on the preset library, and sLiveModel points here before Initialize runs.
CModel::CModel() : mSong(mPreset)
{
    sLiveModel = this;
    Initialize();
}

CModel::~CModel()
{
    if (sLiveModel == this) {
        sLiveModel = nullptr;
    }
}

bool CModel::Initialize()
{
    // Listeners are dropped, and the working kit's tone tables are pointed at the preset's and the
    // song's tones.
    mListeners.clear();
    mTemporaryDrumKit.SetPresetTones(&mPreset.GetTones());
    mTemporaryDrumKit.SetSongTones(&mSong.GetTones());
    mIsInitialized = true;
    return true;
}

void CModel::AddListener(IModelEventListener& listener)
{
    mListeners.push_back(&listener);
}

void CModel::RemoveListener(IModelEventListener& listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), &listener), mListeners.end());
}

void CModel::Fire(const CModelEvent& event, long first, long second)
{
    // A listener may leave (or join) while it handles the event: each one still registered is
    // called once, in the order of the list as it stood.
    const std::vector<IModelEventListener*> listeners = mListeners;
    for (IModelEventListener* listener : listeners) {
        if (std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end()) {
            listener->Handle(event, first, second);
        }
    }
}

bool CModel::IsModified() const
{
    // This reads the script's edit values, not the working copies' flags; UpdateModified copies
    // the one into the other.
    return IsNonZero(A::eIsEditPattern) || IsNonZero(A::eIsEditArrange) || IsNonZero(A::eIsEditDrumKit);
}

void CModel::UpdateModified()
{
    // If any of the three values is missing, no flag changes at all.
    if (NamedValue(A::eIsEditPattern) == nullptr || NamedValue(A::eIsEditArrange) == nullptr || NamedValue(A::eIsEditDrumKit) == nullptr) {
        return;
    }
    mTemporaryPattern.SetModified(IsNonZero(A::eIsEditPattern));
    mTemporaryArrange.SetModified(IsNonZero(A::eIsEditArrange));
    mTemporaryDrumKit.SetModified(IsNonZero(A::eIsEditDrumKit));
}

bool CModel::IsEditPattern() const
{
    return IsNonZero(A::eIsEditPattern);
}

bool CModel::IsEditDrumKit() const
{
    return IsNonZero(A::eIsEditDrumKit);
}

bool CModel::IsEditArrange(bool withDrumKit) const
{
    // With withDrumKit, unsaved kit edits also count as arrangement edits.
    return IsNonZero(A::eIsEditArrange) || (withDrumKit && IsNonZero(A::eIsEditDrumKit));
}

bool CModel::IsDestroyConfirm(QXE::ECode code, bool isOkCancel) const
{
    if (isOkCancel) {
        // The code passed in chooses the question's text. isOkCancel picks the dialog type and
        // which result counts as going on.
        return QXE::TextDialog(CZulTextOut::DialogTypeOkCancel, code, CZulTextOut::DialogIconCaution) == 0;
    }
    return QXE::TextDialog(CZulTextOut::DialogTypeYesNo, code, CZulTextOut::DialogIconCaution) == 2;
}

// --- Collections ---------------------------------------------------------------------------

const CQXCollection* CModel::GetCollection(EGroup group, bool isShowError) const
{
    // Preset is always available. Song is available only while a song is loaded; otherwise the
    // optional error shows and null is returned. Any other group gives null.
    if (group == eGroupPreset) {
        return &mPreset;
    }
    if (group == eGroupSong) {
        if (IsSongLoaded()) {
            return &mSong;
        }
        if (isShowError) {
            QXE::ErrorDialog(26);
        }
    }
    return nullptr;
}

namespace {

template <class TList> long ClipIndex(const TList& list, long& index)
{
    // Clamps from above only, writing back through the reference: a list of 5 turns index 9 into
    // 4. Negative indexes pass unchanged, and callers rule out empty lists, where the clamp would
    // give -1.
    if (index >= static_cast<long>(list.size())) {
        index = static_cast<long>(list.size()) - 1;
    }
    return index;
}

} // namespace

const CPattern* CModel::GetClipPattern(EGroup group, long& index) const
{
    const CQXCollection* collection = GetCollection(group, true);
    if (collection == nullptr || collection->GetPatterns().empty()) {
        return nullptr;
    }
    // The index is written back clipped, so the caller records the slot actually loaded.
    return collection->GetPattern(ClipIndex(collection->GetPatterns(), index));
}

const CArrange* CModel::GetClipArrange(EGroup group, long& index) const
{
    const CQXCollection* collection = GetCollection(group, true);
    if (collection == nullptr || collection->GetArranges().empty()) {
        return nullptr;
    }
    return collection->GetArrange(ClipIndex(collection->GetArranges(), index));
}

const CDrumKit* CModel::GetClipDrumKit(EGroup group, long& index) const
{
    const CQXCollection* collection = GetCollection(group, true);
    if (collection == nullptr || collection->GetDrumKits().empty()) {
        return nullptr;
    }
    return collection->GetDrumKit(ClipIndex(collection->GetDrumKits(), index));
}

bool CModel::IsValidDrumKit(EGroup group, long index) const
{
    const CQXCollection* collection = GetCollection(group, true);
    return collection != nullptr && collection->GetDrumKit(index) != nullptr;
}

const CPattern* CModel::GetMapablePattern(EGroup group, long index) const
{
    // Unlike the clipping getters, this shows no error and an out-of-range index is not clipped.
    const CQXCollection* collection = GetCollection(group, false);
    return collection != nullptr ? collection->GetPattern(index) : nullptr;
}

bool CModel::IsDependSong(const CArrange& arrange)
{
    // An arrangement depends on the song when its kit group is not 0 or any map names pattern
    // group 1.
    if (arrange.GetKitGroup() != 0) {
        return true;
    }
    return std::any_of(arrange.GetMaps().begin(), arrange.GetMaps().end(),
                       [](const CArrange::CMap& map) { return map.patternGroup == 1; });
}

bool CModel::IsDependSong(const CDrumKit& kit)
{
    // A kit depends on the song when any note takes its tone from group 1.
    return std::any_of(kit.GetNotes().begin(), kit.GetNotes().end(),
                       [](const CDrumKit::CNote& note) { return note.mToneGroup == 1; });
}

bool CModel::IsDependSong() const
{
    return IsDependSong(mTemporaryArrange) || IsDependSong(mTemporaryDrumKit);
}

void CModel::UpdatePreviews(int which) const
{
    // which is a bit mask, so one call can refresh any mix of the three previews.
    if ((which & ePreviewPattern) != 0) {
        PatternPreviewer()->SetPattern(&mTemporaryPattern);
    }
    // The maps name preset and song patterns, never the working pattern.
    if ((which & ePreviewArrange) != 0) {
        ArrangePreviewer()->SetArrange(&mTemporaryArrange, &mPreset, &mSong);
    }
    if ((which & ePreviewDrumKit) != 0) {
        Preview()->SetDrumKit(mTemporaryDrumKit);
    }
}

// --- Working copies ------------------------------------------------------------------------

void CModel::RevertSelection(EKind kind)
{
    // This picks, for the kind, its reentry flag, its two named values and the bank and number
    // last recorded for it.
    bool* reverting = kind == eKindPattern ? &mIsRevertingPattern
                      : kind == eKindArrange ? &mIsRevertingArrange
                                             : &mIsRevertingDrumKit;
    const A::EValue bankValue = kind == eKindPattern ? A::eCurrentBankPattern
                                : kind == eKindArrange ? A::eCurrentBankArrange
                                                       : A::eCurrentBankDrumKit;
    const A::EValue numberValue = kind == eKindPattern ? A::eCurrentNumberPattern
                                  : kind == eKindArrange ? A::eCurrentNumberArrange
                                                         : A::eCurrentNumberDrumKit;
    const long bank = kind == eKindPattern ? mLastPatternBank : kind == eKindArrange ? mLastArrangeBank : mLastDrumKitBank;
    const long number =
        kind == eKindPattern ? mLastPatternNumber : kind == eKindArrange ? mLastArrangeNumber : mLastDrumKitNumber;
    // While the flag is set, the matching SetTemporary call returns at once, so the values put
    // back cannot load anything.
    U::CFlagScope scope(*reverting);
    // Stored without the hooks, so no selection control reacts; listed as modified so that
    // the combos show the kept choice again.
    for (const auto& [which, n] : {std::pair{bankValue, bank}, std::pair{numberValue, number}}) {
        CZulValue* value = NamedValue(which);
        // A bank or number never recorded (-1) is left as it stands.
        if (value != nullptr && n != -1) {
            value->SetIntegerDirect(n);
            EditorRoot().mBufferManager.AddToModifiedValues(value);
        }
    }
    RefreshViews();
}

bool CModel::AskDiscard(EKind kind, bool isEdited, bool isAsk, bool isOkCancel)
{
    if (!isEdited) {
        return true;
    }
    bool goOn = true;
    // A stored answer decides without a dialog, and every answer but 3 goes on; ReadSong stores 3
    // to keep the copies. Without a stored answer and without isAsk, the edits are dropped
    // silently.
    if (mConfirmAnswer != -1) {
        goOn = mConfirmAnswer != 3;
    } else if (isAsk) {
        goOn = IsDestroyConfirm(16, isOkCancel);
    }
    if (!goOn) {
        RevertSelection(kind);
    }
    return goOn;
}

bool CModel::SetTemporaryPattern(EGroup group, long index, bool isAsk, bool isOkCancel)
{
    // Disabled confirmation silences the question even when the caller asked for it.
    if (mIsDisableConfirm) {
        isAsk = false;
    }
    if (mIsRevertingPattern || mIsSettingPattern) {
        return false;
    }
    U::CFlagScope setting(mIsSettingPattern);
    const bool isEdited = IsNonZero(A::eIsEditPattern);
    // With no song loaded, asking for a song pattern clears the working pattern but keeps its
    // name; it does not load anything.
    if (!IsSongLoaded() && group == eGroupSong) {
        // The edits are about to go as well: the same question as for a replacement.
        if (!AskDiscard(eKindPattern, isEdited, isAsk, isOkCancel)) {
            return false;
        }
        ClearPattern(false);
        return true;
    }
    if (!AskDiscard(eKindPattern, isEdited, isAsk, isOkCancel)) {
        return false;
    }
    long clipped = index;
    const CPattern* source = GetClipPattern(group, clipped);
    if (source == nullptr) {
        return false;
    }
    // Only now that there is a replacement do the edits stop counting.
    SetNamedInteger(A::eIsEditPattern, 0);
    mTemporaryPattern = *source;
    mLastPatternBank = group;
    // The clipped slot is recorded and shown, but listeners below get the index as asked.
    mLastPatternNumber = clipped;
    SetNamedInteger(A::eCurrentBankPattern, group);
    SetNamedInteger(A::eCurrentNumberPattern, clipped);
    FireUpdateTemporaryPattern(group, index, true);
    mTemporaryPattern.SetModified(false);
    UpdatePreviews(ePreviewPattern);
    return true;
}

bool CModel::SetTemporaryArrange(EGroup group, long index, bool isAsk, bool isOkCancel, bool isWithDrumKit)
{
    if (mIsDisableConfirm) {
        isAsk = false;
    }
    if (mIsRevertingArrange || mIsSettingArrange) {
        return false;
    }
    U::CFlagScope setting(mIsSettingArrange);
    // Here the question comes before the song-loaded check, and with isWithDrumKit kit edits are
    // weighed too.
    const bool isEdited = IsNonZero(A::eIsEditArrange) || (isWithDrumKit && IsNonZero(A::eIsEditDrumKit));
    if (!AskDiscard(eKindArrange, isEdited, isAsk, isOkCancel)) {
        return false;
    }
    if (!IsSongLoaded() && group == eGroupSong) {
        ClearArrange(false);
        return true;
    }
    long clipped = index;
    const CArrange* source = GetClipArrange(group, clipped);
    if (source == nullptr) {
        return false;
    }
    SetNamedInteger(A::eIsEditArrange, 0);
    CopyTemporaryArrange(*source, true, true);
    mLastArrangeBank = group;
    mLastArrangeNumber = clipped;
    SetNamedInteger(A::eCurrentBankArrange, group);
    SetNamedInteger(A::eCurrentNumberArrange, clipped);
    SetText(A::eArrangeName, mTemporaryArrange.GetName());
    mTemporaryArrange.SetModified(false);
    {
        // Inside this scope, the kit named by the arrangement loads without a question and without
        // its own event.
        U::CFlagScope kit(mIsSettingArrangeKit);
        Fire(CModelEvent(CModelEvent::eTemporaryArrange), group, index);
        RefreshViews();
        UpdatePreviews(ePreviewArrange);
        if (isWithDrumKit) {
            SetTemporaryDrumKit(static_cast<EGroup>(mTemporaryArrange.GetKitGroup()), mTemporaryArrange.GetKitNumber(),
                                false, false, false);
        }
    }
    // The flag is cleared again after listeners and the kit load have run, so their work leaves
    // the copy unmodified.
    mTemporaryArrange.SetModified(false);
    return true;
}

void CModel::CopyTemporaryArrange(const CArrange& source, bool isSetTempo, bool isAdjust)
{
    // During the copy, modifiers are disabled and kit loads are refused, so the tempo change
    // cannot mark edits or pull in a kit.
    U::CFlagScope modifier(mIsDisableModifier);
    U::CFlagScope kit(mIsDisableSetDrumKit);
    // A first-measure tempo of 0 or less leaves the tempo value as it was.
    if (isSetTempo && source.GetFirstMeasureTempo() > 0) {
        U::ModifyIntegerValue(NamedValue(A::eTempo), source.GetFirstMeasureTempo(), nullptr, true, true);
    }
    mTemporaryArrange = source;
    if (isAdjust) {
        mTemporaryArrange.AdjustMapToConsistent();
    }
}

void CModel::SetTemporaryDrumKit(EGroup group, long index, bool isAsk, bool isOkCancel, bool isFire)
{
    // No question is asked while an arrangement is loading its kit; the arrangement's question
    // already covered kit edits.
    if (mIsDisableConfirm || mIsSettingArrangeKit) {
        isAsk = false;
    }
    if (mIsDisableSetDrumKit || mIsRevertingDrumKit || mIsSettingDrumKit) {
        return;
    }
    U::CFlagScope setting(mIsSettingDrumKit);
    // With no song, a song kit falls back to preset kit 0 instead of failing.
    if (!IsSongLoaded() && group == eGroupSong) {
        group = eGroupPreset;
        index = 0;
    }
    if (!AskDiscard(eKindDrumKit, IsNonZero(A::eIsEditDrumKit), isAsk, isOkCancel)) {
        return;
    }
    long clipped = index;
    const CDrumKit* source = GetClipDrumKit(group, clipped);
    // A missing or nameless kit, or a song kit without song tones, leaves everything unchanged.
    if (source == nullptr || source->GetName().empty() || (group == eGroupSong && source->GetSongTones() == nullptr)) {
        return;
    }
    SetNamedInteger(A::eIsEditDrumKit, 0);
    // Unlike pattern and arrangement, the kit records the bank and number shown before this load,
    // so RevertSelection returns to them.
    mLastDrumKitBank = ValueInteger(NamedValue(A::eCurrentBankDrumKit), -1);
    mLastDrumKitNumber = ValueInteger(NamedValue(A::eCurrentNumberDrumKit), -1);
    // An exact copy, every note's tone with it: a kit written back unedited leaves the card as
    // it was.
    mTemporaryDrumKit = *source;
    // The copy brought over the source's tone tables; these point the working kit back at the
    // model's own.
    mTemporaryDrumKit.SetPresetTones(&mPreset.GetTones());
    mTemporaryDrumKit.SetSongTones(&mSong.GetTones());
    SetNamedInteger(A::eCurrentBankDrumKit, group);
    SetNamedInteger(A::eCurrentNumberDrumKit, clipped);
    mTemporaryDrumKit.SetModified(false);
    AnnounceCurrentNote();
    if (isFire) {
        Fire(CModelEvent(CModelEvent::eTemporaryDrumKit), group, index);
    }
    RefreshViews();
}

bool CModel::ClearPattern(bool isAsk)
{
    // Here the question comes only when isAsk is set and confirmation is not disabled.
    if (isAsk && !mIsDisableConfirm && !IsDestroyConfirm(16, true)) {
        return false;
    }
    {
        CPatternModifier modifier(*this);
        // The modifier replaces the pattern with a blank one that keeps its name, and then marks
        // it edited when it ends.
        CPattern& pattern = modifier.Target();
        const std::string name = pattern.GetName();
        pattern = CPattern();
        pattern.SetName(name);
    }
    Fire(CModelEvent(CModelEvent::eClearPattern), -1, -1);
    // The length and time signature shown change with the clear too, not only the name.
    FireUpdateTemporaryPattern(eGroupNone, -1, true);
    UpdatePreviews(ePreviewPattern);
    return true;
}

bool CModel::ClearArrange(bool isAsk)
{
    if (mIsDisableConfirm) {
        isAsk = false;
    }
    // A clear that is already under way makes a nested clear return false.
    if (mIsClearingArrange) {
        return false;
    }
    U::CFlagScope clearing(mIsClearingArrange);
    if (isAsk && !IsDestroyConfirm(16, true)) {
        return false;
    }
    {
        CArrangeModifier modifier(*this);
        CArrange& arrange = modifier.Target();
        const std::string name = arrange.GetName();
        const unsigned char kitGroup = arrange.GetKitGroup();
        const unsigned char kitNumber = arrange.GetKitNumber();
        // The cleared arrangement keeps its name and kit and gets a single map at measure 0, which
        // is then made consistent.
        arrange = CArrange();
        arrange.SetName(name);
        arrange.SetKit(kitGroup, kitNumber);
        _SEQArngMap_ map;
        map.measure = 0;
        map.tempo = 1200;
        map.patternGroup = 0;
        map.patternNumber = 313; // "Metro", one measure of 4/4
        arrange.GetMaps().push_back(CArrange::CMap(map, 1));
        arrange.AdjustMapToConsistent();
    }
    Fire(CModelEvent(CModelEvent::eClearArrange), -1, -1);
    FireUpdateTemporaryArrange(false);
    UpdatePreviews(ePreviewArrange);
    return true;
}

void CModel::FireUpdateTemporaryPattern(EGroup group, long index, bool isFire)
{
    // The length and time signature values are written first and then read back for the shown
    // pair.
    SetNamedInteger(A::ePatternLength, mTemporaryPattern.GetMeasure());
    SetNamedInteger(A::ePatternTimeSig, mTemporaryPattern.GetTimeSignature());
    const auto shown = [](A::EValue which, long pattern) {
        const CZulValue* value = NamedValue(which);
        // Each pair holds the pattern's number, the value as stored and whether the value exists;
        // with no value, the pattern's number stands in both places.
        return SShownValue{pattern, value != nullptr ? value->GetInteger() : pattern, value != nullptr};
    };
    mShownLength = shown(A::ePatternLength, mTemporaryPattern.GetMeasure());
    mShownTimeSig = shown(A::ePatternTimeSig, mTemporaryPattern.GetTimeSignature());
    SetText(A::ePatternName, mTemporaryPattern.GetName());
    if (isFire) {
        Fire(CModelEvent(CModelEvent::eTemporaryPattern), group, index);
    }
    RefreshViews();
}

void CModel::FireUpdateTemporaryPattern()
{
    // Only the name and the event are refreshed here; length and time signature are left as they
    // are.
    U::ModifyStringValue(BufferAccessor().VsPatternName(), mTemporaryPattern.GetName(), kTextWidth, nullptr, false);
    Fire(CModelEvent(CModelEvent::eTemporaryPattern), -1, -1);
}

void CModel::FireUpdateTemporaryArrange(bool isWithDrumKit)
{
    U::ModifyStringValue(BufferAccessor().VsArrangeName(), mTemporaryArrange.GetName(), kTextWidth, nullptr, false);
    Fire(CModelEvent(CModelEvent::eTemporaryArrange), -1, -1);
    if (isWithDrumKit) {
        // The kit the arrangement names is loaded without a question or an event.
        SetTemporaryDrumKit(static_cast<EGroup>(mTemporaryArrange.GetKitGroup()), mTemporaryArrange.GetKitNumber(), false,
                            false, false);
    }
}

void CModel::InitializeTemporary(EGroup group, bool isWithDrumKit)
{
    // Kit selection stays disabled for the whole initialization, including any kit loaded with an
    // arrangement.
    StDisableSetTemporary kit(CDisableSetTemporary::sIsDisableSetTemporaryDrumKit);
    InitializeTemporarySub(group, true, true, true, isWithDrumKit);
}

void CModel::InitializeTemporarySub(EGroup group, bool isPattern, bool isArrange, bool isDrumKit, bool isWithDrumKit)
{
    // A nested call returns at once, so a load triggered by a value hook cannot start another
    // initialization.
    if (mIsInitializingTemporary) {
        return;
    }
    U::CFlagScope initializing(mIsInitializingTemporary);
    StDisableSetTemporary pattern(CDisableSetTemporary::sIsDisableSetTemporaryPattern);
    StDisableSetTemporary arrange(CDisableSetTemporary::sIsDisableSetTemporaryArrange);
    bool announcePattern = !isPattern;
    bool announceArrange = !isArrange;
    if (group == eGroupPreset || group == eGroupSong) {
        if (group == eGroupPreset) {
            // For presets, a part to load starts at edit 0, so AskDiscard finds nothing to drop; a
            // part skipped starts at 1.
            SetNamedInteger(A::eIsEditPattern, isPattern ? 0 : 1);
            SetNamedInteger(A::eIsEditArrange, isArrange ? 0 : 1);
        }
        // A part that fails to load is announced with its current contents and ends up marked as
        // edited.
        if (isPattern && !SetTemporaryPattern(group, 0, false, false)) {
            announcePattern = true;
            isPattern = false;
        }
        if (isArrange && !SetTemporaryArrange(group, 0, false, false, isWithDrumKit)) {
            announceArrange = true;
            isArrange = false;
        }
    } else {
        if (isPattern) {
            ClearPattern(false);
        }
        if (isArrange) {
            ClearArrange(false);
        }
    }
    if (announcePattern) {
        FireUpdateTemporaryPattern();
    }
    if (announceArrange) {
        FireUpdateTemporaryArrange(isWithDrumKit);
    }
    // At the end a loaded part has edit 0 and any other has 1; for example, a failed pattern load
    // leaves the pattern edit value at 1. isDrumKit sets only the kit's edit value.
    SetNamedInteger(A::eIsEditDrumKit, isDrumKit ? 0 : 1);
    SetNamedInteger(A::eIsEditPattern, isPattern ? 0 : 1);
    SetNamedInteger(A::eIsEditArrange, isArrange ? 0 : 1);
    RefreshViews();
    UpdatePreviews();
}

// --- Song operations -----------------------------------------------------------------------

const std::string& CModel::PrefixSongKitName()
{
    // This prefix names the song's kits in memory; the one below is used while writing to the
    // device.
    static const std::string sPrefix = "SongKit";
    return sPrefix;
}

const std::string& CModel::PrefixSongKitNameQX0()
{
    static const std::string sPrefix = "SONG KIT ";
    return sPrefix;
}

bool CModel::LoadPresetWave(const std::string& path)
{
    return mPreset.Load(path);
}

bool CModel::ReadSongInfos(const std::string& rootPath, std::string& currentSongPath, std::string* unreadable)
{
    // The list is emptied first, so a root with no songs leaves it empty and returns false.
    mSongInfos.clear();
    CQXReader::ReadSongInfos(rootPath, mSongInfos, currentSongPath, unreadable);
    return !mSongInfos.empty();
}

bool CModel::CheckSongAtRead(bool isAsk)
{
    if (mSongInfos.empty()) {
        QXE::ErrorDialog(27);
        return false;
    }
    // The question comes only for isAsk with edits present; any result but 0 cancels.
    if (isAsk && IsModified()
        && QXE::TextDialog(CZulTextOut::DialogTypeOkCancel, 13, CZulTextOut::DialogIconCaution) != 0) {
        return false;
    }
    return true;
}

bool CModel::ReadSong(long index, bool isDisableConfirm, bool isKeepTemporary, bool isCleanSongTones)
{
    // A bad index or an empty list fails before anything changes.
    if (!CheckSongAtRead(false) || index < 0 || index >= static_cast<long>(mSongInfos.size())) {
        return false;
    }
    // Taken by value: the list is not touched while reading, but the entry outlives nothing.
    const CSong::CInfo info = mSongInfos[static_cast<std::size_t>(index)];
    CDisableConfirmScope confirm(*this, isDisableConfirm);
    // To keep the working copies, the answer is set to 3 so that AskDiscard refuses to drop them;
    // otherwise -1 lets them go without a question.
    mConfirmAnswer = isDisableConfirm && isKeepTemporary ? 3 : -1;
    StDisableSetTemporary kit(CDisableSetTemporary::sIsDisableSetTemporaryDrumKit);
    bool result = true;
    {
        CSongModifier song(*this);
        CSong& target = song.Target();
        if (info.GetFolderPath().empty()) {
            QXE::ErrorDialog(22);
            result = false;
        } else {
            CZulWaitCursor busy;
            if (isCleanSongTones) {
                target.CleanSongTones(true);
            }
            std::string unreadable;
            errno = 0;
            // errno is cleared first and read right after a failed read, before other calls can
            // overwrite it.
            if (!target.Read(info, &unreadable)) {
                const int error = errno;
                // The song folder and its file, so that the user knows which song to mend; the
                // song read before stays as it was.
                std::string folder = info.GetFolderPath();
                while (!folder.empty() && folder.back() == '/') {
                    folder.pop_back();
                }
                // Trailing slashes are cut and only the last folder name is kept, so "a/SONG01/"
                // gives "SONG01".
                folder = folder.substr(folder.find_last_of('/') + 1);
                QXE::UnreadableDialog(folder + (unreadable.empty() ? "" : "/" + unreadable),
                                      GT::ReadFailedOnDamagedVolume(info.GetFolderPath() + unreadable, error));
                // This early return skips renaming, the event and the view update; the song
                // modifier still ends.
                return false;
            }
        }
    }
    // The song's kits get their in-memory names, numbered from 1.
    SetKiaName(false);
    Fire(CModelEvent(CModelEvent::eReadSong), index, -1);
    // With an empty folder path the read fails, yet the event still fires and views update; the
    // current song index stays unchanged.
    if (result) {
        mCurrentSongIndex = index;
        if (!isKeepTemporary) {
            InitializeTemporarySub(eGroupSong, true, true, true, true);
            if (CSelectSongPatternCombo::sSingletonObj != nullptr) {
                CSelectSongPatternCombo::sSingletonObj->UpdateNameTable();
            }
            if (CSelectSongArrangeCombo::sSingletonObj != nullptr) {
                CSelectSongArrangeCombo::sSingletonObj->UpdateNameTable();
            }
        }
    }
    UpdateAtChangeSong();
    UpdatePreviews();
    return result;
}

bool CModel::ReadSong(const std::string& folderPath, bool isDisableConfirm, bool isKeepTemporary, bool isCleanSongTones)
{
    for (std::size_t i = 0; i < mSongInfos.size(); ++i) {
        // This needs an exact path match; an unknown folder returns false and reads nothing.
        if (mSongInfos[i].GetFolderPath() == folderPath) {
            return ReadSong(static_cast<long>(i), isDisableConfirm, isKeepTemporary, isCleanSongTones);
        }
    }
    return false;
}

void CModel::ClearSong(bool isCleanSongTones, bool isInitializeTemporary)
{
    if (mIsClearingSong) {
        return;
    }
    U::CFlagScope clearing(mIsClearingSong);
    {
        CZulWaitCursor busy;
        if (isCleanSongTones) {
            mSong.CleanSongTones(true);
        }
        // The song becomes an empty one built on the preset library.
        mSong = CSong(mPreset);
    }
    if (isInitializeTemporary) {
        // With isInitializeTemporary, the working copies reload from presets without any question,
        // as if each had no edits.
        CDisableConfirmScope confirm(*this, true);
        InitializeTemporarySub(eGroupPreset, true, true, true, true);
        UpdateAtChangeSong();
    }
    UpdatePreviews();
}

void CModel::ForgetSong()
{
    // The working copies stay as they are; only what stood on the song is changed below.
    ClearSong(false, false);
    // What stood on the song can no longer sound or be written; the rest keeps its edits.
    CDisableConfirmScope confirm(*this, true);
    if (IsDependSong(mTemporaryArrange)) {
        // The arrangement reload takes its kit with it, so the kit is only reloaded separately
        // when the arrangement did not depend on the song.
        SetTemporaryArrange(eGroupPreset, 0, false, false, true);
    } else if (IsDependSong(mTemporaryDrumKit)) {
        SetTemporaryDrumKit(eGroupPreset, mTemporaryArrange.GetKitNumber(), false, false, true);
    }
    // What is kept from the song no longer stands for its slot: the card may come back holding
    // another song, whose slot of that number is something else. It counts as unwritten work, so
    // that the edit marker and the discard and quit questions guard it, and writing it anywhere is
    // the user's choice.
    const std::tuple<A::EValue, A::EValue, AQXEntity*> kept[] = {
        {A::eCurrentBankPattern, A::eIsEditPattern, &mTemporaryPattern},
        {A::eCurrentBankArrange, A::eIsEditArrange, &mTemporaryArrange},
        {A::eCurrentBankDrumKit, A::eIsEditDrumKit, &mTemporaryDrumKit}};
    for (const auto& [bank, isEdit, copy] : kept) {
        if (ValueInteger(NamedValue(bank), -1) == eGroupSong) {
            SetNamedInteger(isEdit, 1);
            copy->SetModified(true);
        }
    }
    UpdateAtChangeSong();
    UpdatePreviews();
}

void CModel::UpdateAtChangeSong()
{
    // The song name, the current note and the views are refreshed after any change of song.
    U::ModifyStringValue(BufferAccessor().VsSongName(), mSong.GetName(), kTextWidth, nullptr, false);
    AnnounceCurrentNote();
    RefreshViews();
}

void CModel::AnnounceCurrentNote() const
{
    // The pads take their notes from the preview's copy of the kit when they hear of the note,
    // so the copy is brought up to date first.
    UpdatePreviews(ePreviewDrumKit);
    U::ModifySameIndexValue(NamedValue(A::eDrumKitNoteNumber), nullptr);
}

void CModel::SetKiaName(bool isForFile)
{
    // Kits are numbered in list order from 1: the third becomes "SongKit3" in memory or "SONG KIT
    // 3" on file.
    const std::string& prefix = isForFile ? PrefixSongKitNameQX0() : PrefixSongKitName();
    long number = 1;
    for (CDrumKit& kit : mSong.GetDrumKits()) {
        // Whole: the kit name field is 12 bytes wide, so "SONG KIT 1" keeps its number on the card.
        kit.SetName(GT::FormatString("%s%ld", prefix.c_str(), number++));
    }
}

bool CModel::CheckSongAtWrite(bool isAsk)
{
    if (!IsSongLoaded()) {
        QXE::ErrorDialog(26);
        return false;
    }
    // A protected song asks first; any answer but 0 stops the write.
    if (isAsk && mSong.GetInfo().IsProtected()
        && QXE::TextDialog(CZulTextOut::DialogTypeOkCancel, 14, CZulTextOut::DialogIconCaution) != 0) {
        return false;
    }
    return true;
}

namespace {

bool CheckName(const std::string& name)
{
    // A name that is only spaces counts as empty.
    if (GT::TrimString(name).empty()) {
        QXE::ErrorDialog(31);
        return false;
    }
    return true;
}

} // namespace

bool CModel::CheckSongAtWritePattern(bool isAsk)
{
    // The name is checked before the song, so a nameless copy shows only the name error.
    return CheckName(mTemporaryPattern.GetName()) && CheckSongAtWrite(isAsk);
}

bool CModel::CheckSongAtWriteArrange(bool isAsk)
{
    return CheckName(mTemporaryArrange.GetName()) && CheckSongAtWrite(isAsk);
}

bool CModel::CheckSongAtWriteDrumKit(bool isAsk)
{
    return CheckName(mTemporaryDrumKit.GetName()) && CheckSongAtWrite(isAsk);
}

bool CModel::CheckSongAtToneLoad()
{
    if (!IsSongLoaded()) {
        QXE::ErrorDialog(26);
        return false;
    }
    return true;
}

void CModel::WritePattern(long slot)
{
    if (slot < 0 || slot >= static_cast<long>(mSong.GetPatterns().size())) {
        return;
    }
    const long own = static_cast<long>(mTemporaryPattern.GetNotes().size());
    // The pattern's own notes, plus 1 when it has any, plus the song's count for the slot: 10 own
    // notes and 500 others give 511.
    const long total = own + (own > 0 ? 1 : 0) + mSong.GetPatterns().GetTotalNoteCount(slot);
    if (total > CPatterns::kNoteAreaCount) {
        QXE::ErrorDialog(34);
        return;
    }
    if (mTemporaryPattern.GetName().empty()) {
        QXE::ErrorDialog(31);
        return;
    }
    if (!CheckSongAtWrite(false)) {
        return;
    }
    {
        CZulWaitCursor busy;
        const CWriteStart write(mSong.GetInfo().GetFolderPath());
        // CWriteStart is built from the song's folder before the write; on failure its Failure
        // turns errno into the dialog code.
        if (!mSong.WritePattern(static_cast<int>(slot), mTemporaryPattern)) {
            QXE::ErrorDialog(write.Failure(errno, 23));
            return;
        }
    }
    mLastWritePatternIndex = slot;
    // The edit value is cleared before the reload, so reloading from the slot asks nothing even
    // though isAsk is true.
    SetNamedInteger(A::eIsEditPattern, 0);
    // The slot shown may be the one written, whose number value does not change.
    if (CSelectSongPatternCombo::sSingletonObj != nullptr) {
        CSelectSongPatternCombo::sSingletonObj->UpdateNameTable();
    }
    SetTemporaryPattern(eGroupSong, slot, true, false);
    // Maps in the working arrangement are made consistent with the pattern just written.
    mTemporaryArrange.AdjustMapToConsistent();
    {
        StDisableSetTemporary kit(CDisableSetTemporary::sIsDisableSetTemporaryDrumKit);
        Fire(CModelEvent(CModelEvent::eWritePattern), slot, -1);
    }
    UpdatePreviews();
}

void CModel::WriteArrange(long slot)
{
    if (slot < 0 || slot >= static_cast<long>(mSong.GetArranges().size())) {
        return;
    }
    if (mTemporaryArrange.GetName().empty()) {
        QXE::ErrorDialog(31);
        return;
    }
    if (!CheckSongAtWrite(false)) {
        return;
    }
    {
        CZulWaitCursor busy;
        const CWriteStart write(mSong.GetInfo().GetFolderPath());
        if (!mSong.WriteArrange(static_cast<int>(slot), mTemporaryArrange)) {
            QXE::ErrorDialog(write.Failure(errno, 23));
            return;
        }
    }
    mLastWriteArrangeIndex = slot;
    SetNamedInteger(A::eIsEditArrange, 0);
    if (CSelectSongArrangeCombo::sSingletonObj != nullptr) {
        CSelectSongArrangeCombo::sSingletonObj->UpdateNameTable();
    }
    // The arrangement is reloaded from the slot it was written to, together with its kit.
    SetTemporaryArrange(eGroupSong, slot, true, false, true);
}

void CModel::WriteDrumKit(long slot)
{
    if (slot < 0 || slot >= static_cast<long>(mSong.GetDrumKits().size())) {
        return;
    }
    if (mTemporaryDrumKit.GetName().empty()) {
        QXE::ErrorDialog(31);
        return;
    }
    if (!CheckSongAtWrite(false)) {
        return;
    }
    bool written = false;
    bool kitWritten = false;
    CSong::SRefusedTone refused;
    std::vector<std::string> waiting;
    int error = 0;
    const CWriteStart write(mSong.GetInfo().GetFolderPath());
    // The kits carry their file names only during the write and get their in-memory names back
    // right after.
    SetKiaName(true);
    {
        CZulWaitCursor busy;
        written = mSong.WriteDrumKit(static_cast<int>(slot), mTemporaryDrumKit, &kitWritten, &refused, &waiting);
        // errno is taken inside the scope, before SetKiaName or the dialogs can change it.
        error = errno;
    }
    SetKiaName(false);
    // Refused over one tone file, named: the kit file stays as it was.
    if (!written && refused.mWhy == CSong::SRefusedTone::EWhy::eTaken) {
        // The kit would play another copy's tone.
        QXE::ErrorDialog(QXE::CodeToText(40) + "\n" + refused.mFile);
    } else if (!written && refused.mWhy == CSong::SRefusedTone::EWhy::eNotHeld) {
        // Its file is gone, and a file made anew would not be the tone the kit was made with.
        QXE::ErrorDialog(QXE::CodeToText(42) + "\n" + refused.mFile);
    } else if (!written) {
        // Any other failure is reported from errno through the write start.
        QXE::ErrorDialog(write.Failure(error, 23));
    }
    // Only the tidying of unused tone files failed: the kit itself is on the device.
    if (written || kitWritten) {
        mLastWriteDrumKitIndex = slot;
        SetNamedInteger(A::eIsEditDrumKit, 0);
        // The kit is reloaded from the slot it was written to, so the working copy matches the
        // device.
        SetTemporaryDrumKit(eGroupSong, slot, true, false, true);
    }
    // The kit is on the card, but a tone a kit there plays is not at its name and will not be
    // until the card has room: without a word the musician would only hear the hole on the device.
    if (!waiting.empty()) {
        QXE::TextDialog(CZulTextOut::DialogTypeOk, QXE::CodeToText(44, waiting), CZulTextOut::DialogIconCaution);
    }
}

void CModel::ImportPattern(const std::string& path)
{
    CZulWaitCursor busy;
    // The pattern and its edit state are saved so that a failed import can be undone.
    const CPattern kept = mTemporaryPattern;
    const bool wasEdited = IsNonZero(A::eIsEditPattern);
    bool imported = false;
    std::ifstream stream;
    if (UFileImage::OpenChosen(stream, path)) {
        const GT::CPathSplitter parts(path, '/');
        // The clip name is set from the file's base name before the import.
        mTemporaryPattern.SetClipName(parts.GetBaseName());
        imported = CQXImporter::ImportSmf(stream, mTemporaryPattern);
    }
    // On success the modifier's end marks the pattern edited and refreshes its preview.
    if (imported) {
        CPatternModifier modifier(*this);
        modifier.Target().SetModified(true);
        FireUpdateTemporaryPattern(eGroupTemporary, -1, true);
    } else {
        QXE::ErrorDialog(19);
        // On failure the saved pattern comes back, and a modifier is opened again only when the
        // pattern held edits before.
        mTemporaryPattern = kept;
        FireUpdateTemporaryPattern(eGroupTemporary, -1, true);
        if (wasEdited) {
            CPatternModifier modifier(*this);
            modifier.Target();
        }
    }
    UpdatePreviews(ePreviewPattern);
}

void CModel::ToneLoad(const std::string& path)
{
    CZulWaitCursor busy;
    // The note number is read before the modifier opens, and the import goes to that note.
    const long noteNumber = CurrentNoteNumber();
    const bool wasEdited = IsNonZero(A::eIsEditDrumKit);
    bool loaded = false;
    int error = 0;
    const CWriteStart write(mSong.GetInfo().GetFolderPath());
    {
        CDrumKitModifier modifier(*this);
        loaded = CQXImporter::ImportWave(path, noteNumber, modifier.Target(), mSong);
        error = errno;
    }
    if (!loaded) {
        QXE::ErrorDialog(write.Failure(error, 20));
        // The kit edit value goes back to what it was before the failed import.
        SetEditDrumKitMofdified(wasEdited, false);
    } else if (const CDrumKit::CNote* note = mTemporaryDrumKit.GetKitNote(noteNumber)) {
        // The next hit builds its voice from the new samples.
        CSynthesizeGenerator& synth = EditorSynthesizer();
        CSynthesizeGenerator::CModifier lock(synth);
        synth.RemoveVoice(lock.mLocker, note->mVoiceId);
    }
    // The event and the note announcement follow both success and failure.
    Fire(CModelEvent(CModelEvent::eTemporaryDrumKit), -1, -1);
    AnnounceCurrentNote();
    RefreshViews();
}

void CModel::ToneCopy(const CDrumKit* source)
{
    // A null source does nothing: no wait cursor, no modifier.
    if (source == nullptr) {
        return;
    }
    CZulWaitCursor busy;
    {
        CDrumKitModifier modifier(*this);
        // The copy targets the current note; a refusal shows an error but the modifier still ends.
        if (!modifier.Target().ToneCopy(*source, CurrentNoteNumber())) {
            QXE::ErrorDialog(21);
        }
    }
    AnnounceCurrentNote();
    RefreshViews();
}

void CModel::ToneToNoAssign()
{
    {
        CDrumKitModifier modifier(*this);
        // The current note's tone is unassigned; a refusal shows an error but the modifier still
        // ends.
        if (!modifier.Target().ToneToNoAssign(CurrentNoteNumber())) {
            QXE::ErrorDialog(18);
        }
    }
    AnnounceCurrentNote();
    RefreshViews();
}

long CModel::GetCurrentTonePan(long noteNumber) const
{
    // While the copies initialize, or when the note is not in the kit, -1 is returned.
    if (mIsInitializingTemporary) {
        return -1;
    }
    const CDrumKit::CNote* note = mTemporaryDrumKit.GetKitNote(noteNumber);
    return note != nullptr ? note->mPan : -1;
}

bool CModel::ChangeCurrentTonePan(long pan, bool isModify)
{
    // The pan is not changed during initialization or when the script has no note-number value.
    if (mIsInitializingTemporary || NamedValue(A::eDrumKitNoteNumber) == nullptr) {
        return false;
    }
    const long noteNumber = CurrentNoteNumber();
    long previous = -1;
    if (isModify) {
        // Through a modifier the change counts as an edit; the direct path only refreshes the kit
        // preview and leaves the edit values untouched.
        CDrumKitModifier modifier(*this);
        modifier.Target().ChangePan(pan, noteNumber, previous);
    } else {
        mTemporaryDrumKit.ChangePan(pan, noteNumber, previous);
        UpdatePreviews(ePreviewDrumKit);
    }
    // True only when the pan changed: setting 64 over 64 gives false.
    return pan != previous;
}

CModel& Model()
{
    // A function-local single instance, built on first call; its constructor points sLiveModel at
    // it.
    static CModel sModel;
    return sModel;
}
