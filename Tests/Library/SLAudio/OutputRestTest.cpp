// The program's player lets its stream rest while nothing sounds, and a voice or a preview
// brings it back: played into a null sink, recorded from the sink's monitor with parec.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "General/Com/DrumKit.h"
#include "General/Com/Pattern.h"
#include "General/Com/PlayerMac.h"
#include "General/Com/Preview.h"
#include "General/Com/Previewer.h"
#include "General/Com/Tone.h"
#include "Library/SL/Com/LoopMode.h"
#include "Library/SL/Linux/Device.h"
#include "Library/SL/Linux/DeviceIO.h"
#include "Tests/General/PreviewTestSupport.h"
#include "Tests/Library/SLAudio/AudioServer.h"

using AudioTest::CFacadeWithDefault;
using AudioTest::CNullSink;
using AudioTest::CRecorder;
using AudioTest::WaitFor;
using Platform::Audio::SStreamStatistics;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kClickFrames = 64;
constexpr double kRate = 44100.0;

// A short full-scale click.
std::vector<double> Click()
{
    std::vector<double> click(200, 0.0);
    std::fill(click.begin(), click.begin() + kClickFrames, 0.9);
    return click;
}

// Seconds as milliseconds to a tenth.
std::string Tenths(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds * 1000.0);
    return text;
}

long Milliseconds(Clock::duration duration)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

// The runs of loud frames in a recording, as (start, length).
std::vector<std::pair<std::size_t, std::size_t>> LoudRuns(const std::vector<std::int16_t>& left, int threshold)
{
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (std::abs(static_cast<int>(left[i])) <= threshold)
            continue;
        if (!runs.empty() && runs.back().first + runs.back().second == i)
            ++runs.back().second;
        else
            runs.push_back({i, 1});
    }
    return runs;
}

std::string Describe(const std::vector<std::pair<std::size_t, std::size_t>>& runs)
{
    std::string found;
    for (const auto& run : runs)
        found += std::to_string(run.second) + " frames at " + std::to_string(run.first) + " ";
    return found;
}

// The sink's monitor recorded from construction to Stop, one frame of the file for each frame
// the sink played. A timed one also notes, every half millisecond, how many frames the recorder
// had written by when, which places the recording's frames on the steady clock (FrameTime).
class CMonitorRecording {
public:
    CMonitorRecording(const std::string& sink, const std::string& name, bool timed = false)
        : mPath(std::filesystem::temp_directory_path()
                / ("qx_output_rest_" + name + "_" + std::to_string(getpid()) + ".raw")),
          mRecorder(sink + ".monitor", mPath)
    {
        if (timed)
            mNoter = std::thread([this] { NoteGrowth(); });
    }
    ~CMonitorRecording() { StopNoting(); }
    CMonitorRecording(const CMonitorRecording&) = delete;
    CMonitorRecording& operator=(const CMonitorRecording&) = delete;

    // Once the recorder hears the monitor: a sound before would go unrecorded.
    bool Hears()
    {
        return mRecorder.IsRunning() && WaitFor([&] { return AudioTest::LeftChannel(mPath).size() > 4410; }, 20000);
    }

    // Stopped once it holds the number of clicks given and a tenth of a second after the last.
    std::vector<std::int16_t> Stop(std::size_t clicks = 1)
    {
        std::vector<std::int16_t> left = mRecorder.StopOnceItHolds(
            [&](const std::vector<std::int16_t>& samples) { return AudioTest::HoldsClicks(samples, clicks); });
        StopNoting();
        return left;
    }

    // When the sink took a frame of the recording from the streams it mixes, by the steady clock;
    // of a timed recording, once stopped. The sink takes one frame after the other at the pace of
    // that clock and hands each to its monitor as it takes it; the recorder writes it some time
    // later, never before. So the least of the times the file was seen to grow less the frames it
    // then held bounds where the recording began, however late the recorder writes, and the
    // recorder's prompt writes come close to it: many are seen in the half second up to `until`,
    // which is all that is looked at, so that the places stay those of the frames around it. Nor
    // is growth before `since`, when the streams the sink plays last came or went: the sink takes
    // frames ahead of its clock by as much as the latencies they ask for let it. Frames the
    // recorder loses before a frame place it earlier than it was, never later. Empty where the
    // file was not seen to grow in that time.
    std::optional<Clock::time_point> FrameTime(std::size_t frame, Clock::time_point since,
                                               Clock::time_point until) const
    {
        std::optional<Clock::duration> began;
        for (const SGrowth& growth : mGrowth) {
            if (growth.mAt > until || growth.mAt < since || growth.mAt + kFrameTimeSpan < until)
                continue;
            const Clock::duration at = growth.mAt.time_since_epoch() - Frames(growth.mFrames);
            began = began ? std::min(*began, at) : at;
        }
        if (!began)
            return std::nullopt;
        return Clock::time_point(*began + Frames(frame));
    }

private:
    static constexpr Clock::duration kFrameTimeSpan = std::chrono::milliseconds(500);

    struct SGrowth {
        Clock::time_point mAt;
        std::size_t mFrames;
    };

    static Clock::duration Frames(std::size_t frames)
    {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(frames) / kRate));
    }

    void NoteGrowth()
    {
        std::size_t frames = 0;
        while (!mStopNoting.load()) {
            std::error_code error;
            const std::uintmax_t bytes = std::filesystem::file_size(mPath, error);
            // Taken once the size is known: the frames were written by then.
            const Clock::time_point now = Clock::now();
            if (!error && bytes / 4 != frames) {
                frames = static_cast<std::size_t>(bytes / 4);
                mGrowth.push_back({now, frames});
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    void StopNoting()
    {
        mStopNoting.store(true);
        if (mNoter.joinable())
            mNoter.join();
    }

    std::filesystem::path mPath;
    CRecorder mRecorder;
    std::vector<SGrowth> mGrowth; // the noting thread's until it is stopped
    std::atomic<bool> mStopNoting{false};
    std::thread mNoter;
};

// What is wrong with a recording that should hold one click, whole; empty when nothing is.
std::string ClickFault(const std::vector<std::int16_t>& left)
{
    const int peak = AudioTest::Peak(left);
    if (peak <= 1000)
        return "no click: the recording is silent";
    const auto runs = LoudRuns(left, peak / 2);
    bool whole = runs.size() == 1;
    for (const auto& run : runs)
        whole = whole && run.second >= kClickFrames - 2;
    return whole ? std::string() : "not one click, whole: loud runs " + Describe(runs);
}

// A player on a null sink of its own, the preview's output, whose snare (note 38) sounds the wave
// given at full level. Started at once, unless `start` is false: then by Start.
class CRestingPlayer {
public:
    CRestingPlayer(const std::string& name, const std::vector<double>& wave, bool start = true)
        : mSink(name), mWaveId("test.rest." + name)
    {
        WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(mSink.Name(), false) != 0; });
        mDevice = CoreAudio::CDevice::NameToDeviceID(mSink.Name(), false);
        QxTest::CacheWave(mWaveId, wave);
        mKit = std::make_unique<QxTest::SSnareKit>(mWaveId);
        mPlayer = std::make_unique<CPlayerMac>(std::make_shared<CFacadeWithDefault>(mSink.Name()));
        Preview()->SetOutput(mPlayer.get());
        Preview()->SetDrumKit(mKit->kit);
        if (start)
            Start();
    }
    ~CRestingPlayer()
    {
        mPlayer->Stop();
        PatternPreviewer()->SetPattern(nullptr);
        Preview()->SetOutput(nullptr);
        Preview()->ClearDrumKit();
        BufferedWaveSamples().RemoveObject(mWaveId);
    }
    CRestingPlayer(const CRestingPlayer&) = delete;
    CRestingPlayer& operator=(const CRestingPlayer&) = delete;

    bool Start()
    {
        mStarted = mDevice != 0 && mPlayer->Start(nullptr);
        return mStarted;
    }
    bool IsStarted() const { return mStarted; }
    // The snare's tone, which the next hit plays as it is then.
    CTone& SnareTone() { return mKit->tones[0]; }
    const std::string& SinkName() const { return mSink.Name(); }
    CPlayerMac& Player() { return *mPlayer; }
    bool IsResting() const { return Platform::Audio::IsDeviceResting(mDevice, &CoreAudio::CDeviceIO::CallbackIOProc); }
    bool Rests(int milliseconds = 10000) const
    {
        return WaitFor([&] { return IsResting(); }, milliseconds);
    }
    SStreamStatistics Statistics() const
    {
        return Platform::Audio::GetStreamStatistics(mDevice, &CoreAudio::CDeviceIO::CallbackIOProc);
    }
    // Values the synthesizer has handed out.
    long Pulled() const { return mPlayer->GetSynthesizer().GetSampleCounter(); }
    // A pad hit on the snare, as the pad's thread makes it.
    bool Hit() { return CDrumKit::AddNoteVoice(mPlayer->GetSynthesizer(), *mKit->Snare(), 1); }

private:
    CNullSink mSink;
    std::string mWaveId;
    CoreAudio::DeviceId mDevice = 0;
    std::unique_ptr<QxTest::SSnareKit> mKit;
    std::unique_ptr<CPlayerMac> mPlayer;
    bool mStarted = false;
};

