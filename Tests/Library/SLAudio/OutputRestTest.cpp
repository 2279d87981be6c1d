// The program's player lets its stream rest while nothing sounds, and a voice or a preview
// brings it back: played into a null sink, recorded from the sink's monitor with parec.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "General/Com/DrumKit.h"
#include "General/Com/Pattern.h"
#include "General/Com/PlayerMac.h"
#include "General/Com/Preview.h"
#include "General/Com/Previewer.h"
#include "Library/SL/Linux/Device.h"
#include "Library/SL/Linux/DeviceIO.h"
#include "Tests/General/PreviewTestSupport.h"
#include "Tests/Library/SLAudio/AudioServer.h"

using AudioTest::CFacadeWithDefault;
using AudioTest::CNullSink;
using AudioTest::CRecorder;
using AudioTest::WaitFor;

namespace {

constexpr std::size_t kClickFrames = 64;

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

// The sink's monitor recorded around one wake, from a rest to the next: one click to hear.
class CWakeRecording {
public:
    CWakeRecording(const std::string& sink, const std::string& name)
        : mPath(std::filesystem::temp_directory_path()
                / ("qx_output_rest_" + name + "_" + std::to_string(getpid()) + ".raw")),
          mRecorder(sink + ".monitor", mPath)
    {
    }

    // Once the recorder hears the monitor: a sound before would go unrecorded.
    bool Hears()
    {
        return mRecorder.IsRunning() && WaitFor([&] { return AudioTest::LeftChannel(mPath).size() > 4410; }, 20000);
    }

    std::vector<std::int16_t> Stop()
    {
        return mRecorder.StopOnceItHolds(
            [](const std::vector<std::int16_t>& left) { return AudioTest::HoldsClicks(left, 1); });
    }

private:
    std::filesystem::path mPath;
    CRecorder mRecorder;
};

// What is wrong with a recording that should hold one click, whole; empty when nothing is.
std::string ClickFault(const std::vector<std::int16_t>& left)
{
    const int peak = AudioTest::Peak(left);
    if (peak <= 1000)
        return "no click: the recording is silent";
    const auto runs = LoudRuns(left, peak / 2);
    std::string found;
    bool whole = runs.size() == 1;
    for (const auto& run : runs) {
        whole = whole && run.second >= kClickFrames - 2;
        found += std::to_string(run.second) + " frames at " + std::to_string(run.first) + " ";
    }
    return whole ? std::string() : "not one click, whole: loud runs " + found;
}

// Underruns in a wake's first blocks that the IO thread, answering in time, did not cause.
std::uint64_t ServerLate(const Platform::Audio::SStreamStatistics& statistics)
{
    return statistics.mWakingUnderruns - statistics.mLateWakeUnderruns;
}

} // namespace

