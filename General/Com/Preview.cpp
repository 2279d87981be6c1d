/*
 * Plays prepared note lists through the preview synthesizer, using two lists. Previewers append
 * events to the prepare target, and each event gets an exact frame accumulated from tick deltas at
 * the current prepare tempo. Start_ makes that list the parse list. Before each synthesizer block,
 * the IO thread sounds every note whose frame, scaled by the live tempo rate, falls before the
 * block's end. A list that runs out asks the active previewer for its next pass, swaps roles and
 * carries its leftover part of a block into the next list, while listeners hear starts and stops
 * and the feedback query maps a play frame back to the last event reached.
 */
#include "General/Com/Preview.h"

#include "General/Com/PanLaw.h"
#include "General/Com/Previewer.h"
#include "General/Com/SynthesizeGenerator.h"
#include "Library/GT/Com/Trace.h"
#include "Library/GT/Linux/MutexFactory.h"

#include <algorithm>
#include <cmath>

// ---- listeners

std::vector<CPreview::IListener*> CPreview::IListener::sListeners;

CPreview::IListener::IListener()
{
    // Every listener registers itself on construction and stays registered until its destructor
    // runs; the list owns none of them.
    sListeners.push_back(this);
}

CPreview::IListener::~IListener()
{
    const auto it = std::find(sListeners.begin(), sListeners.end(), this);
    if (it != sListeners.end()) {
        sListeners.erase(it);
    }
}

void CPreview::IListener::Fire(EEvent e)
{
    // A listener may leave the list while it is told.
    const std::vector<IListener*> listeners = sListeners;
    for (IListener* listener : listeners) {
        // A listener removed by an earlier Handle call in this loop is skipped; one added during
        // the loop is not told until the next Fire.
        if (std::find(sListeners.begin(), sListeners.end(), listener) != sListeners.end()) {
            listener->Handle(e);
        }
    }
}

// ---- conversions

double CPreview::TickToFrame(long ticks, long ticksPerQuarter, unsigned long tempo, long rate)
{
    // Zero tempo or resolution yields frame 0 instead of dividing by zero; 600/tempo is seconds
    // per quarter, so tempo 1200, 96 ticks of 96 per quarter at 44100 give 0.5 × 1 × 44100 = 22050
    // frames.
    if (tempo == 0 || ticksPerQuarter == 0) {
        return 0.0;
    }
    return (600.0 / static_cast<double>(tempo)) * (static_cast<double>(ticks) / static_cast<double>(ticksPerQuarter))
        * static_cast<double>(rate);
}

double CPreview::FrameToTick(long frames, long ticksPerQuarter, unsigned long tempo, long rate)
{
    // The inverse of TickToFrame with the same kind of guard: 22050 frames at tempo 1200, 96 ticks
    // per quarter and 44100 give 96 ticks.
    if (tempo == 0 || rate == 0) {
        return 0.0;
    }
    return (static_cast<double>(frames) * static_cast<double>(ticksPerQuarter))
        / ((600.0 / static_cast<double>(tempo)) * static_cast<double>(rate));
}

void CPreview::MakeVelocityTable(std::uint32_t* table)
{
    table[0] = 1;
    for (std::uint32_t v = 1; v < 128; ++v) {
        // x is (v+1)²/64, so the table follows a square law floored at 2 and capped at 256: v=1
        // gives x=0, c=254, entry 2; v=63 gives x=64, c=192, entry 64; v=127 gives x=256, c=0,
        // entry 256.
        const std::uint32_t x = ((v + 1) * (v + 1)) >> 6;
        const std::uint32_t c = x >= 256 ? 0 : std::min<std::uint32_t>(256 - x, 254);
        table[v] = 256 - c;
    }
}

double CPreview::VelocityToLevel(long velocity, bool linear) const
{
    if (linear) {
        return static_cast<double>(velocity) / 127.0;
    }
    // The mask keeps any velocity inside the 128-entry table; 256 stands for full level, so
    // velocity 127 gives 1.0 and 63 gives 0.25.
    return mVelocityTable[velocity & 0x7F] / 256.0;
}

void CPreview::SetQXPan(unsigned char pan, double& left, double& right)
{
    UPanLaw::SetQXPan(pan, left, right);
}