// How often a wake is tried where the server ran dry in its first blocks though the IO thread
// answered in time. A busy machine holds the server's thread up now and then, and where that
// meets a wake the click it brings may be cut without any fault of the player; that is a
// hiccup only where it does not come back at every try.
constexpr int kWakeTries = 4;

// Wakes the resting stream with `wake` and waits with `play` for what it sounds, until the stream
// rests again, recording the sink's monitor meanwhile; again where the server ran dry in the
// wake's first blocks though the IO thread answered in time, until one wake does not. That wake
// brings its click whole and leaves the stream's latency as it was; a wake answered late fails.
// `wakes` counts the wakes made.
void JudgeWakes(CRestingPlayer& player, const std::string& what, const std::function<void()>& wake,
                const std::function<void()>& play, std::uint64_t& wakes)
{
    std::string dry;
    for (int attempt = 1; attempt <= kWakeTries; ++attempt) {
        if (!player.Rests()) {
            ADD_FAILURE() << what << ": the stream does not rest before wake " << attempt;
            return;
        }
        CMonitorRecording recording(player.SinkName(), what + "_" + std::to_string(attempt));
        if (!recording.Hears())
            QX_NEED_MISSING("parec records nothing (pulseaudio-utils)");
        const SStreamStatistics before = player.Statistics();
        wake();
        play();
        const bool rested = player.Rests();
        const std::vector<std::int16_t> left = recording.Stop();
        const SStreamStatistics after = player.Statistics();
        ++wakes;
        EXPECT_TRUE(rested) << what << ": the stream does not rest after wake " << attempt;
        const std::string click = ClickFault(left);
        const std::string underruns = std::to_string(after.mUnderruns - before.mUnderruns) + " underruns, "
            + std::to_string(after.mWakingUnderruns - before.mWakingUnderruns) + " of them in the wake's first blocks";
        // The buffer and the request the judgement of lateness used: the underrun raised the
        // latency after it, and the statistics read now give the raised buffer.
        if (after.mLateWakeUnderruns > before.mLateWakeUnderruns) {
            ADD_FAILURE() << what << "'s wake " << attempt << " answered late: the IO thread took "
                          << after.mWakeUnderrunRequestMicroseconds << " us over a request, in a buffer of "
                          << after.mWakeUnderrunBufferMicroseconds << " us (" << underruns << ")";
            return;
        }
        if (after.mWakingUnderruns == before.mWakingUnderruns) {
            // The click starts with the first block after the wake: a stream brought back without
            // it, or with it in part, cuts its start off.
            EXPECT_EQ(click, "") << what << "'s click, wake " << attempt << " (" << underruns << ")";
            if (after.mUnderruns == before.mUnderruns) {
                EXPECT_EQ(after.mTargetLatencyMicroseconds, before.mTargetLatencyMicroseconds) << what;
                EXPECT_EQ(after.mGrantedLatencyMicroseconds, before.mGrantedLatencyMicroseconds) << what;
            }
            return;
        }
        dry += "\n  wake " + std::to_string(attempt) + ": " + underruns + ", the IO thread taking at most "
            + std::to_string(after.mWakeUnderrunRequestMicroseconds) + " us over a request in a buffer of "
            + std::to_string(after.mWakeUnderrunBufferMicroseconds)
            + " us; click: " + (click.empty() ? "whole" : click);
    }
    ADD_FAILURE() << what << ": every one of " << kWakeTries << " wakes ran the server dry in its first blocks "
                  << "though the IO thread answered in time, which no hiccup of the machine does:" << dry;
}

// While it lives, the player's snare plays a wave of its own through a tone of its own; then the
// player's are back, and no voice plays the wave as it goes.
class StSnareTone {
public:
    StSnareTone(CRestingPlayer& player, const std::vector<double>& wave)
        : mPlayer(player), mTone(player.SnareTone()), mWaveId(mTone.mWaveId + ".own")
    {
        QxTest::CacheWave(mWaveId, wave);
        player.SnareTone() = CTone();
        player.SnareTone().mWaveId = mWaveId;
    }
    ~StSnareTone()
    {
        CSynthesizeGenerator& synth = mPlayer.Player().GetSynthesizer();
        CSynthesizeGenerator::CModifier modifier(synth);
        synth.RemoveVoicesOfWaves(modifier.mLocker, {mWaveId});
        BufferedWaveSamples().RemoveObject(mWaveId);
        mPlayer.SnareTone() = mTone;
    }
    StSnareTone(const StSnareTone&) = delete;
    StSnareTone& operator=(const StSnareTone&) = delete;

private:
    CRestingPlayer& mPlayer;
    CTone mTone;
    std::string mWaveId;
};

// The underruns kept in the statistics, oldest first.
std::vector<SStreamStatistics::SUnderrun> KeptUnderruns(const SStreamStatistics& stream)
{
    constexpr std::size_t kKept = SStreamStatistics::kKeptUnderruns;
    const std::uint64_t kept = std::min<std::uint64_t>(stream.mUnderruns, kKept);
    std::vector<SStreamStatistics::SUnderrun> underruns;
    for (std::uint64_t n = stream.mUnderruns - kept; n < stream.mUnderruns; ++n)
        underruns.push_back(stream.mRecentUnderruns[n % kKept]);
    return underruns;
}

std::string Describe(const std::vector<SStreamStatistics::SUnderrun>& underruns)
{
    std::string places;
    for (const auto& underrun : underruns)
        places += (places.empty() ? "at frames " : ", ") + std::to_string(underrun.mFrame)
            + (underrun.mLate ? " (late)" : "")
            + (underrun.mResting ? " (resting, the rest from " + std::to_string(underrun.mRestFrame) + ")" : "");
    return places.empty() ? "none" : places;
}

// What is wrong with the underruns told while the stream rested; empty where nothing is. A corked
// stream never runs dry. The server may have run dry just before it took the rest and tell so only
// after it said it had (it answers the rest before it tells what its own thread met), which a busy
// machine, holding the server up, brings now and then: that one ran dry on what was written before
// the rest began, at or before its frame. One that ran dry past it had played what came after, as a
// stream left to starve does.
std::string RestingUnderrunFault(const SStreamStatistics& stream)
{
    std::string fault;
    std::uint64_t placed = 0;
    for (const auto& underrun : KeptUnderruns(stream)) {
        if (!underrun.mResting)
            continue;
        ++placed;
        if (underrun.mFrame > underrun.mRestFrame)
            fault += "ran dry at frame " + std::to_string(underrun.mFrame) + ", past the start of its rest at "
                + std::to_string(underrun.mRestFrame) + "; ";
    }
    if (placed < stream.mRestingUnderruns)
        fault += std::to_string(stream.mRestingUnderruns - placed) + " resting underruns not kept, so not placed; ";
    return fault;
}

