#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "General/Com/Player.h"
#include "Library/SL/Linux/CaAudioDeviceFacade.h"
#include "Library/SL/Linux/Device.h"
#include "Library/SL/Linux/DeviceIO.h"
#include "Tests/Library/SLAudio/AudioServer.h"
#include "Tests/Library/SLAudio/TestSources.h"

using AudioTest::CGeneratedSource;
using AudioTest::CNullSink;
using AudioTest::CRecorder;
using AudioTest::WaitFor;

namespace {

constexpr int kInteger16 = SL::CBitDepth::IdInteger16;

// A catalogue whose default output is a sink of the test's own.
class CCountingFacade : public SL::CCaAudioDeviceFacade {
public:
    explicit CCountingFacade(std::string name) : mName(std::move(name)) {}
    std::string GetDefaultOutDeviceName() const override { return mName; }
    int mCreated = 0;
    std::unique_ptr<SL::IAudioOutDevice> CreateOutDevice(const std::string& name) override
    {
        ++mCreated;
        return SL::CCaAudioDeviceFacade::CreateOutDevice(name);
    }

private:
    std::string mName;
};

class CRecordingListener : public APlayer::IListener {
public:
    void Handle(EEvent event) override { mEvents.push_back(event); }
    std::vector<EEvent> mEvents;
};

class CTextOut : public GT::ITextOut {
public:
    void Write(const std::string& text) override { mText += text; }
    std::string mText;
};

CTextOut sMonitor;

class Player : public ::testing::Test {
protected:
    void SetUp() override
    {
        QX_REQUIRE_AUDIO_SERVER();
        mSink = std::make_unique<CNullSink>("qx_player_test");
        ASSERT_TRUE(mSink->IsLoaded());
        ASSERT_TRUE(WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(mSink->Name(), false) != 0; }));
        mFacade = std::make_shared<CCountingFacade>(mSink->Name());
    }

    std::unique_ptr<CNullSink> mSink;
    std::shared_ptr<CCountingFacade> mFacade;
};

} // namespace

TEST_F(Player, FirstPlayReopensTheDefaultDeviceByNameAndReportsProgress)
{
    APlayer::SetMonitorOutProvider([]() -> GT::ITextOut* { return &sMonitor; });
    sMonitor.mText.clear();
    APlayer player(mFacade);
    APlayer::SetMonitorOutProvider(nullptr);
    EXPECT_EQ(sMonitor.mText, "deviceName='" + mSink->Name() + "' \n");
    EXPECT_TRUE(player.ClassInvariant());
    EXPECT_EQ(mFacade->mCreated, 1);
    EXPECT_TRUE(player.GetOutputDeviceName().empty());
    EXPECT_EQ(player.GetProgressFrame(), 0);

    CRecordingListener listener;
    auto source = std::make_shared<CGeneratedSource<kInteger16>>(2, -1);
    ASSERT_TRUE(player.Play(source));
    // The device made at construction was replaced by one made by name.
    EXPECT_EQ(mFacade->mCreated, 2);
    EXPECT_EQ(player.GetOutputDeviceName(), mSink->Name());
    EXPECT_EQ(listener.mEvents, (std::vector<APlayer::IListener::EEvent>{APlayer::IListener::eStopped,
                                                                          APlayer::IListener::ePlayed}));
    EXPECT_TRUE(player.IsPlaying());

    ASSERT_TRUE(WaitFor([&] { return player.GetProgressFrame() > 4410; }, 5000));
    player.ResetProgressFrame();
    EXPECT_LT(player.GetProgressFrame(), 4410);
    // Selecting the recorded name again leaves the output alone.
    player.SelectOutputDevice(mSink->Name());
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(mFacade->mCreated, 2);

    EXPECT_TRUE(player.Stop());
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(listener.mEvents.back(), APlayer::IListener::eStopped);
    EXPECT_EQ(player.GetProgressFrame(), 0);
}

TEST_F(Player, PlaysAMonoSourceAsStereoAndRefusesWhatItCannotDecorate)
{
    APlayer player(mFacade);
    auto mono = std::make_shared<CGeneratedSource<kInteger16>>(1, -1);
    const auto decorated = player.Decorate(mono);
    ASSERT_TRUE(decorated);
    EXPECT_EQ(decorated->GetAttribute().mChannelCount, 2);
    EXPECT_EQ(decorated->GetAttribute().mBitDepth.GetValue(), SL::CBitDepth::IdFloat32);
    // Not 16-bit integers: nothing to hand the device.
    EXPECT_FALSE(player.Decorate(std::make_shared<CGeneratedSource<SL::CBitDepth::IdFloat32>>(2, -1)));
    EXPECT_FALSE(player.Play(std::make_shared<CGeneratedSource<SL::CBitDepth::IdFloat32>>(2, -1)));
    EXPECT_FALSE(player.Play(nullptr));

    ASSERT_TRUE(player.Play(mono));
    ASSERT_TRUE(WaitFor([&] { return mono->FramesRead() > 4410; }, 5000));
    // Device frames are stereo frames of the mono source's frames.
    const long progress = player.GetProgressFrame();
    EXPECT_GT(progress, 0);
    EXPECT_LE(progress, mono->FramesRead());
    player.Stop();
}

