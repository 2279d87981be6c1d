/*
 * Collects the drum notes of a MIDI file, held whole in mBuffer, into a pattern's own note list.
 * Import resets the state and runs Read. The overrides here open an entry on each note-on and
 * close it on the matching note-off, tracking them per note number in mOpenNotes and per entry in
 * mClosed; ReadData serves the bytes. Afterwards the signature is fixed, the end is rounded to
 * whole measures, open notes are lengthened to it, and the list is trimmed, sorted and
 * deduplicated.
 */
#include "General/Verso/PatternImporter.h"

#include "Library/GT/Com/ByteVector.h"

#include <algorithm>
#include <map>

namespace {

// At 96 ticks a quarter, 8/1 gives measures of 3,072 ticks, so kLongestPatternTick is 999 × 3,072
// = 3,068,928.
constexpr std::int64_t kMaxMeasureCount = 999;
// The longest measure any signature gives (8/1), so no note at or past this tick can survive.
constexpr std::int64_t kLongestPatternTick = kMaxMeasureCount * 384 * 8;
// 0xFFFF in a length marks the end of a note list on the device.
constexpr std::int64_t kMaxNoteLength = 0xFFFE;
constexpr unsigned char kDrumChannel = 9;
constexpr int kMetaEndOfTrack = 0x2F;
constexpr int kMetaTimeSignature = 0x58;

// Tick ascending; of notes on one tick and number, the louder first. Stable, so of two equally
// loud duplicates the earlier in the file survives.
struct FNoteOrder {
    bool operator()(const SEQNote& a, const SEQNote& b) const
    {
        if (a.tick != b.tick) {
            return a.tick < b.tick;
        }
        if (a.note != b.note) {
            return a.note < b.note;
        }
        return a.velocity > b.velocity;
    }
};

// Matches on tick and number alone, so unique after FNoteOrder keeps the loudest note of each run.
struct FUnique {
    bool operator()(const SEQNote& a, const SEQNote& b) const { return a.tick == b.tick && a.note == b.note; }
};

struct FRemove {
    std::int64_t mEndTick;
    bool operator()(const SEQNote& note) const { return static_cast<std::int64_t>(note.tick) >= mEndTick; }
};

} // namespace

CPatternImporter::CPatternImporter()
{
    mOpenNotes.fill(-1);
}

CPatternImporter::~CPatternImporter() = default;

// Clears any failed state and learns the size by seeking to the end. It refuses a file over
// 0x200000 bytes before allocating, and mBuffer changes only after a full read.
bool CPatternImporter::ReadBuffer(std::ifstream& stream)
{
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    if (!stream || size < 0 || size > kMaxFileSize) {
        return false;
    }
    std::vector<unsigned char> buffer(static_cast<std::size_t>(size));
    stream.seekg(0, std::ios::beg);
    if (!stream || !GT::Read(stream, buffer)) {
        return false;
    }
    mBuffer = std::move(buffer);
    return true;
}

bool CPatternImporter::Import(std::ifstream& stream, CPattern& pattern)
{
    if (!ReadBuffer(stream)) {
        return false;
    }
    mDivision = static_cast<std::int32_t>(kTicksPerQuarter);
    mTrackTime = 0;
    mTimeSignature = {};
    mAccepted = true;
    mEndTick = 0;
    mOpenNotes.fill(-1);
    mTarget = &pattern.GetNotes();
    mTarget->clear();
    mClosed.clear();

    const bool parsed = Read();
    if (!parsed || !mAccepted) {
        mTarget = nullptr;
        return false;
    }
    pattern.SetTimeSignature(FixTimeSignature());
    pattern.SetMeasure(FixMeasureCount());
    CloseOpenNotes();
    const bool result = FixNotes();
    mTarget = nullptr;
    return result;
}

std::int64_t CPatternImporter::ToTick(std::int64_t time) const
{
    if (mDivision < 1) {
        return 0;
    }
    // With a division of 480, 960 file ticks give 960 × 96 / 480 = 192.
    return time * kTicksPerQuarter / mDivision;
}