// Whether the loud runs of a tone's recording hold the tone whole but for silences where the
// server ran dry though the IO thread answered in time: it plays silence there until the stream is
// refilled, and then the rest of the tone. Each silence lies where one of `underruns` puts it in
// the tone (the loud frames heard before it against the underrun's frame past the wake that
// started the tone), within the reach of the server's catching up, which may also mix a little
// again or leave it out.
bool GapsWhereTheServerRanDry(const std::vector<std::pair<std::size_t, std::size_t>>& runs, std::size_t loudFrames,
                              const std::vector<SStreamStatistics::SUnderrun>& underruns, std::uint64_t wakeFrame,
                              std::uint64_t reach)
{
    if (runs.size() < 2)
        return false;
    std::vector<bool> spent(underruns.size(), false);
    std::uint64_t heard = 0;
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        heard += runs[i].second;
        std::size_t by = 0;
        while (by < underruns.size()
               && (spent[by] || underruns[by].mLate || underruns[by].mFrame + reach < wakeFrame + heard
                   || underruns[by].mFrame > wakeFrame + heard + reach))
            ++by;
        if (by == underruns.size())
            return false;
        spent[by] = true;
    }
    heard += runs.back().second;
    const std::uint64_t gaps = runs.size() - 1;
    return heard + 2 + gaps * reach >= loudFrames && heard <= loudFrames + gaps * reach;
}

// How long the calling thread has waited for a processor while it could run, since it began, as
// the kernel counts it; negative where the kernel does not say. A busy machine holds a thread up
// that way; a thread that waits for something sleeps instead, which this leaves out.
std::chrono::nanoseconds WaitedForAProcessor()
{
    const int file = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return std::chrono::nanoseconds(-1);
    char text[128];
    const ssize_t length = read(file, text, sizeof text - 1);
    close(file);
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    if (length <= 0)
        return std::chrono::nanoseconds(-1);
    text[length] = '\0';
    if (std::sscanf(text, "%llu %llu", &running, &waiting) != 2)
        return std::chrono::nanoseconds(-1);
    return std::chrono::nanoseconds(static_cast<std::int64_t>(waiting));
}

// A pad hit as a test made it, and the stream it met.
struct SHit {
    Clock::time_point mAt;
    // When the hit had been made: a busy machine may hold the hitting thread up between the two,
    // and the click comes that much later than mAt without any fault of the player's.
    Clock::time_point mMade;
    // How long of that the thread waited for a processor (negative where the kernel does not say);
    // the rest it spent making the hit, waiting for whatever the hit waited for.
    std::chrono::nanoseconds mPreempted{0};
    bool mAfterRest = false;
    // Of a hit on a resting stream, how long the server took to answer its wake (negative where it
    // did not answer): the stream was taken up again only then.
    std::chrono::microseconds mServer{0};
    std::uint64_t mRests = 0;  // the rests the stream had taken when it was made
    std::uint64_t mBuffer = 0; // the stream's granted latency then, which only underruns raise
    std::uint64_t mAsked = 0;  // the latency it asked for then, the buffer and the sink's own part
    bool mLongest = false;     // the stream then asked for the longest latency it may have
    // The frames written just before and just after it was made: its click begins between.
    std::uint64_t mFrom = 0;
    std::uint64_t mTo = 0;
};

// A hit on the stream as the statistics give it.
SHit HitOn(const SStreamStatistics& stream, bool afterRest)
{
    SHit hit;
    hit.mAfterRest = afterRest;
    hit.mRests = stream.mRests;
    hit.mBuffer = stream.mGrantedLatencyMicroseconds;
    hit.mAsked = stream.mTargetLatencyMicroseconds;
    hit.mLongest = stream.mTargetLatencyMicroseconds >= Platform::Audio::kMaximumLatencyMicroseconds;
    hit.mFrom = stream.mFramesWritten;
    return hit;
}

// Makes the hit on the calling thread, timing it; false where the player refused it.
bool Make(CRestingPlayer& player, SHit& hit)
{
    const std::chrono::nanoseconds waited = WaitedForAProcessor();
    hit.mAt = Clock::now();
    const bool made = player.Hit();
    hit.mMade = Clock::now();
    const std::chrono::nanoseconds waitedSince = WaitedForAProcessor();
    hit.mPreempted = waited.count() < 0 || waitedSince.count() < 0 ? std::chrono::nanoseconds(-1)
                                                                  : waitedSince - waited;
    return made;
}

// Of a hit on a resting stream, once the stream has woken since it had `wakes` wakes: how long the
// server took to answer the wake. False where the stream did not wake.
bool NoteWake(CRestingPlayer& player, std::uint64_t wakes, SHit& hit)
{
    SStreamStatistics stream;
    const bool woke = WaitFor(
        [&] {
            stream = player.Statistics();
            return stream.mWakes > wakes && stream.mLastWakeAnswered;
        },
        5000);
    hit.mServer = woke ? std::chrono::microseconds(stream.mLastWakeAnswerMicroseconds) : std::chrono::microseconds(-1);
    return stream.mWakes > wakes;
}

// The clicks of a recording matched to the hits that made them. Where the server ran dry a click
// may be lost without any fault of the player (the wakes' own test judges them), so the clicks are
// matched to the hits rather than counted off: each hit's is the first heard within 120 ms of one
// offset past it (hits are 150 ms apart at the least), and later by as long as the hitting thread
// took to make the hit; the offset that matches the most hits, the least of those. Hits are timed
// from the first one, clicks from where the recording began.
class CClicksHeard {
public:
    CClicksHeard(const std::vector<std::int16_t>& left, const std::vector<SHit>& hits) : mHits(hits)
    {
        for (const long onset : AudioTest::Onsets(left, 1000))
            mClicks.push_back(onset);
        for (const SHit& hit : hits)
            for (const long click : mClicks) {
                const double candidate = Seconds(click) - MadeAt(hit);
                const auto count = static_cast<std::size_t>(std::count_if(
                    hits.begin(), hits.end(), [&](const SHit& h) { return DelayAt(h, candidate) >= 0.0; }));
                if (count > mMatched || (count == mMatched && candidate < mOffset)) {
                    mMatched = count;
                    mOffset = candidate;
                }
            }
    }

    // Where the click of a hit begins in the recording; -1 where the recording holds none.
    long Click(const SHit& hit) const { return ClickAt(hit, mOffset); }
    // Seconds from the hit to its click, counted as though the recording began with the first hit,
    // taken at the offset given; negative where it holds no click.
    double DelayAt(const SHit& hit, double offset) const
    {
        const long click = ClickAt(hit, offset);
        return click < 0 ? -1.0 : Seconds(click) - MadeAt(hit);
    }
    double Offset() const { return mOffset; }
    std::size_t Matched() const { return mMatched; }

private:
    static constexpr double kWindow = 0.12;

    static double Seconds(long frame) { return static_cast<double>(frame) / kRate; }
    double MadeAt(const SHit& hit) const { return std::chrono::duration<double>(hit.mAt - mHits[0].mAt).count(); }
    static double HeldUp(const SHit& hit) { return std::chrono::duration<double>(hit.mMade - hit.mAt).count(); }

    long ClickAt(const SHit& hit, double offset) const
    {
        const auto click = std::lower_bound(mClicks.begin(), mClicks.end(), MadeAt(hit) + offset,
                                            [](long frame, double at) { return Seconds(frame) < at; });
        return click != mClicks.end() && Seconds(*click) <= MadeAt(hit) + offset + kWindow + HeldUp(hit) ? *click
                                                                                                        : -1;
    }

    const std::vector<SHit>& mHits;
    std::vector<long> mClicks; // where each click of the recording begins
    double mOffset = 0.0;
    std::size_t mMatched = 0;
};