TEST(PlayerWithoutDevice, StartsNothingAndSaysSo)
{
    // A catalogue that names no default device and makes none.
    class CEmptyFacade : public SL::CCaAudioDeviceFacade {
    public:
        std::string GetDefaultOutDeviceName() const override { return {}; }
        std::unique_ptr<SL::IAudioOutDevice> CreateOutDevice(const std::string&) override { return nullptr; }
    };
    APlayer player(std::make_shared<CEmptyFacade>());
    auto source = std::make_shared<CGeneratedSource<kInteger16>>(2, -1);
    EXPECT_FALSE(player.ClassInvariant());
    EXPECT_FALSE(player.Play(source));
    EXPECT_FALSE(player.IsValidDevice(source.get()));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.GetProgressFrame(), 0);
    EXPECT_TRUE(player.Stop());
    player.ResetProgressFrame();
    player.SetDeviceBufferTime(0.1);
    EXPECT_EQ(player.GetDeviceBufferTime(), 0.1);
}

TEST_F(Player, RecordedPreviewHasItsClicksWhereTheTempoPutsThem)
{
    // Clicks every 11,025 frames: eighth notes at 120 beats a minute.
    constexpr long kInterval = 11025;
    // Two recorders side by side: see STiming.
    const auto path = std::filesystem::temp_directory_path()
        / ("qx_audio_recording_" + std::to_string(getpid()) + ".raw");
    CRecorder recorder(mSink->Name() + ".monitor", path);
    CRecorder second(mSink->Name() + ".monitor", path.string() + ".second");
    if (!recorder.IsRunning() || !second.IsRunning())
        QX_NEED_MISSING("parec cannot be started (pulseaudio-utils)");
    ASSERT_TRUE(WaitFor([&] { return AudioTest::LeftChannel(path).size() > 4410; }, 20000)) << "parec records nothing";
    ASSERT_TRUE(WaitFor([&] { return AudioTest::LeftChannel(path.string() + ".second").size() > 4410; }, 20000))
        << "parec records nothing";

    APlayer player(mFacade);
    auto clicks = std::make_shared<CGeneratedSource<kInteger16>>(2, -1, 0.0, kInterval);
    const auto read = [&] {
        return Platform::Audio::GetStreamStatistics(CoreAudio::CDevice::NameToDeviceID(mSink->Name(), false),
                                                    &CoreAudio::CDeviceIO::CallbackIOProc);
    };
    ASSERT_TRUE(player.Play(clicks));
    // The source's first frame, the first click, follows whatever silence the stream was handed
    // while it was being set up: it is in the stream by the time Play returns, or comes next.
    const std::uint64_t played = read().mFramesWritten;
    // The null sink may take its idle block (up to 2 s) before it mixes a new stream.
    ASSERT_TRUE(WaitFor([&] { return player.GetProgressFrame() > 9 * kInterval; }, 10000));
    // The first nine clicks, once the server has played them too: where it ran dry it plays what
    // it was given later.
    const auto holdsThem = [](const std::vector<std::int16_t>& left) { return AudioTest::HoldsClicks(left, 9); };
    const std::vector<std::int16_t> samples = recorder.StopOnceItHolds(holdsThem);
    const std::vector<std::int16_t> secondSamples = second.StopOnceItHolds(holdsThem);
    const auto statistics = read();
    player.Stop();

    // A run the server played without running dry, and a recorder kept whole, holds the clicks
    // exactly one tempo step apart.
    const AudioTest::STiming timing(AudioTest::Onsets(samples, 16000), AudioTest::Onsets(secondSamples, 16000),
                                    {9, kInterval, 2, 2, 0, played, AudioTest::UnderrunReach(44100)}, statistics);
    // A load that starved the server or both recorders leaves nothing to judge, whatever the run
    // promised: the one skip that stays one everywhere, and it says what spoiled the recording.
    if (!timing.mSpoiledBy.empty())
        GTEST_SKIP() << "timing not judged: " << timing.mSpoiledBy;
    EXPECT_EQ(timing.mFault, "");
    if (!timing.mUnjudged.empty())
        std::cout << "timing judged without " << timing.mUnjudged << "\n";
}
