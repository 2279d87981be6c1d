// A pattern preview played by the player into a null sink, recorded from the
// sink's monitor with parec: the notes must sound one tempo step apart.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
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
    CRecorder recorder(sink.Name() + ".monitor", path);
    if (!recorder.IsRunning())
        QX_NEED_MISSING("parec cannot be started (pulseaudio-utils)");

    CPlayer::EError error = CPlayer::eNoDevice;
    ASSERT_TRUE(player.Start(&error));
    // The null sink may take its idle block (up to 2 s) before it mixes a new stream.
    ASSERT_TRUE(WaitFor([&] { return player.GetProgressFrame() > 4410; }, 5000));
    ASSERT_TRUE(PatternPreviewer()->Play_(1200));
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    const auto statistics = Platform::Audio::GetStreamStatistics(
        CoreAudio::CDevice::NameToDeviceID(sink.Name(), false), &CoreAudio::CDeviceIO::CallbackIOProc);
    PatternPreviewer()->Stop_();
    player.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<std::int16_t> left = recorder.Stop();

    PatternPreviewer()->SetPattern(nullptr);
    Preview()->SetOutput(nullptr);
    Preview()->ClearDrumKit();
    BufferedWaveSamples().RemoveObject("test.click");

    const int peak = AudioTest::Peak(left);
    ASSERT_GT(peak, 1000) << "the recording is silent";
    std::vector<long> onsets;
    long quiet = kInterval;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (std::abs(static_cast<int>(left[i])) > peak / 3) {
            if (quiet >= 1000)
                onsets.push_back(static_cast<long>(i));
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    ASSERT_GE(onsets.size(), 5u);
    // Where the server never ran dry and the recorder kept every frame, each note sounds one
    // step after the last, give or take the 16-frame block the sequencer starts notes on (a
    // step is not a whole number of blocks, and the first pass may start mid-block).
    const AudioTest::SOnsetSpacing spacing(onsets, kInterval, 32, statistics.mUnderruns);
    // A load that starved the server or the recorder leaves nothing to judge, whatever the run
    // promised: the one skip that stays one everywhere, and it says what spoiled the recording.
    if (!spacing.mSpoiledBy.empty())
        GTEST_SKIP() << "timing not judged: " << spacing.mSpoiledBy << " (intervals " << spacing.mIntervals << ")";
    EXPECT_EQ(spacing.mOffGrid, 0u) << spacing.mIntervals;
}