// ---- construction

CPreview::CPreview() : mMutex(GT::CMutexFactory::Create())
{
    MakeVelocityTable(mVelocityTable);
}

CPreview::~CPreview() = default;

CPreview* Preview()
{
    static CPreview preview;
    return &preview;
}

void CPreview::SetOutput(IOutput* output)
{
    if (output != nullptr) {
        // The limit is set while the modifier holds its lock, and the pointer is published only
        // afterwards with release order, so GetOutput's acquire load sees a synthesizer already
        // limited.
        CSynthesizeGenerator::CModifier modifier(output->GetSynthesizer());
        output->GetSynthesizer().SetPolyphonyLimit(modifier.mLocker, 8);
    }
    mOutput.store(output, std::memory_order_release);
}

void CPreview::SetDrumKit(const CDrumKit& kit)
{
    // The snapshot owns copies of both tone sets and a kit whose tone pointers are redirected to
    // those copies, so prepared notes never read the caller's tones; a kit without a tone set
    // keeps a null pointer.
    auto snapshot = std::make_shared<CKitSnapshot>();
    if (kit.GetPresetTones() != nullptr) {
        snapshot->mPresetTones = *kit.GetPresetTones();
    }
    if (kit.GetSongTones() != nullptr) {
        snapshot->mSongTones = *kit.GetSongTones();
    }
    snapshot->mKit = kit;
    snapshot->mKit.SetPresetTones(kit.GetPresetTones() != nullptr ? &snapshot->mPresetTones : nullptr);
    snapshot->mKit.SetSongTones(kit.GetSongTones() != nullptr ? &snapshot->mSongTones : nullptr);
    // Declared before the lock, so the replaced snapshot is destroyed after the unlock, unless an
    // event list still holds it in mKit.
    std::shared_ptr<const CKitSnapshot> previous;
    GT::IMutex::CLock lock(*mMutex);
    previous = std::move(mDrumKit);
    mDrumKit = std::move(snapshot);
}

void CPreview::ClearDrumKit()
{
    std::shared_ptr<const CKitSnapshot> previous;
    GT::IMutex::CLock lock(*mMutex);
    previous = std::move(mDrumKit);
}

std::shared_ptr<const CDrumKit> CPreview::GetDrumKit() const
{
    GT::IMutex::CLock lock(*mMutex);
    if (mDrumKit == nullptr) {
        return nullptr;
    }
    // Aliasing constructor: the result points at the snapshot's kit but shares ownership of the
    // whole snapshot, so the tone copies stay alive with it.
    return std::shared_ptr<const CDrumKit>(mDrumKit, &mDrumKit->mKit);
}

// ---- preparation

const std::vector<CPreview::CEventInfo>& CPreview::GetPrepareEvents() const
{
    // Before the first ResetPrepare there is no target, so an empty static list is returned.
    static const std::vector<CEventInfo> none;
    return mPrepareTarget < 0 ? none : mLists[static_cast<std::size_t>(mPrepareTarget)].mEvents;
}

void CPreview::ResetPrepare()
{
    // The first call only picks list 0 as the target; later calls also restart the frame count.
    if (mPrepareTarget < 0) {
        mPrepareTarget = 0;
    } else {
        mPrepareFrame = 0.0;
    }
    CEventList& list = mLists[static_cast<std::size_t>(mPrepareTarget)];
    list.mEvents.clear();
    list.mEndFrame = 0.0;
    // The list records the kit current now; PrepareNote falls back to mDrumKit only when this was
    // null.
    list.mKit = mDrumKit;
}

CPreview::CEventInfo* CPreview::AddPrepareEvent(const CEventInfo& e)
{
    if (mPrepareTarget < 0) {
        return nullptr;
    }
    auto& events = mLists[static_cast<std::size_t>(mPrepareTarget)].mEvents;
    // The returned pointer is valid only until the next push_back, which may reallocate; callers
    // use it at once.
    events.push_back(e);
    return &events.back();
}

