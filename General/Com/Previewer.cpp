/*
 * Turns a pattern or an arrangement into the preview sequencer's event lists, one pass at a time.
 * Play_ stops whichever previewer is active, prepares round 0 under the preview mutex, marks
 * itself active and starts the sequencer on that list. Later rounds are prepared on the IO thread
 * through PrepareNextPassOfActive each time a list runs out. The pattern previewer prepares the
 * whole pattern or 24-tick fragments, while the arrangement previewer walks the maps and repeats
 * each map's pattern in batches capped per list. Both keep copies of their data behind shared
 * pointers, swapped under the mutex, so the IO thread reads a stable copy.
 */
#include "General/Com/Previewer.h"

#include "General/Com/QXCollection.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// The previewer that last started; cleared when it stops. Written on the main thread under the
// preview mutex, read on the IO thread under it.
std::atomic<APreviewer*> nActivePreviewer{nullptr};

// Position events are spaced at most this many ticks apart in fragments and arrangement gaps, so
// the feedback query finds a place even inside long rests.
constexpr std::uint32_t kMarkerTicks = 24;

using CUserData = CPreview::CEventInfo::CUserData;

std::int32_t ToUser(std::uint64_t value)
{
    // Keeps the low 32 bits as a signed value, so ticks beyond the int32 range wrap negative in
    // the user data.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// One pass of the whole pattern, length ticks long.
bool PreparePattern(const CPattern& pattern, std::uint32_t length)
{
    CPreview* preview = Preview();
    const auto& notes = pattern.GetNotes();
    std::uint32_t previous = 0;
    // The loop ends at the first note at or past length, so notes must be sorted by tick; a note
    // earlier than its predecessor is clamped to the predecessor's tick and sounds with delta 0.
    for (std::size_t i = 0; i < notes.size() && notes[i].tick < length; ++i) {
        const std::uint32_t tick = std::max(notes[i].tick, previous);
        if (!preview->PrepareNote(notes[i], static_cast<long>(tick - previous),
                                  CUserData(static_cast<std::int32_t>(i), ToUser(notes[i].tick), -1))) {
            // A failed note abandons the pass; the caller clears the list.
            return false;
        }
        previous = tick;
    }
    // A position event pads the pass to exactly length ticks, with the note count as index: length
    // 384 with the last note at 360 adds a 24-tick event.
    if (length > previous) {
        preview->PrepareEvent(CPreview::EventPosition, static_cast<long>(length - previous),
                              CUserData(static_cast<std::int32_t>(notes.size()), ToUser(length), -1));
    }
    return true;
}

// One fragment [tick, min(tick + 24, end)); tick becomes the fragment's stop.
bool PreparePatternFragment(const CPattern& pattern, std::uint32_t& tick, std::uint32_t end)
{
    CPreview* preview = Preview();
    const std::uint32_t start = tick;
    // The 64-bit sum keeps a start near the top of the range from wrapping: start 48 and end 100
    // give stop 72, start 96 gives stop 100.
    const std::uint32_t stop = std::min<std::uint64_t>(static_cast<std::uint64_t>(start) + kMarkerTicks, end);
    std::uint32_t previous = start;
    const auto& notes = pattern.GetNotes();
    // The binary search relies on notes sorted by tick.
    auto first = std::lower_bound(notes.begin(), notes.end(), start,
                                  [](const SEQNote& note, std::uint32_t t) { return note.tick < t; });
    for (auto it = first; it != notes.end() && it->tick < end && it->tick < stop; ++it) {
        const auto index = static_cast<std::int32_t>(it - notes.begin());
        if (!preview->PrepareNote(*it, static_cast<long>(it->tick - previous),
                                  CUserData(index, ToUser(it->tick), -1))) {
            return false;
        }
        previous = it->tick;
    }
    tick = stop;
    // Padding to the stop makes every fragment last stop minus start ticks even when it holds no
    // notes.
    if (stop > previous) {
        preview->PrepareEvent(CPreview::EventPosition, static_cast<long>(stop - previous),
                              CUserData(static_cast<std::int32_t>(notes.size()), ToUser(stop), -1));
    }
    return true;
}

} // namespace

// ---- APreviewer