// The hits whose click neither of two recordings side by side holds, where no underrun excuses
// them, one line each; those excused go to `excused`. A busy machine can make a recorder lose
// frames, and a click with them, which the other still holds, while a hit the player lost is
// missing from both. An underrun excuses one unheard hit, whose click would have sounded where the
// server ran dry: from a buffer's length before that frame (what the server mixes again as it
// catches up) to two after it (what it plays late once the stream is refilled). A hit lost
// anywhere else is the player's, whatever ran dry elsewhere; so is one lost beside an underrun the
// IO thread answered late.
std::string UnheardHits(const std::vector<SHit>& hits, const CClicksHeard& first, const CClicksHeard& second,
                        const std::vector<SStreamStatistics::SUnderrun>& underruns, std::string& excused)
{
    const auto reach = AudioTest::UnderrunReach(static_cast<std::uint64_t>(kRate));
    std::vector<bool> spent(underruns.size(), false);
    std::string unexcused;
    for (const SHit& hit : hits) {
        if (first.Click(hit) >= 0 || second.Click(hit) >= 0)
            continue;
        const std::string which = std::string(hit.mAfterRest ? "the hit after a rest" : "the hit in steady play")
            + " at " + Tenths(std::chrono::duration<double>(hit.mAt - hits[0].mAt).count())
            + " ms (its click from frame " + std::to_string(hit.mFrom) + " to " + std::to_string(hit.mTo) + ")";
        std::size_t by = 0;
        while (by < underruns.size()
               && (spent[by] || underruns[by].mLate || underruns[by].mFrame + 2 * reach < hit.mFrom
                   || underruns[by].mFrame > hit.mTo + kClickFrames + reach))
            ++by;
        if (by == underruns.size()) {
            unexcused += "\n  " + which;
            continue;
        }
        spent[by] = true;
        excused += "\n  " + which + ", the server running dry at frame " + std::to_string(underruns[by].mFrame);
    }
    return unexcused;
}

// Whether the server ran dry near where the hit's click was, so that it may have played the click
// late: it plays what comes after late until it has caught up. An underrun the IO thread answered
// late counts only where `late` says.
bool NearAnUnderrun(const SHit& hit, const std::vector<SStreamStatistics::SUnderrun>& underruns, bool late)
{
    const auto reach = AudioTest::UnderrunReach(static_cast<std::uint64_t>(kRate));
    return std::any_of(underruns.begin(), underruns.end(), [&](const SStreamStatistics::SUnderrun& underrun) {
        return (late || !underrun.mLate) && underrun.mFrame + 2 * reach >= hit.mFrom
            && underrun.mFrame <= hit.mTo + kClickFrames + reach;
    });
}

// How much later than the latency it allows (LateHits) a pad hit may reach the sink: the phase of
// the hit against the sink's own blocks, the wake's work after a rest and the recording's clock
// (FrameTime places a frame up to one of the sink's blocks early) take a millisecond or two. A hit
// held back by more than a few milliseconds before its voice is added, a voice that starts late by
// as much, or a buffer longer by as much than the statistics say exceeds it.
constexpr std::chrono::milliseconds kOnTimeMargin(5);

// Of the hits timed, how many there must be at the least for one of them late to pass as a hiccup.
constexpr std::size_t kTimedForAHiccup = 4;

// The recordings of the hits, each with its clicks as matched to them.
using SHeardIn = std::pair<const CMonitorRecording*, const CClicksHeard*>;

// How the hits heard kept to the latency (TimeHits).
struct SOnTime {
    std::string mLate;    // the hits late, one line each; empty where none was
    std::size_t mLateHits = 0;
    std::string mUntimed; // the hits not timed, and why
    std::size_t mTimed = 0;
    // The hits on a resting stream that could be timed but for the server, and of those the ones
    // whose wake the server took longer than the margin to answer.
    std::size_t mOnRestingStream = 0;
    std::size_t mServerHeldUp = 0;
};

// Which hits the sink took more than the margin later than the latency allows after the hit began.
// In steady play the click waits behind what the stream's buffer holds, the latency the server
// granted it. On a resting stream it waits for the server to take the stream up again, and then
// behind the buffer and what the sink took ahead of its clock meanwhile, which the sink's own part
// of the latency bounds: the latency the stream asked for is the two together. A hit's click is
// timed in the recordings that hold it, placed on the steady clock (CMonitorRecording::FrameTime),
// the earlier where both do, since a recorder that lost frames after the click may place it late;
// less when the hit began and the time the hitting thread waited for a processor meanwhile, a busy
// machine's doing. Whatever else the hit waited for counts, and so does all from the voice to the
// sink. Not timed: a hit near where the server ran dry though the IO thread answered in time; one
// whose recordings were not seen to grow before it, since the sink's streams last came or went
// (`since`); and one on a resting stream whose wake the server did not answer, or took longer than
// the margin to: a busy machine held the server up, and how long its sink then took to catch up it
// does not tell (a wake answers in a millisecond or two otherwise).
SOnTime TimeHits(const std::vector<SHit>& hits, const std::vector<SHeardIn>& heard, Clock::time_point since,
                 const std::vector<SStreamStatistics::SUnderrun>& underruns)
{
    const auto milliseconds = [](auto duration) { return Tenths(std::chrono::duration<double>(duration).count()); };
    SOnTime timing;
    for (const SHit& hit : hits) {
        const std::string which = std::string("\n  ")
            + (hit.mAfterRest ? "the hit after a rest" : "the hit in steady play") + " at "
            + milliseconds(hit.mAt - hits[0].mAt) + " ms";
        bool clicked = false;
        std::optional<Clock::duration> delay;
        for (const auto& [recording, clicks] : heard) {
            const long click = clicks->Click(hit);
            clicked = clicked || click >= 0;
            if (click < 0)
                continue;
            if (const auto at = recording->FrameTime(static_cast<std::size_t>(click), since, hit.mAt))
                delay = delay ? std::min(*delay, *at - hit.mAt) : *at - hit.mAt;
        }
        if (!clicked)
            continue; // judged as unheard
        if (!delay) {
            timing.mUntimed += which + ": the recordings that hold its click were not seen to grow before it";
            continue;
        }
        if (NearAnUnderrun(hit, underruns, false)) {
            timing.mUntimed += which + ": the server ran dry near its click";
            continue;
        }
        if (hit.mAfterRest) {
            ++timing.mOnRestingStream;
            if (hit.mServer.count() < 0) {
                timing.mUntimed += which + ": the server did not answer its wake";
                continue;
            }
            if (hit.mServer > kOnTimeMargin) {
                ++timing.mServerHeldUp;
                timing.mUntimed += which + ": the server took " + milliseconds(hit.mServer) + " ms to answer its wake";
                continue;
            }
        }
        ++timing.mTimed;
        const Clock::duration own = *delay - std::chrono::duration_cast<Clock::duration>(hit.mPreempted);
        const std::uint64_t allowed = hit.mAfterRest ? std::max(hit.mAsked, hit.mBuffer) : hit.mBuffer;
        if (own > std::chrono::microseconds(allowed) + kOnTimeMargin) {
            ++timing.mLateHits;
            timing.mLate += which + ": " + milliseconds(own) + " ms (" + milliseconds(*delay) + " ms, the thread "
                + "held up for " + milliseconds(hit.mPreempted) + " ms of it), the server answering its wake in "
                + milliseconds(hit.mServer) + " ms; a buffer of " + std::to_string(hit.mBuffer)
                + " us, the latency asked " + std::to_string(hit.mAsked) + " us";
        }
    }
    return timing;
}

