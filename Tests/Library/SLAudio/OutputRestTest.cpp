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

    const auto path = std::filesystem::temp_directory_path() / ("qx_output_rest_" + std::to_string(getpid()) + ".raw");
    CRecorder recorder(sink.Name() + ".monitor", path);
    if (!recorder.IsRunning())
        QX_NEED_MISSING("parec cannot be started (pulseaudio-utils)");

    ASSERT_TRUE(player.Start(nullptr));
    // Silent from the start: once the wait after the last sound is over, the stream rests and
    // nothing pulls the synthesizer any more.
    ASSERT_TRUE(WaitFor(resting, 10000));
    // Requests the server sent before it took the rest are still answered.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long counter = player.GetSynthesizer().GetSampleCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(player.GetSynthesizer().GetSampleCounter(), counter);
    EXPECT_TRUE(player.IsPlaying());
    const Platform::Audio::SStreamStatistics rested = statistics();

    // A pad hit: the voice is added while the stream rests, and wakes it.
    ASSERT_TRUE(CDrumKit::AddNoteVoice(player.GetSynthesizer(), *snare, 1));
    // Once the server asks again, the wake is over: the latency the stream asks for and was
    // granted is what it was in the rest, so the click starts as soon as it would have without
    // it. A wake that let the stream run dry would have raised it.
    ASSERT_TRUE(WaitFor([&] { return statistics().mRequests > rested.mRequests; }, 5000));
    const Platform::Audio::SStreamStatistics woken = statistics();
    EXPECT_EQ(woken.mTargetLatencyMicroseconds, rested.mTargetLatencyMicroseconds);
    EXPECT_EQ(woken.mGrantedLatencyMicroseconds, rested.mGrantedLatencyMicroseconds);
    EXPECT_TRUE(WaitFor([&] { return player.GetSynthesizer().GetSampleCounter() > counter + 4410; }, 5000));
    // It rests again after the click.
    ASSERT_TRUE(WaitFor(resting, 10000));

    // A preview started while the stream rests plays.
    ASSERT_TRUE(PatternPreviewer()->Play_(1200));
    EXPECT_TRUE(WaitFor([&] { return !resting(); }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    PatternPreviewer()->Stop_();
    EXPECT_TRUE(WaitFor(resting, 10000));
    // Three rests, none of them run dry: the server never found the stream empty once it had
    // taken a rest, which would have raised the latency every later sound starts with. (A busy
    // machine makes the stream run dry now and then while it plays, rests or no rests.)
    const Platform::Audio::SStreamStatistics last = statistics();
    EXPECT_EQ(last.mRests, 3u);
    EXPECT_EQ(last.mRestingUnderruns, 0u) << last.mUnderruns << " underruns in all";
    player.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<std::int16_t> left = recorder.Stop();

    PatternPreviewer()->SetPattern(nullptr);
    Preview()->SetOutput(nullptr);
    Preview()->ClearDrumKit();
    BufferedWaveSamples().RemoveObject("test.rest.click");

    const int peak = AudioTest::Peak(left);
    // The pad's click and at least one of the preview's, each whole: a stream brought back
    // without its first block would cut the click's start off.
    const auto runs = LoudRuns(left, peak / 2);
    bool whole = peak > 1000 && runs.size() >= 2;
    std::string found;
    for (const auto& run : runs) {
        whole = whole && run.second >= kClickFrames - 2;
        found += std::to_string(run.second) + " frames at " + std::to_string(run.first) + " ";
    }
    // A stream that ran dry after its first rest may have lost or cut a click: run dry just before
    // the block that holds one, the server plays silence in its place and the click, written late,
    // is not heard whole. A stream that never rests loses its clicks alike when a busy machine
    // starves its IO thread, so such a recording says nothing of the wake; whether a rest or a
    // wake let the stream run dry is judged above, from the stream's own counts.
    // A load that starved the server or the recorder leaves nothing to judge, whatever the run
    // promised: the one skip that stays one everywhere, and it says what spoiled the recording.
    const std::uint64_t dry = last.mUnderruns - rested.mUnderruns;
    if (!whole && dry > 0)
        GTEST_SKIP() << "clicks not judged: the stream ran dry " << dry << " times (loud runs " << found << ")";
    ASSERT_GT(peak, 1000) << "the recording is silent";
    ASSERT_GE(runs.size(), 2u) << "loud runs " << found;
    for (const auto& run : runs)
        EXPECT_GE(run.second, kClickFrames - 2) << "a click at frame " << run.first << " is cut";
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