bool APreviewer::Play_(unsigned long tempo)
{
    CPreview* preview = Preview();
    // Restarting a previewer that already plays stops the sequencer and clears the active pointer
    // only if it still points here.
    if (mPlaying.load() != 0) {
        preview->Stop_();
        mPlaying.store(0);
        APreviewer* self = this;
        nActivePreviewer.compare_exchange_strong(self, nullptr);
    }
    // Any other active previewer loses the sequencer, so only one previewer plays at a time.
    if (APreviewer* other = nActivePreviewer.load()) {
        preview->Stop_();
        other->mPlaying.store(0);
        nActivePreviewer.store(nullptr);
    }
    {
        // Round 0 is prepared under the mutex, so the IO thread cannot prepare or swap between it
        // and marking this previewer active.
        GT::IMutex::CLock lock(preview->Mutex());
        mRound = 0;
        mTempo.store(tempo);
        DoPrepare(0, tempo);
        mRound = 1;
        // Active before the list starts, so that a list running out at once finds its previewer.
        mPlaying.store(1);
        nActivePreviewer.store(this);
    }
    // The switch makes the list just prepared the parse list.
    preview->Start_(true);
    return true;
}

bool APreviewer::Stop_()
{
    // The sequencer stops first, so no further list runs out and asks for a pass; the flag then
    // changes under the mutex that PrepareNextPassOfActive also runs under.
    Preview()->Stop_();
    GT::IMutex::CLock lock(Preview()->Mutex());
    mPlaying.store(0);
    APreviewer* self = this;
    nActivePreviewer.compare_exchange_strong(self, nullptr);
    return true;
}

void APreviewer::ChangeTempoInPlay(unsigned long tempo)
{
    mTempo.store(tempo);
    if (IsPlaying()) {
        // The list already playing is rescaled through the tempo rate.
        Preview()->SetTempoRate(tempo);
    }
}

void APreviewer::PrivateCallPrepare()
{
    DoPrepare(mRound, GetTempo());
    ++mRound;
}

void APreviewer::SetupNextPrepare()
{
    DoPrepare(mRound, GetTempo());
    ++mRound;
}

void APreviewer::PrepareNextPassOfActive()
{
    APreviewer* active = nActivePreviewer.load();
    // Runs on the IO thread under the preview mutex before each swap; a previewer that no longer
    // plays prepares nothing.
    if (active != nullptr && active->IsPlaying()) {
        active->SetupNextPrepare();
    }
}

long APreviewer::GetPreviewFrame() const
{
    if (!IsPlaying()) {
        // -1 while not playing, 0 when no output is set.
        return -1;
    }
    const CPreview::IOutput* output = Preview()->GetOutput();
    return output == nullptr ? 0 : output->GetProgressFrame();
}

CPreview::EEvent APreviewer::FindFeedbackEvent(CUserData* user, unsigned long* frame) const
{
    unsigned long count = 0;
    return Preview()->FindFeedbackEventInfo(GetPreviewFrame(), nullptr, &count, user, frame);
}

// ---- CPatternPreviewer

void CPatternPreviewer::SetPattern(const CPattern* pattern)
{
    // The copy is made before the lock and the old copy is released after it, so only the swap
    // runs under the mutex.
    std::shared_ptr<const CPattern> copy = pattern ? std::make_shared<const CPattern>(*pattern) : nullptr;
    GT::IMutex::CLock lock(Preview()->Mutex());
    std::swap(mPattern, copy);
}

