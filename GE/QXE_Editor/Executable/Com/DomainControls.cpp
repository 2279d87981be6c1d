/*
 * Implements the editor's own script controls: display and edit controls that turn script values
 * into synthesizer, previewer and model changes, and the modal lists for reading a song, writing a
 * pattern, arrange or drum kit, and copying tones. The controls read their bound value through
 * Value(-1), and an mUpdating flag scope keeps each UpdateCache from re-entering itself. Each
 * modal list keeps its choice in static fields that outlive the panel. Open shows the last choice,
 * SetCurrentRow turns the row into a position in the model's own list, and a double-click closes
 * the panel before the matching Domain or Model command runs.
 */
#include "GE/QXE_Editor/Executable/Com/DomainControls.h"

#include "GE/QXE_Editor/Executable/Com/BufferAccessor.h"
#include "GE/QXE_Editor/Executable/Com/Domain.h"
#include "GE/QXE_Editor/Executable/Com/Model.h"
#include "General/Com/Controls/Utilities.h"
#include "General/Com/Previewer.h"
#include "General/Com/SynthesizeGenerator.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "GE/Zul/FrameWork/ZulValueRef.h"
#include "Library/GT/Com/FormatString.h"

#include <algorithm>
#include <cmath>

// -1 means nothing chosen. Open shows sSelectedIndex + 1, so -1 opens on row 0, and row 0 maps
// back to -1 in SetCurrentRow.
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
    // Row 0 of a list arrives here as -1 after the callers subtract one, and this check turns it
    // into -1.
    if (row < 0 || row >= static_cast<long>(rows.size())) {
        return -1;
    }
    const TEntity* entity = rows[static_cast<std::size_t>(row)];
    for (std::size_t i = 0; i < list.size(); ++i) {
        // This compares addresses, not contents, so two equal patterns at different positions are
        // told apart. An entity from another collection, such as the preset, is never found.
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

// Returns null rather than an empty song when none is loaded.
const CQXCollection* LoadedSong()
{
    return Model().IsSongLoaded() ? &Model().GetSong() : nullptr;
}

// Closes the modal panel whose open condition tests the value.
void ClosePanel(A::EValue panel)
{
    // Takes the buffered value, or the one found by the panel's name when the buffer holds none,
    // and sets it to 0. UpdateViewAndClearModify then applies the change to the view.
    U::ModifyIntegerValue(U::FindZulValueIfNull(BufferAccessor().Get(panel), A::Name(panel)), 0, nullptr, false, false);
    U::UpdateViewAndClearModify(nullptr);
}

} // namespace

// --- Display and edit controls ---------------------------------------------------------------

namespace {

// Set while the current-tone listener shows a note's pan: the pan control then only displays.
bool sIsScopeCurrentToneListener = false;

} // namespace

// Rounds pan * 100 / 127 to the nearest integer, rounding up when the remainder is at least 64.
// For example, pan 64 gives q 50 and r 50, so 50; pan 1 gives q 0 and r 100, so 1; pan 127 gives
// 100.
long PanToValue(long pan)
{
    const long q = pan * 100 / 127;
    const long r = pan * 100 - 127 * q;
    return q + r / 64;
}

// Rounds value * 127 / 100 to the nearest integer, rounding up when the remainder is at least 50.
// For example, 50 gives q 63 and r 50, so 64, which means pan 64 survives the round trip; 1 gives
// q 1 and r 27, so 1.
long ValueToPan(long value)
{
    const long q = value * 127 / 100;
    const long r = value * 127 - 100 * q;
    return q + r / 50;
}

double ToLogLevel(double x)
{
    return (std::pow(10.0, x) - 1.0) / 9.0;
}

const std::string& CPlayControl::Type()
{
    static const std::string sType = "playControl";
    return sType;
}

bool CPlayControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    // The tempo value joins the control's references alongside its own volume value, so
    // UpdateCache sees both.
    mTempoValue = U::FindZulValue(A::Name(A::eTempo));
    AppendValueRef(*this, mTempoValue);
    return true;
}

void CPlayControl::UpdateCache()
{
    if (mUpdating) {
        return;
    }
    const U::CFlagScope updating(mUpdating);
    // While the model clears its song, neither volume nor tempo is applied.
    if (Model().IsClearingSong()) {
        return;
    }
    if (const CZulValue* volume = Value(-1)) {
        // A volume beyond its range must not drive the synthesizer past full level.
        const double level = std::clamp(ToLogLevel(static_cast<double>(volume->GetInteger()) * 0.01), 0.0, 1.0);
        CSynthesizeGenerator& synth = EditorSynthesizer();
        CSynthesizeGenerator::CModifier lock(synth);
        synth.SetVolumeLevel(lock.mLocker, level);
    }
    if (mTempoValue == nullptr) {
        return;
    }
    const long tempo = mTempoValue->GetInteger();
    // Only a real tempo change reaches the previewers, and a negative tempo is sent as 0. While
    // mLastTempo is still -1, the first tempo seen is applied without firing the ePlayControl
    // event.
    if (tempo != mLastTempo) {
        PatternPreviewer()->ChangeTempoInPlay(static_cast<unsigned long>(std::max(tempo, 0L)));
        ArrangePreviewer()->ChangeTempoInPlay(static_cast<unsigned long>(std::max(tempo, 0L)));
        if (mLastTempo != -1) {
            Model().Fire(CModelEvent(CModelEvent::ePlayControl), tempo, -1);
        }
        mLastTempo = tempo;
    }
}

