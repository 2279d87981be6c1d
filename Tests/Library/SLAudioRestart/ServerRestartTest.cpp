// The sound server goes away and comes back while the output plays: on a daemon of the test's own,
// stopped and started again at the same address.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "General/Com/DrumKit.h"
#include "General/Com/PlayerMac.h"
#include "General/Com/Preview.h"
#include "Library/SL/Linux/Device.h"
#include "Tests/General/PreviewTestSupport.h"
#include "Tests/Library/SLAudio/AudioServer.h"
#include "Tests/Library/SLAudio/TestSources.h"

using AudioTest::CFacadeWithDefault;
using AudioTest::CGeneratedSource;
using AudioTest::COwnServer;
using AudioTest::CRecorder;
using AudioTest::StServerAddress;
using AudioTest::WaitFor;

namespace {

namespace fs = std::filesystem;

// The device's name is found by this process's connection to the server.
bool IsListed(const std::string& sink)
{
    return CoreAudio::CDevice::NameToDeviceID(sink, false) != 0;
}

// Starts the test's own server and points this process at it; skips where no daemon can run
// (fails, where the run promised one).
#define QX_START_OWN_SERVER(server, address)                                                                         \
    if (!(server).Start())                                                                                           \
        QX_NEED_MISSING("no PulseAudio daemon of the test's own can be started: " << (server).Log());              \
    const StServerAddress address((server).Address());                                                               \
    QX_REQUIRE_AUDIO_SERVER();                                                                                       \
    ASSERT_TRUE(WaitFor([&] { return IsListed((server).SinkName()); }, 30000))

} // namespace

TEST(ServerRestart, ADeviceReportsItsStreamLostWithTheServerAndTheDeviceIsFoundAgainWhenItIsBack)
{
    COwnServer server("qx_device_restart");
    QX_START_OWN_SERVER(server, address);
    CFacadeWithDefault facade(server.SinkName());
    using CFloatSource = CGeneratedSource<SL::CBitDepth::IdFloat32>;

    std::unique_ptr<SL::IAudioOutDevice> device = facade.CreateOutDevice(server.SinkName());
    auto source = std::make_shared<CFloatSource>(2, -1);
    ASSERT_TRUE(device->Play(source));
    ASSERT_TRUE(WaitFor([&] { return source->FramesRead() > 4410; }, 10000));
    EXPECT_FALSE(device->HasLostStream());

    server.Stop();
    EXPECT_TRUE(WaitFor([&] { return device->HasLostStream(); }, 10000)) << "the stream stopped with the server";
    EXPECT_TRUE(device->IsPlaying()) << "until its owner stops it";
    EXPECT_TRUE(device->Stop());
    EXPECT_FALSE(device->HasLostStream());
    EXPECT_FALSE(device->IsPlaying());

    ASSERT_TRUE(server.Start());
    // The connection comes back when the server is asked for again.
    ASSERT_TRUE(WaitFor([&] { return IsListed(server.SinkName()); }, 30000));
    std::unique_ptr<SL::IAudioOutDevice> again = facade.CreateOutDevice(server.SinkName());
    auto more = std::make_shared<CFloatSource>(2, -1);
    ASSERT_TRUE(again->Play(more));
    EXPECT_TRUE(WaitFor([&] { return more->FramesRead() > 4410; }, 10000)) << "the new stream runs";
    EXPECT_FALSE(again->HasLostStream());
    again->Stop();
}

TEST(ServerRestart, ThePlayerTellsOnceThatItLostTheOutputAndPlaysAgainOnceTheServerIsBack)
{
    COwnServer server("qx_player_restart");
    QX_START_OWN_SERVER(server, address);

    std::vector<double> click(200, 0.0);
    for (std::size_t i = 0; i < 64; ++i)
        click[i] = 0.9;
    QxTest::CacheWave("test.restart.click", click);
    QxTest::SSnareKit snareKit("test.restart.click");
    CPlayerMac player(std::make_shared<CFacadeWithDefault>(server.SinkName()));
    Preview()->SetOutput(&player);

    // A pad hit while the output keeps playing is heard on the server's monitor.
    const fs::path path = fs::temp_directory_path() / ("qx_server_restart_" + std::to_string(getpid()) + ".raw");
    const auto padHitIsHeard = [&] {
        CRecorder recorder(server.SinkName() + ".monitor", path);
        // Hit once the recorder hears the monitor, and until the recording holds the click: a
        // hit while the stream is still being set up may come before the recorder is there.
        if (!recorder.IsRunning() || !WaitFor([&] { return AudioTest::LeftChannel(path).size() > 4410; }, 20000))
            return false;
        return WaitFor(
            [&] {
                EXPECT_FALSE(player.KeepOutput()) << "nothing lost while it plays";
                CDrumKit::AddNoteVoice(player.GetSynthesizer(), *snareKit.Snare(), 1);
                return WaitFor([&] { return AudioTest::Peak(AudioTest::LeftChannel(path)) > 1000; }, 1000);
            },
            20000);
    };

    ASSERT_TRUE(player.Start(nullptr));
    EXPECT_FALSE(player.KeepOutput());
    EXPECT_TRUE(padHitIsHeard()) << "before the server went away";

    server.Stop();
    int told = 0;
    EXPECT_TRUE(WaitFor([&] { return (told += player.KeepOutput()) > 0; }, 10000)) << "the loss is found";
    // Looked after again and again while no server is there: told once only.
    for (int i = 0; i < 20; ++i)
        told += player.KeepOutput();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(player.IsPlaying());

    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(WaitFor([&] { return !player.KeepOutput() && player.IsPlaying(); }, 30000))
        << "the output plays again";
    EXPECT_TRUE(padHitIsHeard()) << "after the server came back";

    // Stopped, it is no longer kept.
    player.Stop();
    EXPECT_FALSE(player.KeepOutput());
    EXPECT_FALSE(player.IsPlaying());

    Preview()->SetOutput(nullptr);
    BufferedWaveSamples().RemoveObject("test.restart.click");
}