void CPreview::SetPrepareFrame(CEventInfo& e, long deltaTicks)
{
    // Frames accumulate in a double so rounding does not drift over a long list, with 96 ticks per
    // quarter and 44100 fixed here: 24 ticks at tempo 1200 add 0.5 × 0.25 × 44100 = 5512.5 frames.
    mPrepareFrame += (600.0 / static_cast<double>(mPrepareTempo)) * (static_cast<double>(deltaTicks) / 96.0) * 44100.0;
    // The event gets the truncated, clamped total, while mEndFrame keeps the exact value for the
    // carry into the next list.
    const double clamped = std::clamp(mPrepareFrame, 0.0, 4294967295.0);
    e.mFrame = static_cast<std::uint32_t>(static_cast<std::uint64_t>(clamped));
    if (mPrepareTarget >= 0) {
        mLists[static_cast<std::size_t>(mPrepareTarget)].mEndFrame = clamped;
    }
}

bool CPreview::PrepareNote(const SEQNote& note, long deltaTicks, CEventInfo::CUserData user)
{
    if (mPrepareTarget < 0) {
        TRACE("!!!!! mPrepareTarget is NULL \n");
        return false;
    }
    CEventList& list = mLists[static_cast<std::size_t>(mPrepareTarget)];
    if (!list.mKit) {
        list.mKit = mDrumKit; // no note of this list refers to an older kit yet
    }
    if (!list.mKit) {
        TRACE("!!!!! mDrumKit is NULL \n");
        return false;
    }
    CEventInfo event;
    event.mKind = EventNote;
    event.mUserData = user;
    CEventInfo* stored = AddPrepareEvent(event);
    // A note number the kit does not assign still takes its time as a silent event, so later
    // deltas stay aligned.
    if (const CDrumKit::CNote* kitNote = list.mKit->mKit.GetKitNote(note.note)) {
        stored->mNote = *kitNote;
        // The kit level is scaled by the velocity table: velocity 63 multiplies it by 64/256.
        stored->mNote.mLevel *= mVelocityTable[note.velocity & 0x7F] / 256.0;
    } else {
        stored->mKind = EventSilentNote;
    }
    SetPrepareFrame(*stored, deltaTicks);
    return true;
}

bool CPreview::PrepareTempo(unsigned long tempo, long deltaTicks, CEventInfo::CUserData user)
{
    if (mPrepareTarget < 0) {
        TRACE("!!!!! mPrepareTarget=%#x \n", 0);
        return false;
    }
    // Tempo 0 becomes 1 to keep SetPrepareFrame's division finite; no event is added and its delta
    // ticks are dropped.
    if (tempo == 0) {
        mPrepareTempo = 1;
        return true;
    }
    // Set before SetPrepareFrame, so this event's own delta is already measured at the new tempo.
    mPrepareTempo = tempo;
    CEventInfo event;
    event.mKind = EventTempo;
    event.mUserData = user;
    SetPrepareFrame(*AddPrepareEvent(event), deltaTicks);
    return true;
}

bool CPreview::PrepareEvent(EEvent kind, long deltaTicks, CEventInfo::CUserData user)
{
    if (mPrepareTarget < 0) {
        TRACE("!!!!! mPrepareTarget=%#x \n", 0);
        return false;
    }
    CEventInfo event;
    event.mKind = kind;
    event.mUserData = user;
    SetPrepareFrame(*AddPrepareEvent(event), deltaTicks);
    return true;
}

// ---- playing

void CPreview::SwitchTargetLocked()
{
    // The list just prepared becomes the parse list and the other becomes the prepare target from
    // frame 0; the parse list takes the last prepare tempo, and rate 1000 plays it unscaled.
    if (mPrepareTarget == 0) {
        mParseList.store(0, std::memory_order_release);
        mPrepareTarget = 1;
    } else {
        mPrepareTarget = 0;
        mParseList.store(1, std::memory_order_release);
    }
    mPrepareFrame = 0.0;
    mListTempo.store(mPrepareTempo, std::memory_order_relaxed);
    mTempoRate.store(1000, std::memory_order_relaxed);
}

void CPreview::SwitchTarget()
{
    GT::IMutex::CLock lock(*mMutex);
    SwitchTargetLocked();
}