const std::string& CPanControl::Type()
{
    static const std::string sType = "panControl";
    return sType;
}

void CPanControl::UpdateCache()
{
    if (mUpdating) {
        return;
    }
    const U::CFlagScope updating(mUpdating);
    const CZulValue* value = Value(-1);
    if (value == nullptr) {
        return;
    }
    // Only the user's move is an edit. Showing a note's pan writes nothing (27 of the 128 pans
    // do not come back from the shown value), and neither does a refresh of an unchanged value.
    const long shown = value->GetInteger();
    // The first value ever seen only records mShown, so opening a panel is not taken for an edit.
    const bool moved = mHasShown && shown != mShown && !sIsScopeCurrentToneListener;
    mShown = shown;
    mHasShown = true;
    if (!moved) {
        return;
    }
    // The arrange preview is stopped only when the model reports that the pan changed while the
    // preview plays.
    if (Model().ChangeCurrentTonePan(ValueToPan(shown), true) && ArrangePreviewer()->IsPlaying()) {
        Domain().ArrangePreviewerStop();
    }
}

const std::string& CCurrentToneListener::Type()
{
    static const std::string sType = "currentToneListener";
    return sType;
}

void CCurrentToneListener::UpdateCache()
{
    if (mUpdating) {
        return;
    }
    const U::CFlagScope updating(mUpdating);
    CZulValue* panValue = BufferAccessor().VsDrumKitPan();
    const CZulValue* note = Value(-1);
    if (panValue == nullptr || note == nullptr) {
        return;
    }
    const long pan = Model().GetCurrentTonePan(note->GetInteger());
    // A negative pan means the note has no current tone; the pan control is then left as it is.
    if (pan < 0) {
        return;
    }
    // The flag stays set while the pan value is written and the view updated, so a pan-control
    // update run inside this scope only records the shown value and edits nothing.
    const U::CFlagScope showing(sIsScopeCurrentToneListener);
    U::ModifyIntegerValue(panValue, PanToValue(pan), nullptr, false, false);
    U::UpdateViewAndClearModify(nullptr);
}

const std::string& CModifiedListener::Type()
{
    static const std::string sType = "modifiedListener";
    return sType;
}

bool CModifiedListener::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    mPatternEdit = U::FindZulValue(A::Name(A::eIsEditPattern));
    mArrangeEdit = U::FindZulValue(A::Name(A::eIsEditArrange));
    mDrumKitEdit = U::FindZulValue(A::Name(A::eIsEditDrumKit));
    AppendValueRef(*this, mPatternEdit);
    AppendValueRef(*this, mArrangeEdit);
    AppendValueRef(*this, mDrumKitEdit);
    return true;
}

void CModifiedListener::UpdateCache()
{
    if (mUpdating) {
        return;
    }
    const U::CFlagScope updating(mUpdating);
    // A change to any of the three edit flags reaches Domain, which decides whether to show its
    // notice.
    Domain().NoticeIsEditValueUpdate();
}

const std::string& CNumberStatic::Type()
{
    static const std::string sType = "numberStatic";
    return sType;
}

bool CNumberStatic::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulStaticTextControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    if (!TakeEditValueRef(*this, elements, mEditValue)) {
        return false;
    }
    return true;
}

void CNumberStatic::UpdateCache()
{
    // A nonzero edit value replaces the number with "---" and skips the base text update.
    if (ValueInteger(mEditValue) != 0) {
        mText = "---";
        return;
    }
    CZulStaticTextControl::UpdateCache();
}

const std::string& CNameEdit::Type()
{
    static const std::string sType = "nameEdit";
    return sType;
}

void CNameEdit::SetValueText(const std::string& text)
{
    // Every "~" is removed from the text before it is stored.
    CZulPopEditControl::SetValueText(GT::ReplaceString(text, "~", ""));
}

namespace {

bool IsBelowMinimum(const CZulValue* value)
{
    if (value == nullptr || value->Spec() == nullptr) {
        return false;
    }
    // Taking the smaller bound makes the test hold even when the spec's lower and upper are given
    // in reverse order.
    const long minimum = std::min<long>(value->Spec()->mLower, value->Spec()->mUpper);
    return value->GetInteger() < minimum;
}

} // namespace

const std::string& CVelocityEdit::Type()
{
    static const std::string sType = "velocityEdit";
    return sType;
}

