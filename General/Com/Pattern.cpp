/*
 * Builds and edits drum patterns. A pattern is filled either from a built-in preset record or by
 * edits, and keeps its notes ordered by tick. Its time-signature code decodes into a numerator and
 * denominator, which give the measure length in ticks and the point past which notes are cut.
 * CPatterns sums note counts over all patterns, counting each non-empty pattern's terminator as a
 * stored note.
 */
#include "General/Com/Pattern.h"

#include <algorithm>
#include "Library/GT/Com/FormatString.h"

#include <cstring>

CPattern::CPattern(const _SEQPtnInfo_& record)
{
    // The record name may fill all 12 bytes without a terminator, so strnlen bounds the read;
    // SetClipName then keeps 8 characters.
    SetClipName(std::string(record.name, strnlen(record.name, sizeof record.name)));
    mTimeSignature = record.timeSignature;
    mMeasure = record.measure;
    if (record.notes != nullptr) {
        // Notes are copied up to, but not including, the terminator, so the record's list must end
        // with one.
        for (const SEQNote* note = record.notes; !IsTerminateNote(*note); ++note) {
            mNotes.push_back(*note);
        }
    }
}

bool CPattern::IsTerminateNote(const SEQNote& note)
{
    return note.tick == 0xFFFFFFFFu || note.length == 0xFFFF || note.note == 0xFF || note.velocity == 0xFF;
}

SEQNote CPattern::GetTerminateNote()
{
    return SEQNote{0xFFFFFFFFu, 0xFFFF, 0xFF, 0xFF};
}

long CPattern::GetTimeSignature(long* numerator, long* denominator) const
{
    // The code holds numerator - 1 in its low three bits and the denominator's power of two above
    // them: the default 19 gives 19 % 8 + 1 = 4 over case 2, i.e. 4/4.
    if (numerator != nullptr) {
        *numerator = mTimeSignature % 8 + 1;
    }
    if (denominator != nullptr) {
        switch (mTimeSignature / 8) {
        case 0: *denominator = 1; break;
        case 1: *denominator = 2; break;
        case 2: *denominator = 4; break;
        case 3: *denominator = 8; break;
        // Codes of 32 and more give a denominator of -1.
        default: *denominator = -1; break;
        }
    }
    return mTimeSignature;
}

std::string CPattern::GetTimeSignatureString() const
{
    return TimeSignatureToString(mTimeSignature);
}

std::string CPattern::TimeSignatureToString(long code)
{
    // A temporary pattern reuses GetTimeSignature's decoding; e.g. code 29 gives "6/8".
    CPattern probe;
    probe.mTimeSignature = code;
    long numerator = 0;
    long denominator = 0;
    probe.GetTimeSignature(&numerator, &denominator);
    return GT::FormatString("%ld/%ld", numerator, denominator);
}

long CPattern::GetPlayMeasureCount() const
{
    // E.g. a stored 0 plays as 1 measure, and 5000 as 999.
    return std::clamp(mMeasure, 1L, kMaxPlayMeasureCount);
}

long CPattern::GetMeasureTick() const
{
    if (!IsValidTimeSignature(mTimeSignature)) {
        return 0;
    }
    long numerator = 0;
    long denominator = 0;
    GetTimeSignature(&numerator, &denominator);
    // E.g. 4/4 gives 4 * 384 / 4 = 384 ticks, and 6/8 gives 6 * 384 / 8 = 288.
    return numerator * kTicksPerWholeNote / denominator;
}

bool CPattern::AddNoteByEdit(const SEQNote& note, EError& error)
{
    error = ErrorFailure;
    // Adding is refused once 4999 notes are stored.
    if (static_cast<long>(mNotes.size()) > kMaxNoteCount - 1) {
        error = ErrorNoteLimit;
        return false; // "!!!!!! mNotes.size()=%d" goes to the silent trace output
    }
    // upper_bound places the note after all notes with the same tick, keeping the list sorted by
    // tick with equal ticks in insertion order; this assumes the list is already sorted.
    const auto at = std::upper_bound(mNotes.begin(), mNotes.end(), note.tick,
                                     [](std::uint32_t tick, const SEQNote& n) { return tick < n.tick; });
    mNotes.insert(at, note);
    error = ErrorNone;
    return true;
}

bool CPattern::Owns(const SEQNote* note) const
{
    if (note == nullptr || mNotes.empty()) {
        return false;
    }
    // Compared as addresses, not values: only the note object itself counts.
    return std::any_of(mNotes.begin(), mNotes.end(), [note](const SEQNote& n) { return &n == note; });
}

bool CPattern::DeleteNote(const SEQNote* note)
{
    if (!Owns(note)) {
        return false;
    }
    // The index is the pointer's distance from the vector's start; after the erase, pointers to
    // this note and later ones no longer refer to the same notes.
    mNotes.erase(mNotes.begin() + (note - mNotes.data()));
    return true;
}

bool CPattern::SetVelocity(const SEQNote* note, unsigned char velocity)
{
    if (!Owns(note)) {
        return false;
    }
    mNotes[static_cast<std::size_t>(note - mNotes.data())].velocity = velocity;
    return true;
}

void CPattern::SetClipName(const std::string& name)
{
    // The name becomes exactly 8 characters: longer names are cut, shorter ones padded with
    // spaces.
    std::string clipped = name.substr(0, std::min<std::size_t>(name.size(), 8));
    clipped.resize(8, ' ');
    for (char& c : clipped) {
        // Read as signed char, bytes of 128 and above are negative and become spaces along with
        // control characters and '~'; DEL becomes '}'.
        const signed char s = static_cast<signed char>(c);
        if (c == '~' || s < 32) {
            c = ' ';
        } else if (s == 127) {
            c = '}';
        }
    }
    mName = clipped;
}

void CPattern::CutoffNoteOverMeasureLength()
{
    const long measureTick = GetMeasureTick();
    if (measureTick <= 0) {
        return; // an unplayable signature has no length to cut at; its notes stay
    }
    // E.g. 4/4 over 2 measures ends at tick 768, and notes at tick 768 or later are removed; the
    // product is 64-bit for the comparison with 32-bit ticks.
    const std::uint64_t end = static_cast<std::uint64_t>(measureTick) * static_cast<std::uint64_t>(GetPlayMeasureCount());
    std::erase_if(mNotes, [end](const SEQNote& n) { return n.tick >= end; });
}

const std::string& CPatterns::FileName()
{
    static const std::string name("PATTERN.QX0");
    return name;
}

long CPatterns::GetTotalNoteCount(long exceptIndex) const
{
    long total = 0;
    for (std::size_t i = 0; i < size(); ++i) {
        const auto& notes = (*this)[i].GetNotes();
        // Example: patterns of 3, 0 and 5 notes with exceptIndex -1 total 4 + 6 = 10.
        if (static_cast<long>(i) != exceptIndex && !notes.empty()) {
            total += static_cast<long>(notes.size()) + 1;
        }
    }
    return total;
}

void CPatterns::GetMinMaxNoteCount(long& minimum, long& maximum) const
{
    // Counts include the terminator. Any empty pattern pins the minimum to 0; with no patterns the
    // minimum stays at 2147483647 and the maximum at 0.
    minimum = 2147483647;
    maximum = 0;
    for (const CPattern& pattern : *this) {
        const long count = static_cast<long>(pattern.GetNotes().size());
        if (count == 0) {
            minimum = 0;
        } else {
            minimum = std::min(minimum, count + 1);
            maximum = std::max(maximum, count + 1);
        }
    }
}