// Fails the test where hits reached the sink late (TimeHits), but for one among several on time,
// or where the server was held up at every wake, which no hiccup of a busy machine does; skips it
// where no hit could be timed.
void JudgeOnTime(const std::vector<SHit>& hits, const std::vector<SHeardIn>& heard, Clock::time_point since,
                 const std::vector<SStreamStatistics::SUnderrun>& underruns, const std::string& found)
{
    if (std::any_of(hits.begin(), hits.end(), [](const SHit& hit) { return hit.mPreempted.count() < 0; })) {
        QxTest::PartNeedMissing("hits not timed: the kernel does not say how long a thread waited for a processor "
                                "(/proc/thread-self/schedstat)");
        return;
    }
    const SOnTime timing = TimeHits(hits, heard, since, underruns);
    // One hit late among several on time is a busy machine's hiccup: what the server's thread or
    // the IO thread waited for a processor at that hit is not taken off. A hit held back, a voice
    // started late or a buffer longer than said makes every hit of its kind late, run after run.
    if (timing.mLateHits == 1 && timing.mTimed >= kTimedForAHiccup)
        std::cout << "one hit of " << timing.mTimed << " timed reached the sink late, a hiccup:" << timing.mLate
                  << "\n  (" << found << ")" << std::endl;
    else
        EXPECT_EQ(timing.mLate, "") << "hits reached the sink more than " << kOnTimeMargin.count()
                                    << " ms later than the latency allows after they began (the buffer in steady "
                                    << "play, the latency asked on a resting stream), what the hitting thread waited "
                                    << "for a processor taken off" << (timing.mUntimed.empty() ? "" : "; not timed:")
                                    << timing.mUntimed << "\n  (" << found << ")";
    if (timing.mOnRestingStream > 0 && timing.mServerHeldUp == timing.mOnRestingStream)
        ADD_FAILURE() << "the server took longer than " << kOnTimeMargin.count() << " ms to answer every wake:"
                      << timing.mUntimed << "\n  (" << found << ")";
    if (timing.mTimed == 0 && !::testing::Test::HasFailure())
        GTEST_SKIP() << "no hit timed:" << timing.mUntimed << "\n  (" << found << ")";
}

// A thread that hits the snare as the stream asks the server to rest, before the server can have
// answered: the IO thread lets it go as it asks, from inside the request that asked, so that the
// hit's wake meets the rest on its way. It hits once each time it is armed.
class CRestStartHitter {
public:
    explicit CRestStartHitter(CRestingPlayer& player) : mPlayer(player), mThread([this] { Run(); })
    {
        Platform::Audio::SetRestAskedForTesting([this] { LetGo(); });
    }
    ~CRestStartHitter()
    {
        Platform::Audio::SetRestAskedForTesting(nullptr);
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mQuit = true;
        }
        mCondition.notify_all();
        mThread.join();
    }
    CRestStartHitter(const CRestStartHitter&) = delete;
    CRestStartHitter& operator=(const CRestStartHitter&) = delete;

    // The next rest the stream asks for lets the thread make the hit.
    void Arm(const SHit& hit)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHit = hit;
        mState = EState::Armed;
    }
    // The hit armed, once made, and whether the player took it; empty where no rest was asked in
    // the time given.
    std::optional<std::pair<SHit, bool>> Made(int milliseconds)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        const bool made = mCondition.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                              [&] { return mState == EState::Made; });
        mState = EState::Idle;
        if (!made)
            return std::nullopt;
        return std::make_pair(mHit, mTaken);
    }

private:
    enum class EState { Idle, Armed, LetGo, Made };

    // On the IO thread, inside the request that asked for the rest: it waits for nothing but the
    // lock, which the other threads hold only for a moment.
    void LetGo()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mState != EState::Armed)
                return;
            mState = EState::LetGo;
        }
        mCondition.notify_all();
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mCondition.wait(lock, [&] { return mQuit || mState == EState::LetGo; });
            if (mQuit)
                return;
            SHit hit = mHit;
            lock.unlock();
            const bool taken = Make(mPlayer, hit);
            lock.lock();
            mHit = hit;
            mTaken = taken;
            if (mState == EState::LetGo)
                mState = EState::Made;
            mCondition.notify_all();
        }
    }

    CRestingPlayer& mPlayer;
    std::mutex mMutex;
    std::condition_variable mCondition;
    EState mState = EState::Idle;
    SHit mHit;
    bool mTaken = false;
    bool mQuit = false;
    std::thread mThread; // last, so that it starts once the rest is ready
};

// Whether a recording holds the click whole from where it begins.
bool WholeClickAt(const std::vector<std::int16_t>& left, long click)
{
    std::size_t loud = 0;
    for (auto i = static_cast<std::size_t>(click); i < left.size() && std::abs(static_cast<int>(left[i])) > 16000; ++i)
        ++loud;
    return loud + 2 >= kClickFrames;
}

} // namespace

TEST(OutputRest, TheStreamRestsWhileNothingSoundsAndAVoiceOrAPreviewWakesItWhole)
{
    QX_REQUIRE_AUDIO_SERVER();
    CRestingPlayer player("qx_output_rest_test", Click());
    ASSERT_TRUE(player.IsStarted());
    CPattern pattern;
    pattern.GetNotes().push_back(SEQNote{0, 24, 38, 127});
    PatternPreviewer()->SetPattern(&pattern);

    // Silent from the start: once the wait after the last sound is over, the stream rests and
    // nothing pulls the synthesizer any more. Requests the server sent before it took the rest
    // are still answered; once they are (nothing pulled for a quarter of a second), not one more
    // comes while the stream rests: watched for six seconds, so that pulls seconds apart are seen
    // here as well as in the statistics, which count them at every rest.
    ASSERT_TRUE(player.Rests());
    const auto pulls = [&] { return std::make_pair(player.Pulled(), player.Statistics().mRequests); };
    auto settled = pulls();
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto before = settled;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            settled = pulls();
            return settled == before;
        },
        5000))
        << "the resting stream pulls the synthesizer at least every quarter of a second";
    const auto watched = Clock::now();
    const bool still = !WaitFor([&] { return pulls() != settled || !player.IsResting(); }, 6000);
    EXPECT_TRUE(still) << "the resting stream pulled the synthesizer again " << Milliseconds(Clock::now() - watched)
                       << " ms after it had settled (resting: " << player.IsResting() << ")";
    EXPECT_TRUE(player.Player().IsPlaying());

    // A pad hit: the voice is added while the stream rests, and wakes it. It rests again after
    // the click.
    std::uint64_t wakes = 0;
    JudgeWakes(
        player, "the pad", [&] { ASSERT_TRUE(player.Hit()); },
        [&] {
            const long from = player.Pulled();
            EXPECT_TRUE(WaitFor([&] { return player.Pulled() > from + 4410; }, 5000));
        },
        wakes);
    if (HasFatalFailure() || IsSkipped())
        return;

    // A preview started while the stream rests plays; its first note is due at once.
    JudgeWakes(
        player, "the preview", [&] { ASSERT_TRUE(PatternPreviewer()->Play_(1200)); },
        [&] {
            EXPECT_TRUE(WaitFor([&] { return !player.IsResting(); }, 5000));
            const std::uint64_t from = player.Statistics().mFramesWritten;
            EXPECT_TRUE(WaitFor([&] { return player.Statistics().mFramesWritten > from + 13230; }, 5000));
            PatternPreviewer()->Stop_();
        },
        wakes);
    if (HasFatalFailure() || IsSkipped())
        return;

    // A rest after each wake, not one request served at any of them once the server had taken
    // it, and no underrun while resting but the race before a rest.
    const SStreamStatistics last = player.Statistics();
    EXPECT_EQ(last.mWakes, wakes);
    EXPECT_EQ(last.mRests, wakes + 1);
    EXPECT_EQ(last.mRestingRequests, 0u) << "requests served while the stream rested, over " << last.mRests
                                         << " rests (" << last.mRequests << " requests in all)";
    EXPECT_EQ(RestingUnderrunFault(last), "")
        << last.mRestingUnderruns << " underruns while resting, over " << last.mRests
        << " rests; underruns " << Describe(KeptUnderruns(last));
}