TEST(OutputRest, TheStreamRestsWhileNothingSoundsAndAVoiceOrAPreviewWakesItWhole)
{
    QX_REQUIRE_AUDIO_SERVER();
    CNullSink sink("qx_output_rest_test");
    ASSERT_TRUE(WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(sink.Name(), false) != 0; }));
    const CoreAudio::DeviceId device = CoreAudio::CDevice::NameToDeviceID(sink.Name(), false);
    const auto resting = [&] { return Platform::Audio::IsDeviceResting(device, &CoreAudio::CDeviceIO::CallbackIOProc); };
    const auto statistics = [&] {
        return Platform::Audio::GetStreamStatistics(device, &CoreAudio::CDeviceIO::CallbackIOProc);
    };

    // The snare (note 38) plays a short full-scale click.
    std::vector<double> click(200, 0.0);
    for (std::size_t i = 0; i < kClickFrames; ++i)
        click[i] = 0.9;
    QxTest::CacheWave("test.rest.click", click);
    QxTest::SSnareKit snareKit("test.rest.click");
    CDrumKit& kit = snareKit.kit;
    CDrumKit::CNote* snare = snareKit.Snare();
    CPattern pattern;
    pattern.GetNotes().push_back(SEQNote{0, 24, 38, 127});
    CPlayerMac player(std::make_shared<CFacadeWithDefault>(sink.Name()));
    Preview()->SetOutput(&player);
    Preview()->SetDrumKit(kit);
    PatternPreviewer()->SetPattern(&pattern);
    const auto cleanUp = [&] {
        PatternPreviewer()->SetPattern(nullptr);
        Preview()->SetOutput(nullptr);
        Preview()->ClearDrumKit();
        BufferedWaveSamples().RemoveObject("test.rest.click");
    };

    ASSERT_TRUE(player.Start(nullptr));
    // Silent from the start: once the wait after the last sound is over, the stream rests and
    // nothing pulls the synthesizer any more. Requests the server sent before it took the rest
    // are still answered; after them the synthesizer stays where it is.
    ASSERT_TRUE(WaitFor(resting, 10000));
    long counter = player.GetSynthesizer().GetSampleCounter();
    const bool still = WaitFor(
        [&] {
            const long before = counter;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            counter = player.GetSynthesizer().GetSampleCounter();
            return counter == before;
        },
        10000);
    EXPECT_TRUE(still) << "the resting stream still pulls the synthesizer";
    EXPECT_TRUE(player.IsPlaying());

    // A pad hit: the voice is added while the stream rests, and wakes it. It rests again after
    // the click.
    auto padRecording = std::make_unique<CWakeRecording>(sink.Name(), "pad");
    if (!padRecording->Hears())
        QX_NEED_MISSING("parec records nothing (pulseaudio-utils)");
    const Platform::Audio::SStreamStatistics beforePad = statistics();
    ASSERT_TRUE(CDrumKit::AddNoteVoice(player.GetSynthesizer(), *snare, 1));
    EXPECT_TRUE(WaitFor([&] { return player.GetSynthesizer().GetSampleCounter() > counter + 4410; }, 5000));
    ASSERT_TRUE(WaitFor(resting, 10000));
    const std::vector<std::int16_t> pad = padRecording->Stop();
    const Platform::Audio::SStreamStatistics afterPad = statistics();

    // A preview started while the stream rests plays; its first note is due at once.
    auto previewRecording = std::make_unique<CWakeRecording>(sink.Name(), "preview");
    if (!previewRecording->Hears())
        QX_NEED_MISSING("parec records nothing (pulseaudio-utils)");
    ASSERT_TRUE(PatternPreviewer()->Play_(1200));
    EXPECT_TRUE(WaitFor([&] { return !resting(); }, 5000));
    EXPECT_TRUE(WaitFor([&] { return statistics().mFramesWritten > afterPad.mFramesWritten + 13230; }, 5000));
    PatternPreviewer()->Stop_();
    EXPECT_TRUE(WaitFor(resting, 10000));
    const std::vector<std::int16_t> preview = previewRecording->Stop();
    const Platform::Audio::SStreamStatistics last = statistics();
    player.Stop();
    cleanUp();

    // Three rests and two wakes, none of them run dry. A wake hands the server what was queued
    // before the rest and then the IO thread's answers: where the IO thread took long over them
    // and the server ran dry meanwhile, the sound started later or was cut, and the latency
    // every later sound starts with was raised. A stream that ran dry while resting was left to
    // starve. (A busy machine makes the stream run dry now and then while it plays.)
    EXPECT_EQ(last.mRests, 3u);
    EXPECT_EQ(last.mWakes, 2u);
    EXPECT_EQ(last.mRestingUnderruns, 0u) << last.mUnderruns << " underruns in all";
    EXPECT_EQ(afterPad.mLateWakeUnderruns, 0u)
        << "the pad's wake answered late: the IO thread took up to " << afterPad.mWorstWakeRequestMicroseconds
        << " us over a request, in a buffer of " << afterPad.mGrantedLatencyMicroseconds << " us";
    EXPECT_EQ(last.mLateWakeUnderruns - afterPad.mLateWakeUnderruns, 0u)
        << "the preview's wake answered late: the IO thread took up to " << last.mWorstWakeRequestMicroseconds
        << " us over a request, in a buffer of " << last.mGrantedLatencyMicroseconds << " us";

    // Each click whole: a stream brought back without its first block would cut its start off.
    // The click starts with the first block after its wake. Where the server ran dry there
    // though the IO thread answered in time, the server's own thread was held up: it played
    // silence in place of the click's block and dropped what of it came late. That alone spoils
    // a recording without a fault of the player, and only the click of that wake: where the
    // stream ran dry elsewhere it cut no click, and where the IO thread was late the wake was,
    // judged above.
    const std::string padFault = ClickFault(pad);
    const std::string previewFault = ClickFault(preview);
    const std::uint64_t padServerLate = ServerLate(afterPad) - ServerLate(beforePad);
    const std::uint64_t previewServerLate = ServerLate(last) - ServerLate(afterPad);
    const std::string underruns = "; " + std::to_string(last.mUnderruns) + " underruns in all, "
        + std::to_string(last.mWakingUnderruns) + " of them in a wake's first blocks";
    if (padServerLate == 0) {
        EXPECT_EQ(padFault, "") << "the pad's click" << underruns;
    }
    if (previewServerLate == 0) {
        EXPECT_EQ(previewFault, "") << "the preview's click" << underruns;
    }
    if ((!padFault.empty() && padServerLate > 0) || (!previewFault.empty() && previewServerLate > 0))
        GTEST_SKIP() << "clicks not judged: the server ran dry in a wake's first blocks though the IO thread "
                     << "took at most " << last.mWorstWakeRequestMicroseconds << " us over a request (pad: "
                     << (padFault.empty() ? "whole" : padFault) << ", " << padServerLate << " times; preview: "
                     << (previewFault.empty() ? "whole" : previewFault) << ", " << previewServerLate << " times)";
}

TEST(OutputRest, ParsingOnTheMainThreadWakesTheOutputOnlyOnceThePreviewLockIsLetGo)
{
    QX_REQUIRE_AUDIO_SERVER();
    CNullSink sink("qx_parse_wake_test");
    ASSERT_TRUE(WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(sink.Name(), false) != 0; }));
    std::vector<double> click(200, 0.0);
    for (std::size_t i = 0; i < kClickFrames; ++i)
        click[i] = 0.9;
    QxTest::CacheWave("test.parse.click", click);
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
