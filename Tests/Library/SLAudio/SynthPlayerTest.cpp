#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "General/Com/Player.h"
#include "Library/SL/Linux/CaAudioDeviceFacade.h"
#include "Library/SL/Linux/Device.h"
#include "Library/SL/Linux/DeviceIO.h"
#include "Platform/Audio/AudioSystem.h"
#include "Tests/Library/SLAudio/AudioServer.h"

using AudioTest::CFacadeWithDefault;
using AudioTest::CNullSink;
using AudioTest::WaitFor;

TEST(SynthPlayer, StartWithoutAnyDeviceFailsWithTheDeviceError)
{
    // The catalogue names a device nobody has: what a machine without sound output gives.
    CPlayer player(std::make_shared<CFacadeWithDefault>("no such device"));
    CPlayer::EError error = CPlayer::eNoError;
    EXPECT_FALSE(player.Start(&error));
    EXPECT_EQ(error, CPlayer::eNoDevice);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(player.Start(nullptr));
}

TEST(SynthPlayer, StartsTheSynthesizerAndRestartsItsCounterWithTheProgress)
{
    QX_REQUIRE_AUDIO_SERVER();
    CNullSink sink("qx_synth_player_test");
    ASSERT_TRUE(WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(sink.Name(), false) != 0; }));
    CPlayer player(std::make_shared<CFacadeWithDefault>(sink.Name()));
    CPlayer::EError error = CPlayer::eNoDevice;
    ASSERT_TRUE(player.Start(&error));
    EXPECT_EQ(error, CPlayer::eNoError);
    EXPECT_TRUE(player.IsPlaying());

    // The device pulls the (silent) synthesizer: its sample counter runs.
    ASSERT_TRUE(WaitFor([&] { return player.GetSynthesizer().GetSampleCounter() > 2 * 4410; }, 5000));
    player.ResetProgressFrame();
    EXPECT_LT(player.GetSynthesizer().GetSampleCounter(), 2 * 4410);
    EXPECT_LT(player.GetProgressFrame(), 4410);

    // Starting again restarts the stream.
    ASSERT_TRUE(player.Start(&error));
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(player.Stop());
    EXPECT_FALSE(player.IsPlaying());
}

TEST(SynthPlayer, SurvivesItsSinkGoingAwayAndPlaysAgainWhenItReturns)
{
    QX_REQUIRE_AUDIO_SERVER();
    auto sink = std::make_unique<CNullSink>("qx_synth_player_gone");
    ASSERT_TRUE(WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(sink->Name(), false) != 0; }));
    CPlayer player(std::make_shared<CFacadeWithDefault>(sink->Name()));
    ASSERT_TRUE(player.Start(nullptr));
    ASSERT_TRUE(WaitFor([&] { return player.GetSynthesizer().GetSampleCounter() > 8820; }, 5000));
    const CoreAudio::DeviceId device = CoreAudio::CDevice::NameToDeviceID(sink->Name(), false);

    sink->Unload();
    ASSERT_TRUE(WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(sink->Name(), false) == 0; }));
    // The output stopped with its device, its stream closed and its callback gone; the player
    // still holds it, unharmed.
    EXPECT_TRUE(WaitFor(
        [&] {
            return !Platform::Audio::GetStreamStatistics(device, &CoreAudio::CDeviceIO::CallbackIOProc).mRunning;
        },
        10000));
    const long counter = player.GetSynthesizer().GetSampleCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(player.GetSynthesizer().GetSampleCounter(), counter);
    EXPECT_TRUE(player.IsPlaying());
    CPlayer::EError error = CPlayer::eNoError;
    // Without its device a new start fails and says so.
    EXPECT_FALSE(player.Start(&error));
    EXPECT_EQ(error, CPlayer::eNoDevice);

    // The device comes back under its name: the player plays on it again.
    sink = std::make_unique<CNullSink>("qx_synth_player_gone");
    ASSERT_TRUE(WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(sink->Name(), false) != 0; }));
    ASSERT_TRUE(WaitFor([&] { return player.Start(&error); }, 3000));
    EXPECT_EQ(error, CPlayer::eNoError);
    EXPECT_TRUE(WaitFor([&] { return player.GetSynthesizer().GetSampleCounter() > 8820; }, 5000));
    player.Stop();
}