long CPatternImporter::ToNoteNumber(long key)
{
    // Some keys fold onto a neighbor (35 to 36, 37 to 31, 40 to 38); any other key gives -1 and is
    // dropped. Every result is below 128, the size of mOpenNotes.
    static const std::map<long, long> table{
        {31, 31}, {35, 36}, {36, 36}, {37, 31}, {38, 38}, {40, 38}, {41, 41}, {42, 42},
        {45, 45}, {46, 46}, {48, 48}, {49, 49}, {50, 50}, {51, 51}, {56, 56},
    };
    const auto it = table.find(key);
    return it == table.end() ? -1 : it->second;
}

std::uint8_t CPatternImporter::ToTimeSignatureNumerator(std::uint8_t numerator)
{
    // A numerator above 8 has the factors 2, 3, 5 and 7 divided out while it stays above 8: 12
    // gives 6 and 9 gives 3, while 11 stays above 8 and becomes 1.
    if (numerator == 0) {
        return 1;
    }
    unsigned value = numerator;
    for (unsigned factor : {2u, 3u, 5u, 7u}) {
        while (value > 8 && value % factor == 0) {
            value /= factor;
        }
    }
    return static_cast<std::uint8_t>(value > 8 ? 1 : value);
}

long CPatternImporter::FixTimeSignature()
{
    // No signature seen means 4/4, with the denominator held as a power of two; otherwise the
    // power is capped at 3. The code is power × 8 + numerator − 1, so 4/4 gives 19 and 6/8 gives
    // 29.
    if (mTimeSignature[0] == 0) {
        mTimeSignature[0] = 4;
        mTimeSignature[1] = 2;
    } else {
        mTimeSignature[1] = std::min<std::uint8_t>(mTimeSignature[1], 3);
        mTimeSignature[0] = ToTimeSignatureNumerator(mTimeSignature[0]);
    }
    return static_cast<long>(mTimeSignature[1]) * 8 + mTimeSignature[0] - 1;
}

long CPatternImporter::FixMeasureCount()
{
    // Only meaningful after FixTimeSignature, which brings the signature to 1..8 over 1..8.
    const std::int64_t numerator = std::clamp<std::int64_t>(mTimeSignature[0], 1, 8);
    const std::int64_t power = std::min<std::int64_t>(mTimeSignature[1], 3);
    // Measures run 384 ticks to a whole note, so 4/4 gives 384 and 6/8 gives 288. At 4/4 an end of
    // 700 rounds to 768, which is 2 measures; an end of 0 is clamped to 384, which is 1 measure.
    const std::int64_t measure = 384 * numerator / (std::int64_t{1} << power);
    if (mEndTick % measure != 0) {
        mEndTick += measure - mEndTick % measure;
    }
    mEndTick = std::clamp(mEndTick, measure, kMaxMeasureCount * measure);
    return static_cast<long>(mEndTick / measure);
}

void CPatternImporter::CloseOpenNotes()
{
    if (mTarget == nullptr) {
        return;
    }
    // A note with no note-off lasts to the end tick, or gets length 0 when it starts past that
    // end.
    for (std::size_t i = 0; i < mTarget->size() && i < mClosed.size(); ++i) {
        if (mClosed[i]) {
            continue;
        }
        SEQNote& note = (*mTarget)[i];
        const std::int64_t length = mEndTick - static_cast<std::int64_t>(note.tick);
        note.length = static_cast<std::uint16_t>(std::clamp<std::int64_t>(length, 0, kMaxNoteLength));
    }
    mClosed.clear();
    mOpenNotes.fill(-1);
}

bool CPatternImporter::FixNotes() const
{
    if (mTarget == nullptr) {
        return false;
    }
    std::vector<SEQNote>& notes = *mTarget;
    notes.erase(std::remove_if(notes.begin(), notes.end(), FRemove{mEndTick}), notes.end());
    std::stable_sort(notes.begin(), notes.end(), FNoteOrder());
    notes.erase(std::unique(notes.begin(), notes.end(), FUnique()), notes.end());
    return static_cast<long>(notes.size()) <= CPattern::kMaxNoteCount;
}

void CPatternImporter::ReadHeaderChunk(const ML::CSmf::CHeaderChunk& chunk)
{
    // Formats 0 and 1 are the ones the import's message promises; any other is refused.
    const std::int16_t format = chunk.GetFormat();
    if (!chunk.IsChunkTypeValid() || (format != 0 && format != 1) || chunk.IsDivisionSmpte()) {
        mAccepted = false;
        return;
    }
    const std::int16_t division = chunk.GetDivision();
    if (division < 1) {
        mAccepted = false;
        return;
    }
    mDivision = division;
}

