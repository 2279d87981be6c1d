/*
 * Implements drum-kit notes and kits. Each note finds its tone through its owning kit's preset or
 * song tone table, chosen by the note's tone group, so every copy of a kit must point its notes
 * back at itself (AdoptNotes) before GetTone is used. Kit edits find notes by number. ToneCopy
 * checks the kit's total wave frames against kMaxToneFrames and rolls the kit back when over.
 * CleanSongTones treats the first kit's song tone table as the one to clean, and frees the slots
 * and waves that no kit's song notes refer to.
 */
#include "General/Com/DrumKit.h"

#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/WaveCacheChange.h"

#include <algorithm>
#include <set>

bool CDrumKit::CNote::operator==(const CNote& other) const
{
    // mOwner is left out, so a copy whose notes still point at another kit compares equal.
    return mNoteNumber == other.mNoteNumber && mMuteGroup == other.mMuteGroup && mToneGroup == other.mToneGroup
        && mToneNumber == other.mToneNumber && mVoiceId == other.mVoiceId && mLevel == other.mLevel
        && mPan == other.mPan && mSampleScale == other.mSampleScale;
}

const CTone* CDrumKit::CNote::GetTone() const
{
    // A note with no tone number or no owner yields null; a tone group other than 0 or 1, such as
    // kNoTone, also yields null below.
    if (mToneNumber == kNoTone || mOwner == nullptr) {
        return nullptr;
    }
    const CTones* tones = nullptr;
    if (mToneGroup == 0) {
        tones = mOwner->mPresetTones;
    } else if (mToneGroup == 1) {
        tones = mOwner->mSongTones;
    }
    return tones == nullptr ? nullptr : tones->GetTone(mToneNumber);
}

const CTone* CDrumKit::CNote::GetSongTone() const
{
    // Unlike GetTone, this yields a tone only for group 1, so a note assigned a preset tone gives
    // null.
    if (mToneNumber == kNoTone || mToneGroup != 1 || mOwner == nullptr || mOwner->mSongTones == nullptr) {
        return nullptr;
    }
    return mOwner->mSongTones->GetTone(mToneNumber);
}

CDrumKit::CDrumKit(const CTones& presetTones, CTones* songTones)
    : mPresetTones(&presetTones), mSongTones(songTones)
{
}

CDrumKit::CDrumKit(const CDrumKit& other)
    : AQXEntity(other), mPresetTones(other.mPresetTones), mSongTones(other.mSongTones), mNotes(other.mNotes)
{
    // The copied notes still point at other; without this their GetTone would read the other kit's
    // tone tables and would dangle once it is destroyed.
    AdoptNotes();
}

CDrumKit& CDrumKit::operator=(const CDrumKit& other)
{
    if (this != &other) {
        AQXEntity::operator=(other);
        mPresetTones = other.mPresetTones;
        mSongTones = other.mSongTones;
        mNotes = other.mNotes;
        // As in the copy constructor, the copied notes are pointed at this kit.
        AdoptNotes();
    }
    return *this;
}

bool CDrumKit::operator==(const CDrumKit& other) const
{
    // Tone tables count as equal only when they are the same objects; notes compare by content.
    return AQXEntity::operator==(other) && mPresetTones == other.mPresetTones && mSongTones == other.mSongTones
        && mNotes == other.mNotes;
}

void CDrumKit::AdoptNotes()
{
    for (CNote& note : mNotes) {
        note.mOwner = this;
    }
}

const CDrumKit::CNote* CDrumKit::GetKitNote(long noteNumber) const
{
    // Fast path: a kit laid out in note order keeps note n at index n - 24, e.g. note 36 at index
    // 12. The stored number is checked, so a kit with gaps or in another order falls back to the
    // scan below.
    const long index = NoteNumberToIndex(noteNumber);
    if (index >= 0 && index < static_cast<long>(mNotes.size())
        && mNotes[static_cast<std::size_t>(index)].mNoteNumber == noteNumber) {
        return &mNotes[static_cast<std::size_t>(index)];
    }
    for (const CNote& note : mNotes) {
        if (note.mNoteNumber == noteNumber) {
            return &note;
        }
    }
    return nullptr;
}

CDrumKit::CNote* CDrumKit::GetKitNote(long noteNumber)
{
    // Reuses the const lookup; casting const away is valid because this overload runs only on a
    // non-const kit.
    return const_cast<CNote*>(static_cast<const CDrumKit&>(*this).GetKitNote(noteNumber));
}

CDrumKit::CNote* CDrumKit::FirstNote(long noteNumber)
{
    // Unlike GetKitNote, this always scans from the front and returns the first note with the
    // number.
    for (CNote& note : mNotes) {
        if (note.mNoteNumber == noteNumber) {
            return &note;
        }
    }
    return nullptr;
}

bool CDrumKit::SharesTone(const CNote& note) const
{
    // A note with no tone returns true without looking at the other notes.
    if (note.mToneNumber == kNoTone) {
        return true;
    }
    return std::any_of(mNotes.begin(), mNotes.end(), [&note](const CNote& other) {
        // Other notes are told apart by address, so an equal note passed in from another kit is
        // not excluded; tones match only when both group and number agree.
        return &other != &note && other.mToneGroup == note.mToneGroup && other.mToneNumber == note.mToneNumber;
    });
}