TEST(OutputRest, APadHitSoundsWithinTheLatencyAndAfterARestAsSoonAsInSteadyPlay)
{
    QX_REQUIRE_AUDIO_SERVER();
    // Started once the recorder hears the sink, so that hits before the stream first rests are
    // recorded too.
    CRestingPlayer player("qx_rest_latency_test", Click(), false);
    // Two recordings side by side: a busy machine can make a recorder lose frames, and a click
    // with them, which the other still holds, while a hit the player lost is missing from both.
    CMonitorRecording recording(player.SinkName(), "latency", true);
    CMonitorRecording second(player.SinkName(), "latency_second", true);
    if (!recording.Hears() || !second.Hears())
        QX_NEED_MISSING("parec records nothing (pulseaudio-utils)");
    ASSERT_TRUE(player.Start());
    const Clock::time_point started = Clock::now();

    std::vector<SHit> hits;
    const auto hit = [&](bool afterRest) {
        const SStreamStatistics stream = player.Statistics();
        hits.push_back(HitOn(stream, afterRest));
        const bool made = Make(player, hits.back());
        hits.back().mTo = player.Statistics().mFramesWritten;
        if (afterRest)
            NoteWake(player, stream.mWakes, hits.back());
        return made;
    };

    // Hits in steady play before the stream first rests: what the ones after several rests are
    // held to. Each keeps it awake for the next.
    constexpr int kFirstHits = 3;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < kFirstHits && player.Statistics().mRests == 0; ++i) {
        ASSERT_TRUE(hit(false));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    // Rounds of two hits: one on the resting stream, which wakes it, and one while it plays.
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(player.Rests());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const bool afterRest : {true, false}) {
            // A busy machine may hold this thread up for the half second after which the stream
            // rests: then the round has no hit in steady play.
            if (!afterRest) {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                if (player.IsResting())
                    break;
            }
            ASSERT_TRUE(hit(afterRest));
        }
    }
    ASSERT_TRUE(player.Rests());
    const std::vector<std::int16_t> left = recording.Stop(hits.size());
    const std::vector<std::int16_t> other = second.Stop(hits.size());
    const SStreamStatistics stream = player.Statistics();

    const CClicksHeard first(left, hits);
    const CClicksHeard another(other, hits);
    const std::size_t matched = static_cast<std::size_t>(std::count_if(
        hits.begin(), hits.end(), [&](const SHit& hit) { return first.Click(hit) >= 0 || another.Click(hit) >= 0; }));
    const std::vector<SStreamStatistics::SUnderrun> underruns = KeptUnderruns(stream);
    const std::string found = std::to_string(matched) + " of " + std::to_string(hits.size()) + " hits heard ("
        + std::to_string(first.Matched()) + " and " + std::to_string(another.Matched()) + " in the two recordings); "
        + std::to_string(stream.mUnderruns) + " underruns, " + std::to_string(stream.mLateUnderruns)
        + " of them answered late, " + Describe(underruns);
    std::string excused;
    const std::string unexcused = UnheardHits(hits, first, another, underruns, excused);
    if (!unexcused.empty())
        ADD_FAILURE() << "hits went unheard where the server did not run dry with the IO thread in time:" << unexcused
                      << "\n  (" << found << ")";

    // Every hit heard reaches the sink within the latency, in steady play as after a rest.
    JudgeOnTime(hits, {{&recording, &first}, {&second, &another}}, started, underruns, found);
    if (IsSkipped())
        return;

    // From a hit to its sound as the first recording places its click against the others: the
    // sink plays one frame of the recording after the other at its clock, so a click's frame in
    // the recording gives when it was played, up to where the recording began, the same for every
    // hit. The difference between the two kinds of hit needs no more: the best of each kind, since
    // a busy machine only ever adds delay (to the test's thread between the time taken and the hit,
    // to the parts between the hit and the sound), and one hit of each kind that met no such delay
    // is enough for the comparison. The two kinds share the stream's buffer, which the stream
    // lengthens after an underrun (by 10 ms): hits are compared only with those made with the same
    // buffer.
    const double offset = first.Offset();
    const auto clickOf = [&](const SHit& hit, double at) { return first.DelayAt(hit, at); };
    const auto reach = AudioTest::UnderrunReach(static_cast<std::uint64_t>(kRate));

    struct SBest {
        double mAfterRest = 1e9;
        double mSteady = 1e9;
    };
    std::vector<std::pair<std::uint64_t, SBest>> best;
    std::string delays;
    for (const SHit& hit : hits) {
        const double delay = clickOf(hit, offset);
        delays += (hit.mAfterRest        ? "\n  after a rest "
                   : hit.mRests == 0 ? "\n  before the first rest "
                                     : ", in steady play ")
            + (delay < 0.0 ? std::string("unheard") : Tenths(delay) + " ms")
            + " (buffer " + std::to_string(hit.mBuffer) + " us)";
        if (delay < 0.0)
            continue;
        auto era = std::find_if(best.begin(), best.end(), [&](const auto& b) { return b.first == hit.mBuffer; });
        if (era == best.end())
            era = best.insert(best.end(), {hit.mBuffer, SBest()});
        double& kind = hit.mAfterRest ? era->second.mAfterRest : era->second.mSteady;
        kind = std::min(kind, delay);
    }
    // How much later the best hit after a rest sounded than the best in steady play. The margin
    // holds the phase of a hit in steady play against the stream's requests (a request's length,
    // a few milliseconds, as the stream keeps its buffer full) and the wake's own work; a wake
    // held back by tens of milliseconds exceeds it whatever the load.
    constexpr double kMargin = 0.02;
    double later = 1e9;
    for (const auto& era : best)
        if (era.second.mAfterRest < 1e8 && era.second.mSteady < 1e8)
            later = std::min(later, era.second.mAfterRest - era.second.mSteady);
    if (later > 1e8) {
        if (!unexcused.empty() || excused.empty())
            FAIL() << "no buffer length had hits of both kinds heard:" << delays;
        GTEST_SKIP() << "hits not timed: the server ran dry though the IO thread answered in time, and no buffer "
                     << "length had hits of both kinds heard (" << found << "):" << delays << "\n  unheard:" << excused;
    }
    EXPECT_LT(later, kMargin) << "the best hit after a rest sounded " << Tenths(later)
                              << " ms after the best in steady play, delays counted "
        << "from where the recording began:" << delays << "\n  " << found;

    // Nor does a wake leave the stream a longer buffer than steady play had before the stream
    // first rested, which would make hits after a rest and in steady play later alike: hits in
    // steady play after several rests sound no later than the best before the first, but for what
    // underruns meanwhile raised the buffer by, as the server granted it. The buffer is compared
    // at each length it had after the rests, each length's best of two hits at least, since a
    // wake's longer buffer hides behind a raise that reaches it. Between hits of one kind only
    // their phase against the stream's requests differs, a request's length at most (a few
    // milliseconds), so the margin is half the one above, which also holds the wake's own work.
    // A hit whose click was near where the server ran dry is not timed: the server plays what
    // comes after late until it has caught up.
    constexpr std::uint64_t kSeveralRests = 3;
    constexpr int kEraHits = 2;
    constexpr double kSteadyMargin = kMargin / 2;
    const auto steady = [&](const SHit& hit) {
        return !hit.mAfterRest && clickOf(hit, offset) >= 0.0
            && std::none_of(underruns.begin(), underruns.end(), [&](const SStreamStatistics::SUnderrun& underrun) {
                   return underrun.mFrame + 2 * reach >= hit.mFrom && underrun.mFrame <= hit.mTo + kClickFrames + reach;
               });
    };
    // A delay less the buffer the hit met.
    const auto beyondBuffer = [&](const SHit& hit) {
        return clickOf(hit, offset) - static_cast<double>(hit.mBuffer) / 1e6;
    };
    double before = 1e9;
    for (const SHit& hit : hits)
        if (hit.mRests == 0 && steady(hit))
            before = std::min(before, beyondBuffer(hit));
    if (before > 1e8 && HasFailure())
        return;
    if (before > 1e8)
        GTEST_SKIP() << "the latency after rests not judged: no hit in steady play was heard before the stream "
                     << "first rested away from where the server ran dry (a busy machine held this thread up for "
                     << "the half second before it rests, or the server ran dry there):" << delays << "\n  " << found;
    std::vector<std::pair<std::uint64_t, std::pair<double, int>>> after; // a buffer, its best and its hits
    for (const SHit& hit : hits) {
        if (hit.mRests < kSeveralRests || !steady(hit))
            continue;
        auto era = std::find_if(after.begin(), after.end(), [&](const auto& a) { return a.first == hit.mBuffer; });
        if (era == after.end())
            era = after.insert(after.end(), {hit.mBuffer, {1e9, 0}});
        era->second.first = std::min(era->second.first, beyondBuffer(hit));
        ++era->second.second;
    }
    // Once underruns have raised the buffer to the longest the stream may ask for, no wake can
    // leave it longer: those lengths tell nothing.
    const auto longest = [&](std::uint64_t buffer) {
        return std::any_of(hits.begin(), hits.end(),
                           [&](const SHit& hit) { return hit.mBuffer == buffer && hit.mLongest; });
    };
    std::string grown;
    bool judged = false;
    bool raisedToTheLongest = false;
    for (const auto& era : after) {
        if (era.second.second < kEraHits)
            continue;
        if (longest(era.first)) {
            raisedToTheLongest = true;
            continue;
        }
        judged = true;
        if (era.second.first - before >= kSteadyMargin)
            grown += "\n  with a buffer of " + std::to_string(era.first) + " us, " + Tenths(era.second.first - before)
                + " ms later";
    }
    if (!judged) {
        if (HasFailure())
            return;
        GTEST_SKIP() << "the latency after rests not judged: no buffer length had " << kEraHits << " hits in steady "
                     << "play heard after " << kSeveralRests << " rests away from where the server ran dry"
                     << (raisedToTheLongest ? " short of the longest buffer, to which underruns had raised it" : "")
                     << " (" << found << "):" << delays;
    }
    EXPECT_EQ(grown, "") << "hits in steady play after " << kSeveralRests << " rests sounded later than the best "
                         << "before the first rest, what underruns raised the buffer by taken off:" << delays
                         << "\n  " << found;
}