void CPatternPreviewer::DoPrepare(long round, unsigned long tempo)
{
    // The local reference keeps the pattern alive through the pass even if SetPattern replaces it
    // meanwhile.
    const std::shared_ptr<const CPattern> pattern = mPattern;
    if (!pattern) {
        return;
    }
    CPreview* preview = Preview();
    preview->ResetPrepare();
    preview->PrepareTempo(tempo, 0, CUserData(0, 0, 0));
    // An unplayable time signature has no measure ticks, hence no length: nothing to repeat.
    const std::uint32_t length = static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(pattern->GetMeasureTick()) * static_cast<std::uint64_t>(pattern->GetPlayMeasureCount()));
    // A nonzero end tick cuts the pass short of the pattern length.
    const std::uint32_t end = mEndTick.load() != 0 ? static_cast<std::uint32_t>(mEndTick.load()) : length;

    if (mFragmentMode.load() == 0) {
        if (!PreparePattern(*pattern, end)) {
            // A partial pass is discarded, leaving the list empty.
            preview->ResetPrepare();
        }
        return;
    }
    std::uint32_t next = static_cast<std::uint32_t>(mNextTick.load());
    if (round == 0 || next >= end) {
        next = static_cast<std::uint32_t>(mPlayFromTick.load());
    }
    mFragmentStart.store(next);
    std::uint32_t tick = next;
    if (!PreparePatternFragment(*pattern, tick, end)) {
        preview->ResetPrepare();
    }
    // After the fragment that reaches the end, the next starts at tick 0, not at the play-from
    // tick: end 96 and play-from 48 give 48–72, 72–96, then 0–24.
    mNextTick.store(tick < end ? tick : 0);
}

// ---- CArrangePreviewer

void CArrangePreviewer::SetArrange(const CArrange* arrange, const CQXCollection* preset, const CQXCollection* song)
{
    std::shared_ptr<CSnapshot> snapshot;
    // Without all three sources the snapshot stays null and the previewer prepares nothing.
    if (arrange != nullptr && preset != nullptr && song != nullptr) {
        snapshot = std::make_shared<CSnapshot>();
        snapshot->mArrange = *arrange;
        std::map<std::pair<int, int>, std::shared_ptr<const CPattern>> shared;
        for (const CArrange::CMap& map : arrange->GetMaps()) {
            // Group 0 reads the preset collection and any other group reads the song collection;
            // each distinct pattern is copied once and shared by every map using it.
            const std::pair<int, int> key(map.patternGroup == 0 ? 0 : 1, map.patternNumber);
            auto found = shared.find(key);
            if (found == shared.end()) {
                const CQXCollection* collection = key.first == 0 ? preset : song;
                const CPattern* pattern = collection->GetPattern(map.patternNumber);
                found = shared.emplace(key, pattern ? std::make_shared<const CPattern>(*pattern) : nullptr).first;
            }
            // mPatterns runs parallel to the maps, with a null entry where the collection has no
            // such pattern.
            snapshot->mPatterns.push_back(found->second);
        }
    }
    std::shared_ptr<const CSnapshot> previous = std::move(snapshot);
    GT::IMutex::CLock lock(Preview()->Mutex());
    std::swap(mSnapshot, previous);
}

void CArrangePreviewer::DoPrepare(long round, unsigned long /*tempo: each map has its own*/)
{
    const std::shared_ptr<const CSnapshot> snapshot = mSnapshot;
    if (!snapshot) {
        return;
    }
    CPreview* preview = Preview();
    preview->ResetPrepare();
    const auto& maps = snapshot->mArrange.GetMaps();
    const long count = static_cast<long>(maps.size());
    if (count == 0) {
        return;
    }
    long current = mCurrentMap.load();
    bool newMap = true;
    // Round 0 starts at the start map, a negative one counting as 0.
    if (round == 0) {
        current = std::max(mStartMap.load(), 0L);
    } else if (!mPrepare.IsDone()) {
        newMap = false;
    } else {
        // Advancing stops at the last map, which then repeats for every later round.
        current = std::min(current + 1, count - 1);
    }
    mCurrentMap.store(current);
    // Only a start map past the end reaches this, leaving the list empty.
    if (current >= count) {
        return;
    }
    if (newMap) {
        const CArrange::CMap& map = maps[static_cast<std::size_t>(current)];
        const std::shared_ptr<const CPattern>& pattern = snapshot->mPatterns[static_cast<std::size_t>(current)];
        if (!pattern) {
            mPrepare.Setup(nullptr, 0, current); // nothing left of an earlier map carries on
            return;
        }
        mPrepare.Setup(pattern, std::clamp(map.mLength, 1L, CArrange::kMaxMeasureLength), current);
        // Each new map's first list begins with that map's tempo.
        preview->PrepareTempo(map.tempo, 0, CUserData(static_cast<std::int32_t>(current), 0, 0));
    }
    // At most kMaxNotesPerPass notes go into one list; the rest wait for the next round.
    if (!mPrepare.IsDone() && !mPrepare.Do(kMaxNotesPerPass)) {
        preview->ResetPrepare();
    }
}