void CPreview::Start_(bool switchTarget)
{
    if (mPrepareTarget < 0) {
        return;
    }
    {
        GT::IMutex::CLock lock(*mMutex);
        if (switchTarget) {
            SwitchTargetLocked();
        } else {
            // Without a switch the other list plays as it is and the prepare target keeps its
            // role.
            mParseList.store(1 - mPrepareTarget, std::memory_order_release);
        }
        // Parsing restarts at the first event with no carry, and the progress count restarts at 0
        // so list frames and progress frames line up.
        mParseIndex = 0;
        mCarry = 0.0;
        if (IOutput* output = GetOutput()) {
            output->ResetProgressFrame();
        }
    }
    // Outside the preview's lock: the IO thread takes it while the output waits for that thread.
    if (IOutput* output = GetOutput()) {
        output->WakeOutput();
    }
    IListener::Fire(IListener::EventStarted);
}

void CPreview::StopLocked()
{
    // Both lists are emptied, but the prepare target keeps its index and the prepare tempo is
    // untouched.
    mParseList.store(-1, std::memory_order_release);
    mParseIndex = 0;
    for (CEventList& list : mLists) {
        list.mEvents.clear();
        list.mEndFrame = 0.0;
    }
}

void CPreview::Stop_()
{
    {
        GT::IMutex::CLock lock(*mMutex);
        StopLocked();
    }
    IListener::Fire(IListener::EventStopped);
}

bool CPreview::ParseEventLocked(long frame, long frames)
{
    const int parse = mParseList.load(std::memory_order_relaxed);
    if (parse < 0) {
        return false;
    }
    CEventList& list = mLists[static_cast<std::size_t>(parse)];
    const unsigned long rate = mTempoRate.load(std::memory_order_relaxed);
    const double blockStart = static_cast<double>(frame) + mCarry;
    const double blockEnd = blockStart + static_cast<double>(frames);
    IOutput* output = GetOutput();
    const std::size_t count = list.mEvents.size();
    for (; mParseIndex < count; ++mParseIndex) {
        const CEventInfo& e = list.mEvents[mParseIndex];
        // A list frame is scaled by 1000/rate into progress frames: at rate 1500 an event at frame
        // 30000 is due at 20000.
        const std::uint64_t due = rate == 1000 ? e.mFrame : static_cast<std::uint64_t>(e.mFrame) * 1000u / rate;
        // Events are in frame order, so the first one due at or after the block's end stops the
        // scan; mParseIndex keeps the place for the next block.
        if (static_cast<double>(due) >= blockEnd) {
            return false;
        }
        if (e.mKind == EventNote && output != nullptr) {
            CDrumKit::AddNoteVoice(output->GetSynthesizer(), e.mNote, 1);
        }
    }
    // The next list begins where this one ended, not at the block's start.
    const double end = rate == 1000 ? list.mEndFrame : list.mEndFrame * 1000.0 / static_cast<double>(rate);
    // The carry is how far the block start lies past the list's end, bounded by one block: a
    // 16-frame block at 992 and a list ending at 1000 give -8, so the next list's events before
    // its frame 8 fall in that same block; an empty list hands on none.
    mCarry = count == 0 ? 0.0 : std::clamp(blockStart - end, -static_cast<double>(frames), static_cast<double>(frames));
    mParseIndex = 0;
    if (output != nullptr) {
        output->ResetProgressFrame();
    }
    // Returning true with the parse list cleared tells DoParseAtPreRendering to prepare and swap
    // in the next pass.
    mParseList.store(-1, std::memory_order_release);
    return true;
}

void CPreview::ParseEvent(long frame, long frames)
{
    // The output's wake takes the audio system's lock, which its IO thread holds while it waits
    // for this one: the voices sounded here wake it once this lock is let go, as Start_ does.
    CSynthesizeGenerator::StHoldVoiceAdded held;
    {
        GT::IMutex::CLock lock(*mMutex);
        ParseEventLocked(frame, frames);
    }
    if (IOutput* output = GetOutput(); output != nullptr && held.WasAdded()) {
        output->WakeOutput();
    }
}