void CPatternImporter::ReadTrackChunk(const ML::CSmf::CTrackChunk& chunk)
{
    // Delta times count from each track's start, so time restarts at 0 for every track; an invalid
    // chunk refuses the import without stopping the parse.
    mTrackTime = 0;
    if (!chunk.IsChunkTypeValid()) {
        mAccepted = false;
    }
}

void CPatternImporter::ReadLongMessage(std::int32_t deltaTime, const ML::CLongMessage&)
{
    mTrackTime += deltaTime;
}

void CPatternImporter::ReadMetaEvent(std::int32_t deltaTime, const ML::CSmf::CMetaEvent& event)
{
    mTrackTime += deltaTime;
    if (!mAccepted) {
        return;
    }
    // The latest end of any track sets the pattern's length before rounding.
    if (event.mType == kMetaEndOfTrack) {
        mEndTick = std::max(mEndTick, ToTick(mTrackTime));
    } else if (event.mType == kMetaTimeSignature && mTimeSignature[0] == 0) {
        // A shorter event says nothing reliable about the signature.
        if (event.mData.size() >= 4) {
            std::copy_n(event.mData.begin(), 4, mTimeSignature.begin());
        }
    }
}

void CPatternImporter::ReadShortMessage(std::int32_t deltaTime, const ML::CShortMessage& message)
{
    mTrackTime += deltaTime;
    if (!mAccepted || mTarget == nullptr) {
        return;
    }
    unsigned char status = 0;
    unsigned char channel = 0;
    unsigned char key = 0;
    unsigned char velocity = 0;
    message.Get(status, channel, key, velocity);
    // A note-on of velocity 0 counts as a note-off, as in MIDI.
    if (status >= 0xF0 || channel != kDrumChannel) {
        return;
    }
    const unsigned char kind = status & 0xF0;
    const bool noteOn = kind == 0x90 && velocity != 0;
    if (!noteOn && kind != 0x80 && kind != 0x90) {
        return;
    }
    const long note = ToNoteNumber(key);
    if (note < 0) {
        return;
    }
    const std::int64_t tick = ToTick(mTrackTime);

    // Open notes are keyed by mapped number, so a note-off or a new note-on of any key mapping
    // there ends the sounding note at this tick. At a division of 480, an on at 0 and an off at
    // 240 give a length of 48.
    std::int32_t& open = mOpenNotes[static_cast<std::size_t>(note)];
    if (open >= 0) {
        SEQNote& sounding = (*mTarget)[static_cast<std::size_t>(open)];
        const std::int64_t length = tick - static_cast<std::int64_t>(sounding.tick);
        // A later track may close it at an earlier time: then it is still sounding.
        if (length >= 0) {
            sounding.length = static_cast<std::uint16_t>(std::min(length, kMaxNoteLength));
            mClosed[static_cast<std::size_t>(open)] = true;
            open = -1;
        }
    }
    // Notes this late lie past any pattern's end; they are never stored, so no tick wraps.
    if (!noteOn || tick >= kLongestPatternTick) {
        return;
    }
    SEQNote added;
    added.tick = static_cast<std::uint32_t>(tick);
    added.note = static_cast<std::uint8_t>(note);
    // 0xFF in a velocity ends a note list on the device.
    added.velocity = std::min<unsigned char>(velocity, 127);
    added.length = 0;
    open = static_cast<std::int32_t>(mTarget->size());
    mTarget->push_back(added);
    mClosed.push_back(false);
}

std::vector<unsigned char> CPatternImporter::ReadData(std::int64_t position, std::int64_t size)
{
    const std::int64_t available = static_cast<std::int64_t>(mBuffer.size());
    // A request out of range gives no bytes, and one running past the end is cut short: 20 bytes
    // at 90 of 100 give 10.
    if (position < 0 || size <= 0 || position >= available) {
        return {};
    }
    const std::int64_t count = std::min(size, available - position);
    return std::vector<unsigned char>(mBuffer.begin() + position, mBuffer.begin() + position + count);
}