bool CDrumKit::ToneToNoAssign(long noteNumber)
{
    CNote* note = FirstNote(noteNumber);
    if (note == nullptr) {
        return false;
    }
    // Both fields become kNoTone, which GetTone and the frame count treat as no tone.
    note->mToneGroup = kNoTone;
    note->mToneNumber = kNoTone;
    return true;
}

bool CDrumKit::ChangePan(long pan, long noteNumber, long& oldPan)
{
    CNote* note = FirstNote(noteNumber);
    if (note == nullptr) {
        return false;
    }
    oldPan = note->mPan;
    // Out-of-range pans are clamped, e.g. 200 becomes 127 and -5 becomes 0; oldPan is written only
    // when the note exists.
    note->mPan = static_cast<unsigned char>(std::clamp(pan, 0L, 127L));
    return true;
}

long CDrumKit::GetTonesFrameCount(long exceptNoteNumber) const
{
    static const std::string kPresetWavePrefix("presetWave.");
    // Waves are deduplicated by object, so several notes on one wave count its frames once.
    std::set<const CBufferedWaveSample<double>*> counted;
    long total = 0;
    for (const CNote& note : mNotes) {
        // Passing -1 skips only notes that still hold the default number.
        if (note.mNoteNumber == exceptNoteNumber || note.mToneNumber == kNoTone) {
            continue;
        }
        const CTone* tone = note.GetTone();
        if (tone == nullptr) {
            continue;
        }
        // The metronome clicks of the preset library are not counted.
        if (tone->mWaveId.size() > kPresetWavePrefix.size()
            && tone->mWaveId.compare(kPresetWavePrefix.size(), 6, "metro_") == 0) {
            continue;
        }
        // A tone whose wave id finds no buffered wave adds nothing.
        const CBufferedWaveSample<double>* wave = BufferedWaveSamples().FindObject(tone->mWaveId);
        if (wave == nullptr || !counted.insert(wave).second) {
            continue;
        }
        total += wave->GetSize();
    }
    return total;
}

bool CDrumKit::ToneCopy(const CDrumKit& source, long noteNumber)
{
    // The snapshot is taken before any change, so the whole kit can be restored when the copied
    // tone pushes it past the frame limit.
    const CDrumKit saved(*this);
    CNote* target = FirstNote(noteNumber);
    const CNote* from = source.GetKitNote(noteNumber);
    if (target == nullptr || from == nullptr || mSongTones == nullptr) {
        return false;
    }
    // Everything but the note number and owner is copied, so the target keeps its slot and stays
    // in this kit.
    target->mMuteGroup = from->mMuteGroup;
    target->mToneGroup = from->mToneGroup;
    target->mToneNumber = from->mToneNumber;
    target->mVoiceId = from->mVoiceId;
    target->mLevel = from->mLevel;
    target->mPan = from->mPan;
    target->mSampleScale = from->mSampleScale;
    // The limit 0x90000 is 589824 frames; e.g. if the new wave brings the kit to 600000 frames,
    // the snapshot is assigned back and false is returned.
    if (GetTonesFrameCount(-1) <= kMaxToneFrames) {
        return true;
    }
    *this = saved;
    return false;
}

const std::string& CDrumKits::FileName()
{
    static const std::string name("DRUMKIT.QX0");
    return name;
}

const CDrumKit::CNote* CDrumKits::GetKitNote(long kitIndex, long noteNumber) const
{
    // An out-of-range kit index yields null, like a missing note.
    if (kitIndex < 0 || kitIndex >= static_cast<long>(size())) {
        return nullptr;
    }
    return (*this)[static_cast<std::size_t>(kitIndex)].GetKitNote(noteNumber);
}

void CDrumKits::CleanSongTones()
{
    // With no kits or no song table, nothing changes.
    if (empty() || front().GetSongTones() == nullptr) {
        return;
    }
    CTones& tones = *front().GetSongTones();
    std::vector<bool> used(tones.size(), false);
    for (const CDrumKit& kit : *this) {
        for (const CDrumKit::CNote& note : kit.GetNotes()) {
            // Only song-group notes that have a tone and an owner mark a slot; preset tones never
            // keep a song slot in use.
            if (note.mToneGroup != 1 || note.mToneNumber == CDrumKit::kNoTone || note.mOwner == nullptr) {
                continue;
            }
            const CTones* ownerTones = note.mOwner->GetSongTones();
            // The index is bounded by both the note owner's table and the cleaned table, since a
            // kit may point at a different song table.
            if (ownerTones != nullptr && note.mToneNumber < ownerTones->size() && note.mToneNumber < used.size()) {
                used[note.mToneNumber] = true;
            }
        }
    }
    std::vector<std::string> waveIds;
    for (std::size_t slot = 0; slot < tones.size(); ++slot) {
        // Unused slots with an empty wave id have no wave to drop, but they are still reset below.
        if (!used[slot] && !tones[slot].mWaveId.empty()) {
            waveIds.push_back(tones[slot].mWaveId);
        }
    }
    // A pad hit or a preview may still sound a wave that goes.
    const StWaveCacheChange change(waveIds);
    // Waves are removed while the change guard above is in scope.
    for (const std::string& id : waveIds) {
        BufferedWaveSamples().RemoveObject(id);
    }
    for (std::size_t slot = 0; slot < tones.size(); ++slot) {
        if (!used[slot]) {
            // Example: with three slots and notes using only slot 1, slots 0 and 2 become default
            // tones.
            tones[slot] = CTone();
        }
    }
}