void CPreview::DoParseAtPreRendering(long frame, long frames)
{
    // Checked without the lock so a block with nothing playing costs no locking.
    if (mParseList.load(std::memory_order_acquire) < 0) {
        return;
    }
    // Parsing, the next pass and the swap form one step, so the main thread's stop and start
    // never fall between them.
    GT::IMutex::CLock lock(*mMutex);
    // The next list begins inside this block, where the last one ended, so its first events may
    // be due in this block too. A few rounds at most: passes that end at once must not spin.
    long blockFrame = frame;
    // Each round whose list ran out gets the active previewer's next pass, swaps it in and parses
    // it from frame 0 of the restarted progress, so at most four lists can end within one block.
    for (int round = 0; round < 4 && ParseEventLocked(blockFrame, frames); ++round) {
        APreviewer::PrepareNextPassOfActive();
        SwitchTargetLocked();
        blockFrame = 0; // the count restarted with the progress
    }
}

void CPreview::SetTempoRate(unsigned long tempo)
{
    GT::IMutex::CLock lock(*mMutex);
    const unsigned long listTempo = mListTempo.load(std::memory_order_relaxed);
    // No list has been switched in yet, so there is no tempo to scale against.
    if (listTempo == 0) {
        return;
    }
    // The rate is in thousandths of the list's tempo: list tempo 1200 and new tempo 1800 give
    // 1500.
    const unsigned long rate = static_cast<std::uint32_t>(static_cast<std::uint64_t>(tempo) * 1000u / listTempo);
    if (rate == 0) {
        return; // a rate of 0 would stop time and divide by zero
    }
    mTempoRate.store(rate, std::memory_order_relaxed);
}

long CPreview::FrameToParseTick(long frame) const
{
    // Converts at the list's own tempo, then scales by the rate: at rate 1500, 22050 frames are 96
    // list ticks × 1.5 = 144 ticks.
    const std::int64_t tick =
        static_cast<std::int64_t>(FrameToTick(frame, mTicksPerQuarter, mListTempo.load(std::memory_order_relaxed),
                                              mSampleRate));
    const unsigned long rate = mTempoRate.load(std::memory_order_relaxed);
    if (rate != 1000) {
        return static_cast<long>(static_cast<std::int64_t>(rate) * tick / 1000);
    }
    return static_cast<long>(tick);
}

CPreview::EEvent CPreview::FindFeedbackEventInfo(long frame, long* index, unsigned long* count,
                                                 CEventInfo::CUserData* user, unsigned long* eventFrame) const
{
    if (index != nullptr) {
        *index = -1;
    }
    if (count != nullptr) {
        *count = 0;
    }
    auto nothing = [&](unsigned long at) {
        if (user != nullptr) {
            *user = CEventInfo::CUserData(-1, -1, -1);
        }
        if (eventFrame != nullptr) {
            *eventFrame = at;
        }
        return EventSilentNote;
    };
    GT::IMutex::CLock lock(*mMutex);
    const int parse = mParseList.load(std::memory_order_relaxed);
    if (parse < 0) {
        // Nothing plays: index -1 and the all-ones frame.
        return nothing(0xFFFFFFFFul);
    }
    const auto& events = mLists[static_cast<std::size_t>(parse)].mEvents;
    const unsigned long rate = mTempoRate.load(std::memory_order_relaxed);
    // The play frame is scaled by rate/1000 into list frames, the inverse of the due-frame scaling
    // in ParseEventLocked.
    std::uint32_t at = static_cast<std::uint32_t>(frame);
    if (rate != 1000) {
        const double scaled = std::trunc(static_cast<double>(frame) * static_cast<double>(rate) / 1000.0);
        at = static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled));
    }
    std::size_t reached = 0;
    while (reached < events.size() && events[reached].mFrame <= at) {
        ++reached;
    }
    if (count != nullptr) {
        *count = events.size();
    }
    // Before the first event: index 0, frame 0 and the silent-note result.
    if (reached == 0) {
        if (index != nullptr) {
            *index = 0;
        }
        return nothing(0);
    }
    // Once every event has been reached, the list counts as ended and the result is the all-ones
    // frame with no user data.
    if (reached == events.size()) {
        return nothing(0xFFFFFFFFul);
    }
    const CEventInfo& e = events[reached - 1];
    if (index != nullptr) {
        *index = static_cast<long>(reached - 1);
    }
    if (user != nullptr) {
        *user = e.mUserData;
    }
    if (eventFrame != nullptr) {
        *eventFrame = e.mFrame;
    }
    return e.mKind;
}