TEST(OutputRest, AHitAsTheStreamAsksToRestSoundsOnTimeAndTheStreamRestsAndWakesAfterIt)
{
    QX_REQUIRE_AUDIO_SERVER();
    CRestingPlayer player("qx_rest_start_test", Click(), false);
    CMonitorRecording recording(player.SinkName(), "rest_start", true);
    CMonitorRecording second(player.SinkName(), "rest_start_second", true);
    if (!recording.Hears() || !second.Hears())
        QX_NEED_MISSING("parec records nothing (pulseaudio-utils)");
    ASSERT_TRUE(player.Start());
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(player.Rests());

    std::vector<SHit> hits;
    // A hit on the resting stream, from this thread; the stream as it was after the wake.
    const auto hitAndWake = [&](SStreamStatistics& stream) {
        stream = player.Statistics();
        hits.push_back(HitOn(stream, true));
        if (!Make(player, hits.back()))
            return false;
        hits.back().mTo = player.Statistics().mFramesWritten;
        const bool woke = NoteWake(player, stream.mWakes, hits.back());
        stream = player.Statistics();
        return woke;
    };

    // Hits at the start of one rest after the other: each click is followed half a second later
    // by the rest that lets the next hit go. Until enough of their wakes have met the rest before
    // the server answered it, or the tries run out: the hitting thread may come after the answer,
    // on a busy machine often, and a hit then wakes a rest like any other.
    constexpr std::uint64_t kMet = 4;
    constexpr int kTries = 24;
    std::uint64_t met = 0;
    int tries = 0;
    SStreamStatistics stream;
    {
        CRestStartHitter hitter(player);
        ASSERT_TRUE(hitAndWake(stream)) << "a hit on the resting stream did not wake it";
        for (; tries < kTries && met < kMet; ++tries) {
            hitter.Arm(HitOn(stream, true));
            const auto made = hitter.Made(10000);
            if (!made) {
                ADD_FAILURE() << "the stream asked for no rest within 10 s of hit " << hits.size() << " ("
                              << (player.IsResting() ? "resting" : "not resting") << ")";
                break;
            }
            ASSERT_TRUE(made->second) << "the player refused hit " << hits.size() + 1;
            hits.push_back(made->first);
            const bool woke = NoteWake(player, stream.mWakes, hits.back());
            const SStreamStatistics after = player.Statistics();
            // Its voice begins in the request that asked for the rest or after it.
            hits.back().mFrom = after.mLastRestFrame;
            hits.back().mTo = after.mFramesWritten;
            met += after.mWakesBeforeRestTaken - stream.mWakesBeforeRestTaken;
            stream = after;
            if (!woke) {
                ADD_FAILURE() << "the hit at the start of rest " << after.mRests << " did not wake the stream ("
                              << (player.IsResting() ? "resting" : "not resting") << ")";
                break;
            }
        }
    }
    if (!HasFailure()) {
        EXPECT_GT(met, 0u) << "no hit's wake met a rest the server had not answered yet, in " << tries << " tries";
    }

    // And the output goes on: the stream rests, and a hit then wakes it and sounds.
    if (!HasFailure()) {
        ASSERT_TRUE(player.Rests()) << "the stream does not rest after the hits at its rests' start";
        EXPECT_TRUE(hitAndWake(stream))
            << "a hit on the resting stream after those at its rests' start did not wake it";
        const std::uint64_t rests = stream.mRests;
        EXPECT_TRUE(WaitFor([&] { return player.Statistics().mRests > rests; }, 10000))
            << "the stream does not rest after the last hit";
    }
    const std::vector<std::int16_t> left = recording.Stop(hits.size());
    const std::vector<std::int16_t> other = second.Stop(hits.size());
    stream = player.Statistics();

    const CClicksHeard first(left, hits);
    const CClicksHeard another(other, hits);
    const std::vector<SStreamStatistics::SUnderrun> underruns = KeptUnderruns(stream);
    const std::string found = std::to_string(hits.size()) + " hits, " + std::to_string(met) + " of whose wakes met "
        + "a rest the server had not answered, in " + std::to_string(tries) + " tries; "
        + std::to_string(first.Matched()) + " and " + std::to_string(another.Matched())
        + " heard in the two recordings; " + std::to_string(stream.mUnderruns) + " underruns, "
        + std::to_string(stream.mLateUnderruns)
        + " of them answered late, " + Describe(underruns);
    std::string excused;
    const std::string unexcused = UnheardHits(hits, first, another, underruns, excused);
    EXPECT_EQ(unexcused, "") << "hits went unheard where the server did not run dry with the IO thread in time"
                             << "\n  (" << found << ")";

    // Each click whole, in one recording at least: the voice begun as the stream asked to rest
    // plays out after the wake, none of it left behind the cork.
    std::string cut;
    for (const SHit& hit : hits) {
        if (NearAnUnderrun(hit, underruns, false))
            continue;
        const long click = first.Click(hit);
        const long otherClick = another.Click(hit);
        if ((click >= 0 || otherClick >= 0) && !(click >= 0 && WholeClickAt(left, click))
            && !(otherClick >= 0 && WholeClickAt(other, otherClick)))
            cut += "\n  hit " + std::to_string(&hit - hits.data() + 1) + ", its click at frames "
                + std::to_string(click) + " and " + std::to_string(otherClick);
    }
    EXPECT_EQ(cut, "") << "clicks not heard whole\n  (" << found << ")";

    JudgeOnTime(hits, {{&recording, &first}, {&second, &another}}, started, underruns, found);
}

