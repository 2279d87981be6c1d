/*
 * A round button standing for one note of the previewed drum kit: UpdateCache copies the kit's
 * note for the pad's value and holds the kit alongside it, and a press sounds that note on the
 * preview output's synthesizer when a note was found.
 */
#include "General/Com/Controls/DrumPadControl.h"

#include "GE/Zul/FrameWork/ZulValue.h"
#include "General/Com/Preview.h"
#include "General/Com/Tone.h"

const std::string& CDrumPadControl::Type()
{
    static const std::string sType = "drumPad";
    return sType;
}

bool CDrumPadControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    return CCircleButton::ConvertFromElementDefs(elements);
}

void CDrumPadControl::UpdateCache()
{
    CCircleButton::UpdateCache();
    mHasNote = false;
    mNote = CDrumKit::CNote();
    mKit = Preview()->GetDrumKit();
    if (mKit == nullptr) {
        return;
    }
    const CZulValue* value = Value(0);
    const long n = value != nullptr ? value->GetInteger() : 0;
    if (const CDrumKit::CNote* note = mKit->GetKitNote(GetPressInteger(n))) {
        mNote = *note;
        mHasNote = true;
    } else {
        // With no note for that number the kit is released too, leaving an empty note and mHasNote
        // false, so presses stay silent.
        mKit.reset();
    }
}

void CDrumPadControl::HandlePress(CZulMouseInfo* info)
{
    CCircleButton::HandlePress(info);
    // A copied note without an owner is not sounded.
    if (mHasNote && mNote.mOwner != nullptr) {
        AddVoice();
    }
}

bool CDrumPadControl::AddVoice()
{
    const CTone* tone = mNote.GetTone();
    CPreview::IOutput* output = Preview()->GetOutput();
    if (tone == nullptr || tone->mWaveId.empty() || output == nullptr) {
        return false;
    }
    return CDrumKit::AddNoteVoice(output->GetSynthesizer(), mNote, 1);
}