void CArrangePreviewer::CMapedPatternPrepare::Setup(std::shared_ptr<const CPattern> pattern, long measures,
                                                    long mapIndex)
{
    if (!pattern || pattern->GetMeasure() <= 0) {
        // A pattern without measures contributes only the map's tempo event.
        mPattern.reset();
        mDone = true;
        return;
    }
    const long patternMeasures = pattern->GetPlayMeasureCount();
    mPattern = std::move(pattern);
    mMeasureTicks = static_cast<std::uint32_t>(mPattern->GetMeasureTick());
    // A map of 10 measures over a 4-measure pattern gives 2 full passes and a last pass of 2
    // measures.
    mFullPasses = static_cast<std::int32_t>(measures / patternMeasures);
    mRemainder = static_cast<std::int32_t>(measures % patternMeasures);
    mPosition = 0;
    mMapIndex = static_cast<std::int32_t>(mapIndex);
    mPass = 0;
    mNoteIndex = 0;
    mLastTick = 0;
    mDone = false;
}

bool CArrangePreviewer::CMapedPatternPrepare::Do(long maxNotes)
{
    if (!mPattern) {
        return false;
    }
    CPreview* preview = Preview();
    const auto& notes = mPattern->GetNotes();
    const std::uint64_t patternMeasures = static_cast<std::uint64_t>(mPattern->GetPlayMeasureCount());
    // Gaps longer than 24 ticks become 24-tick position events with a rest of at most 24 returned:
    // a gap of 60 gives two markers and a note with delta 12.
    auto markersThrough = [&](std::uint64_t gap) {
        while (gap > kMarkerTicks) {
            mPosition += kMarkerTicks;
            preview->PrepareEvent(CPreview::EventPosition, kMarkerTicks, CUserData(mMapIndex, ToUser(mPosition), -1));
            gap -= kMarkerTicks;
        }
        return gap;
    };
    long prepared = 0;
    // Passes run from 0 to mFullPasses; the last is mRemainder measures long, and a zero remainder
    // leaves it empty.
    while (mPass <= static_cast<std::uint32_t>(std::max(mFullPasses, 0))) {
        const std::uint64_t passLength = mPass == static_cast<std::uint32_t>(mFullPasses)
            ? static_cast<std::uint64_t>(mRemainder) * mMeasureTicks
            : static_cast<std::uint64_t>(mMeasureTicks) * patternMeasures;
        for (; mNoteIndex < notes.size(); ++mNoteIndex) {
            if (maxNotes > 0 && prepared >= maxNotes) {
                return true; // the next pass continues here
            }
            const SEQNote& note = notes[mNoteIndex];
            if (note.tick >= passLength) {
                break;
            }
            const std::uint64_t gap = markersThrough(note.tick > mLastTick ? note.tick - mLastTick : 0);
            mPosition += static_cast<std::uint32_t>(gap);
            if (!preview->PrepareNote(note, static_cast<long>(gap), CUserData(mMapIndex, ToUser(mPosition), -1))) {
                return false;
            }
            // mLastTick never moves back, so an out-of-order note gets delta 0.
            mLastTick = std::max(mLastTick, note.tick);
            ++prepared;
        }
        // Padding to the pass length puts the next pass's tick 0 exactly one pass later.
        if (passLength > mLastTick) {
            const std::uint64_t rest = markersThrough(passLength - mLastTick);
            mPosition += static_cast<std::uint32_t>(rest);
            preview->PrepareEvent(CPreview::EventPosition, static_cast<long>(rest),
                                  CUserData(mMapIndex, ToUser(mPosition), -1));
        }
        mNoteIndex = 0;
        mLastTick = 0;
        ++mPass;
    }
    mDone = true;
    return true;
}

CPatternPreviewer* PatternPreviewer()
{
    // Created on first call and shared by all callers.
    static CPatternPreviewer previewer;
    return &previewer;
}

CArrangePreviewer* ArrangePreviewer()
{
    static CArrangePreviewer previewer;
    return &previewer;
}