TEST(OutputRest, AToneThatRingsPastTheWaitIsHeardWholeAndTheStreamRestsOnlyAfterIt)
{
    QX_REQUIRE_AUDIO_SERVER();
    // Tones of lengths far apart, each longer than the wait after the last sound before a rest, so
    // that a rest at any one time after the hit comes before the end of one of them or long after
    // another's: a square wave at half the full scale, every frame of it loud.
    constexpr std::size_t kSquareFrames = 100;
    const auto square = [](std::size_t frames) {
        std::vector<double> wave(frames, 0.0);
        for (std::size_t i = 0; i < frames; ++i)
            wave[i] = (i / 50) % 2 == 0 ? 0.5 : -0.5;
        return wave;
    };
    struct SCase {
        const char* mWhat;
        std::size_t mLoudFrames;  // the loud frames heard
        std::size_t mVoiceFrames; // how long the voice sounds, its silent end included
        bool mLooped;
    };
    // The one-shot tones end with 200 silent frames; the looped one is a single period of the
    // square, held at full level by its envelope and then cut to nothing within two frames.
    constexpr std::size_t kHeld = 132300;
    const SCase cases[] = {
        {"a tone of 1.5 s", 66150, 66350, false},
        {"a tone of 4 s", 176400, 176600, false},
        {"a looped tone held 3 s by its envelope", kHeld, kHeld + 4, true},
    };
    const long wait = CPlayer::kRestAfterFrames;
    // Where the rest is placed: at the start of the request in which the wait ran out, at most a
    // buffer's length (two, after an underrun's refill) before; a voice begins within one block of
    // where the wake found the stream.
    const auto reach = static_cast<long>(AudioTest::UnderrunReach(static_cast<std::uint64_t>(kRate)));
    constexpr long kBlock = 16;

    // One player for all, its snare's tone made each case's in turn.
    CRestingPlayer player("qx_rest_tone_test", square(kSquareFrames));
    ASSERT_TRUE(player.IsStarted());
    std::string unjudged;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mWhat);
        std::vector<double> wave = square(c.mLooped ? kSquareFrames : c.mLoudFrames);
        if (!c.mLooped)
            wave.resize(c.mVoiceFrames, 0.0);
        StSnareTone snare(player, wave);
        CTone& tone = player.SnareTone();
        if (c.mLooped) {
            tone.mLoopType = SL::CLoopMode::IdForward;
            tone.mLoopPoint = 0;
            tone.mEnvelope = {CTone::SEnvelopePoint{1, 1.0}, CTone::SEnvelopePoint{static_cast<long>(kHeld) - 1, 1.0},
                              CTone::SEnvelopePoint{1, 0.0}, CTone::SEnvelopePoint{0, -1.0}};
        }
        const long toneMilliseconds = static_cast<long>(static_cast<double>(c.mLoudFrames) / kRate * 1000.0);

        // Where the server runs dry while the tone plays, the tone has a gap without any fault of
        // the player's: another try, and where the server ran dry at every one, the sound is not
        // judged.
        constexpr int kTries = 3;
        std::string dry;
        bool judged = false;
        for (int attempt = 1; attempt <= kTries && !judged; ++attempt) {
            ASSERT_TRUE(player.Rests());
            CMonitorRecording recording(player.SinkName(), "tone_" + std::to_string(attempt));
            if (!recording.Hears())
                QX_NEED_MISSING("parec records nothing (pulseaudio-utils)");
            const SStreamStatistics before = player.Statistics();
            const auto hit = Clock::now();
            ASSERT_TRUE(player.Hit());
            ASSERT_TRUE(player.Rests());
            const long rested = Milliseconds(Clock::now() - hit);
            const std::vector<std::int16_t> left = recording.Stop();
            const SStreamStatistics after = player.Statistics();

            // The synthesizer runs ahead of the sound by the stream's buffer only, tens of
            // milliseconds: a rest before the tone's length has passed since the hit came while it
            // still rang.
            EXPECT_GE(rested, toneMilliseconds) << "the stream rested " << rested << " ms after the hit of a "
                                                << toneMilliseconds << " ms tone";
            // One wake and one rest, the rest the wait after the voice ended, counted in the frames
            // of the stream, which a busy machine does not move.
            EXPECT_EQ(after.mWakes - before.mWakes, 1u);
            EXPECT_EQ(after.mRests - before.mRests, 1u);
            const long restAfterEnd = static_cast<long>(after.mLastRestFrame) - static_cast<long>(after.mLastWakeFrame)
                - static_cast<long>(c.mVoiceFrames);
            EXPECT_GE(restAfterEnd, wait - 2 * reach - kBlock)
                << "the stream rested " << restAfterEnd << " frames after the voice ended, the wait being " << wait;
            EXPECT_LE(restAfterEnd, wait + kBlock)
                << "the stream rested " << restAfterEnd << " frames after the voice ended, the wait being " << wait;

            const auto runs = LoudRuns(left, AudioTest::Peak(left) / 2);
            if (runs.size() == 1 && runs[0].second + 2 >= c.mLoudFrames) {
                judged = true;
                break;
            }
            std::vector<SStreamStatistics::SUnderrun> ranDry = KeptUnderruns(after);
            ranDry.erase(ranDry.begin(),
                         ranDry.end() - static_cast<long>(std::min<std::uint64_t>(after.mUnderruns - before.mUnderruns,
                                                                                 ranDry.size())));
            if (GapsWhereTheServerRanDry(runs, c.mLoudFrames, ranDry, after.mLastWakeFrame,
                                         static_cast<std::uint64_t>(reach))) {
                judged = true;
                break;
            }
            const std::string heard = "loud runs " + Describe(runs) + "of a tone of " + std::to_string(c.mLoudFrames)
                + " frames; " + std::to_string(after.mUnderruns - before.mUnderruns) + " underruns, "
                + std::to_string(after.mLateUnderruns - before.mLateUnderruns) + " of them answered late";
            if (after.mUnderruns == before.mUnderruns || after.mLateUnderruns > before.mLateUnderruns) {
                ADD_FAILURE() << "the tone was not heard whole: " << heard;
                judged = true;
                break;
            }
            dry += "\n  try " + std::to_string(attempt) + ": " + heard;
        }
        if (!judged)
            unjudged += std::string("\n") + c.mWhat + ": at every one of " + std::to_string(kTries) + " tries the "
                + "server ran dry while it played though the IO thread answered in time (a busy machine):" + dry;
    }
    if (!unjudged.empty() && !HasFailure())
        GTEST_SKIP() << "not every tone judged by its sound:" << unjudged;
}

TEST(OutputRest, ParsingOnTheMainThreadWakesTheOutputOnlyOnceThePreviewLockIsLetGo)
{
    QX_REQUIRE_AUDIO_SERVER();
    CNullSink sink("qx_parse_wake_test");
    ASSERT_TRUE(WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(sink.Name(), false) != 0; }));
    QxTest::CacheWave("test.parse.click", Click());
    QxTest::SSnareKit snareKit("test.parse.click");
    CPlayerMac player(std::make_shared<CFacadeWithDefault>(sink.Name()));
    Preview()->SetOutput(&player);
    Preview()->SetDrumKit(snareKit.kit);
    ASSERT_TRUE(player.Start(nullptr));

    // A list of snares a tick apart, playing: the IO thread takes the preview lock at every block
    // while it holds the audio system's, and finds nothing due for a long while.
    constexpr long kNotes = 20000;
    CPreview* preview = Preview();
    preview->ResetPrepare();
    preview->PrepareTempo(1200, 0, {});
    for (long i = 0; i < kNotes; ++i)
        preview->PrepareNote(SEQNote{0, 1, 38, 127}, 1, {});
    preview->Start_(true);

    // This thread hands out the notes itself, one a call, each voice waking the output. A wake
    // under the preview lock would wait for the IO thread while it waits for this one: the
    // program would hang, so a watchdog ends it with a failure instead.
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!condition.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
            std::fprintf(stderr, "ParseEvent and the IO thread wait for each other: deadlock\n");
            std::fflush(stderr);
            std::_Exit(1);
        }
    });
    for (long i = 0; i < kNotes; ++i)
        preview->ParseEvent(static_cast<long>(CPreview::TickToFrame(i + 1, 96, 1200, 44100)), 16);
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    condition.notify_all();
    watchdog.join();

    preview->Stop_();
    player.Stop();
    Preview()->SetOutput(nullptr);
    Preview()->ClearDrumKit();
    BufferedWaveSamples().RemoveObject("test.parse.click");
}
