// A pattern preview played by the player into a null sink, recorded from the
// sink's monitor with parec: the notes must sound one tempo step apart.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "General/Com/DrumKit.h"
#include "General/Com/Pattern.h"
#include "General/Com/Player.h"
#include "General/Com/Preview.h"
#include "General/Com/Previewer.h"
#include "Library/SL/Linux/CaAudioDeviceFacade.h"
#include "Library/SL/Linux/Device.h"
#include "Library/SL/Linux/DeviceIO.h"
#include "Tests/General/PreviewTestSupport.h"
#include "Tests/Library/SLAudio/AudioServer.h"

using AudioTest::CFacadeWithDefault;
using AudioTest::CNullSink;
using AudioTest::CRecorder;
using AudioTest::WaitFor;

TEST(PatternPreviewRecording, NotesSoundOneTempoStepApart)
{
    QX_REQUIRE_AUDIO_SERVER();
    CNullSink sink("qx_preview_recording_test");
    ASSERT_TRUE(WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(sink.Name(), false) != 0; }));

    // A short full-scale click as the snare's wave.
    std::vector<double> click(200, 0.0);
    for (std::size_t i = 0; i < 64; ++i)
        click[i] = 0.9;
    QxTest::CacheWave("test.click", click);
    QxTest::SSnareKit snareKit("test.click");
    CDrumKit& kit = snareKit.kit;

    // Eighth notes through one 4/4 measure at 120.0 beats a minute: 11,025 frames apart.
    constexpr long kInterval = 11025;
    CPattern pattern;
    for (std::uint32_t tick = 0; tick < 384; tick += 48)
        pattern.GetNotes().push_back(SEQNote{tick, 24, 38, 127});

    CPlayer player(std::make_shared<CFacadeWithDefault>(sink.Name()));
    Preview()->SetOutput(&player);
    Preview()->SetDrumKit(kit);
    PatternPreviewer()->SetPattern(&pattern);

    const auto path = std::filesystem::temp_directory_path()
        / ("qx_preview_recording_" + std::to_string(getpid()) + ".raw");
    // Two recorders side by side: see STiming.
    CRecorder recorder(sink.Name() + ".monitor", path);
    CRecorder second(sink.Name() + ".monitor", path.string() + ".second");
    if (!recorder.IsRunning() || !second.IsRunning())
        QX_NEED_MISSING("parec cannot be started (pulseaudio-utils)");
    ASSERT_TRUE(WaitFor([&] { return AudioTest::LeftChannel(path).size() > 4410; }, 20000)) << "parec records nothing";
    ASSERT_TRUE(WaitFor([&] { return AudioTest::LeftChannel(path.string() + ".second").size() > 4410; }, 20000))
        << "parec records nothing";

    CPlayer::EError error = CPlayer::eNoDevice;
    ASSERT_TRUE(player.Start(&error));
    // The null sink may take its idle block (up to 2 s) before it mixes a new stream.
    ASSERT_TRUE(WaitFor([&] { return player.GetProgressFrame() > 4410; }, 5000));
    const auto read = [&] {
        return Platform::Audio::GetStreamStatistics(CoreAudio::CDevice::NameToDeviceID(sink.Name(), false),
                                                    &CoreAudio::CDeviceIO::CallbackIOProc);
    };
    const std::uint64_t before = read().mFramesWritten;
    ASSERT_TRUE(PatternPreviewer()->Play_(1200));
    // The first note sounds in the first block the IO thread renders after the start: in the
    // stream by now, or in the next request, after what is left of the block it was in and what
    // the decorators and the converter hold.
    const std::uint64_t started = read().mFramesWritten + 1024;
    // The measure's eight notes and the next pass's first, once the server has taken them, and
    // then once it has played them too: where it ran dry it plays what it was given later.
    EXPECT_TRUE(WaitFor([&] { return read().mFramesWritten > started + 8 * kInterval; }, 30000));
    const auto holdsThem = [](const std::vector<std::int16_t>& samples) { return AudioTest::HoldsClicks(samples, 9); };
    const std::vector<std::int16_t> left = recorder.StopOnceItHolds(holdsThem);
    const std::vector<std::int16_t> secondLeft = second.StopOnceItHolds(holdsThem);
    const auto statistics = read();
    PatternPreviewer()->Stop_();
    player.Stop();

    PatternPreviewer()->SetPattern(nullptr);
    Preview()->SetOutput(nullptr);
    Preview()->ClearDrumKit();
    BufferedWaveSamples().RemoveObject("test.click");

    // Either recorder may have caught nothing: the louder recording sets what a click is.
    const int peak = std::max(AudioTest::Peak(left), AudioTest::Peak(secondLeft));
    ASSERT_GT(peak, 1000) << "both recordings are silent";
    // Each note sounds one step after the last, give or take the 16-frame block the sequencer
    // starts notes on (a step is not a whole number of blocks). The first may start a block late
    // as well: the count the blocks are rendered at may restart mid-block.
    const AudioTest::SNotesPlayed notes{9, kInterval, 16, 32, before, started, AudioTest::UnderrunReach(44100)};
    const AudioTest::STiming timing(AudioTest::Onsets(left, peak / 3), AudioTest::Onsets(secondLeft, peak / 3), notes,
                                    statistics);
    // A load that starved the server or both recorders leaves nothing to judge, whatever the run
    // promised: the one skip that stays one everywhere, and it says what spoiled the recording.
    if (!timing.mSpoiledBy.empty())
        GTEST_SKIP() << "timing not judged: " << timing.mSpoiledBy;
    EXPECT_EQ(timing.mFault, "");
    if (!timing.mUnjudged.empty())
        std::cout << "timing judged without " << timing.mUnjudged << "\n";
}