std::string CVelocityEdit::GetText() const
{
    // A value below the range means no velocity: the control shows "---" and opens no popup.
    if (IsBelowMinimum(Value(-1))) {
        static const std::string sNone = "---";
        return sNone;
    }
    return CDecimalEditControl::GetText();
}

void CVelocityEdit::DoPopup()
{
    if (!IsBelowMinimum(Value(-1))) {
        CDecimalEditControl::DoPopup();
    }
}

const std::string& CTempoKnob::Type()
{
    static const std::string sType = "tempoKnob";
    return sType;
}

long CTempoKnob::AngleToIndex(long angle) const
{
    // Snaps the knob to multiples of ten, for example 57 becomes 50.
    return CZulKnobControl::AngleToIndex(angle) / 10 * 10;
}

const std::string& CCurrentKitTone::Type()
{
    static const std::string sType = "currentKitTone";
    return sType;
}

std::string CCurrentKitTone::GetText() const
{
    return CComboControl::GetText();
}

const std::string& CSelectTimeSigCombo::Type()
{
    static const std::string sType = "timeSigCombo";
    return sType;
}

bool CSelectTimeSigCombo::Create(CZulPanel* parent)
{
    if (!CComboControl::Create(parent)) {
        return false;
    }
    const CZulValue* value = Value(-1);
    if (value == nullptr || value->Spec() == nullptr) {
        return false;
    }
    const CZulValueSpec& spec = *value->Spec();
    std::vector<std::string> rows;
    // Builds one row per index of the spec, each showing the time signature of the integer that
    // index converts to.
    for (long i = 0; i < spec.GetIndexRange(); ++i) {
        rows.push_back(CPattern::TimeSignatureToString(spec.ConvertIndexToInteger(i)));
    }
    SetNameRows(std::move(rows));
    return true;
}

const std::string& CSilkText::Type()
{
    static const std::string sType = "silkText";
    return sType;
}

bool CSilkText::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    static const char* const kTags[] = {"text", "textWriterRef"};
    const std::vector<std::string> contents = TakeTaggedContents(elements, kTags);
    // The text may be empty, but the text writer name is required and must be found in the
    // resource manager.
    mText = contents[0];
    if (contents[1].empty()) {
        return false;
    }
    CZulResourceManager* resources = GetResourceManager();
    mTextWriter = resources != nullptr ? resources->FindTextWriter(contents[1]) : nullptr;
    if (mTextWriter == nullptr) {
        WriteInvalidAttribute(kTags[1], *this, contents[1]);
        return false;
    }
    return true;
}

void CSilkText::Draw(UL::ADrawInfo* drawInfo)
{
    if (mTextWriter != nullptr) {
        mTextWriter->Write(drawInfo, GetRect(), mText);
    }
}

const std::string& CNoteDrumPad::Type()
{
    static const std::string sType = "noteDrumPad";
    return sType;
}

void CNoteDrumPad::Draw(UL::ADrawInfo* drawInfo)
{
    // A pad with no note, no tone, or a tone without a wave is drawn with its state id raised by
    // 2, and the id is restored afterwards.
    const CTone* tone = HasNote() ? GetNote().GetTone() : nullptr;
    if (tone != nullptr && !tone->mWaveId.empty()) {
        CDrumPadControl::Draw(drawInfo);
        return;
    }
    const long state = GetStateId();
    SetStateId(state + 2);
    CDrumPadControl::Draw(drawInfo);
    SetStateId(state);
}

void CNoteDrumPad::HandleRelease(CZulMouseInfo* info)
{
    CDrumPadControl::HandleRelease(info);
    // Playing a pad by hand stops a running arrange preview.
    if (ArrangePreviewer()->IsPlaying()) {
        Domain().ArrangePreviewerStop();
    }
}

// --- Read song -----------------------------------------------------------------------------

bool CReadSongModalList::Open()
{
    // Reopens on the last choice, then clears it, so only a row chosen during this opening counts
    // as selected.
    SetInitialRow(sSelectedIndex + 1);
    sSelectedIndex = -1;
    return ASongNameListControl::Open();
}

void CReadSongModalList::SetCurrentRow(long row)
{
    // Row 0 is not an entity, so row - 1 is the entity's position among the rows before it is
    // mapped to the song list.
    sSelectedIndex = FindSongInfoIndex(GetRowEntities(), row - 1);
}

void CReadSongModalList::HandleDblClk()
{
    // The panel is closed before the song is read.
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
    // This list keeps the raw row index and, besides it, the group and the position within that
    // group. A row outside the entities leaves group and kit at the -1 set by Open.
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
    // A kit's address lies in at most one of the two lists, so only one of the loops records it.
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
    // When no group was chosen the cast passes -1; the result is null whenever no collection comes
    // back.
    const CQXCollection* collection = Model().GetCollection(static_cast<CModel::EGroup>(sSelectedGroup), false);
    return collection != nullptr ? collection->GetDrumKit(sSelectedKit) : nullptr;
}
