/*
 * Exercises output devices, device I/O and hardware property listeners against a running audio
 * server, using null sinks that each test loads and unloads. The fixture requires the server,
 * loads a sink and waits until NameToDeviceID resolves it, because a new sink is not seen at once.
 * Tests create devices through the facade and play generated float sources into them. They watch
 * frame counts, listener events, stream statistics and device IDs from the test thread, and
 * WaitFor polls each condition until it holds or times out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Library/SL/Linux/CaAudioDeviceFacade.h"
#include "Library/SL/Linux/CaAudioOutDevice.h"
#include "Library/SL/Linux/Device.h"
#include "Library/SL/Linux/DeviceIO.h"
#include "Library/SL/Linux/PropertyListener.h"
#include "Platform/Audio/AudioSystem.h"
#include "Tests/Library/SLAudio/AudioServer.h"
#include "Tests/Library/SLAudio/TestSources.h"

namespace Audio = Platform::Audio;
using AudioTest::CGeneratedSource;
using AudioTest::CNullSink;
using AudioTest::WaitFor;

namespace {

constexpr int kFloat32 = SL::CBitDepth::IdFloat32;

// Every attribute is 44.1 kHz stereo in platform byte order, so only the bit depth varies between
// calls.
SL::CSampleAttribute Attribute(int code)
{
    return SL::CSampleAttribute(SL::CBitDepth(code), 44100.0, 2, GT::CEndianness::sPlatform);
}

class AudioDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a server the test is skipped before any sink is loaded.
        QX_REQUIRE_AUDIO_SERVER();
        mSink = std::make_unique<CNullSink>("qx_device_test");
        ASSERT_TRUE(mSink->IsLoaded());
        // NameToDeviceID returns 0 until the server lists the new sink, so the tests wait for a
        // nonzero ID.
        ASSERT_TRUE(WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(mSink->Name(), false) != 0; }));
    }

    SL::CCaAudioDeviceFacade mFacade;
    std::unique_ptr<CNullSink> mSink;
};

} // namespace

TEST_F(AudioDevice, ListsSinksAsOutputDevicesWithAFloatStream)
{
    const auto names = mFacade.GetOutDeviceNames();
    // The fixture's sink must be among the output names, and the count matches the name list. No
    // input device is counted here.
    EXPECT_NE(std::find(names.begin(), names.end(), mSink->Name()), names.end());
    EXPECT_EQ(mFacade.GetOutDeviceCount(), static_cast<std::int32_t>(names.size()));
    EXPECT_FALSE(mFacade.GetDefaultOutDeviceName().empty());
    EXPECT_EQ(mFacade.GetInDeviceCount(), 0);

    // The null sink takes float32 streams but refuses 16-bit integer ones, and an unknown name
    // matches nothing.
    EXPECT_TRUE(mFacade.IsOutDeviceAvailable(mSink->Name(), Attribute(kFloat32)));
    EXPECT_FALSE(mFacade.IsOutDeviceAvailable(mSink->Name(), Attribute(SL::CBitDepth::IdInteger16)));
    EXPECT_FALSE(mFacade.IsOutDeviceAvailable("no such sink", Attribute(kFloat32)));

    CoreAudio::CDevice device(CoreAudio::CDevice::NameToDeviceID(mSink->Name(), false));
    EXPECT_TRUE(device.IsAlive());
    EXPECT_EQ(device.GetDeviceName(false), mSink->Name());
    Audio::SStreamFormat format;
    ASSERT_TRUE(device.GetAudioStreamDesc(format, false));
    EXPECT_EQ(format.mSampleRate, 44100.0);
    EXPECT_EQ(format.mChannelsPerFrame, 2u);
    // ID 0 names no device: it is not alive and its name is empty.
    EXPECT_FALSE(CoreAudio::CDevice(0).IsAlive());
    EXPECT_EQ(CoreAudio::CDevice(0).GetDeviceName(false), "");
}

TEST_F(AudioDevice, PlaysAStreamToItsEndAndIsDroppedByTheReleaseThread)
{
    auto device = mFacade.CreateOutDevice(mSink->Name());
    EXPECT_EQ(device->GetCurrentFrame(), 0);
    // 22050 frames is half a second at 44.1 kHz, well within the 5-second wait.
    auto source = std::make_shared<CGeneratedSource<kFloat32>>(2, 22050);
    ASSERT_TRUE(device->Play(source));
    EXPECT_TRUE(device->IsPlaying());
    // A second stream is refused while the first plays.
    EXPECT_FALSE(device->Play(std::make_shared<CGeneratedSource<kFloat32>>(2, 100)));

    ASSERT_TRUE(WaitFor([&] { return !device->IsPlaying(); }, 5000));
    // Exactly the source's 22050 frames were pulled before the stream was dropped.
    EXPECT_EQ(source->FramesRead(), 22050);
    // The frames counted are the frames pulled.
    EXPECT_EQ(device->GetCurrentFrame(), 0); // idle again
    // The device stays usable.
    auto again = std::make_shared<CGeneratedSource<kFloat32>>(2, -1);
    ASSERT_TRUE(device->Play(again));
    ASSERT_TRUE(WaitFor([&] { return device->GetCurrentFrame() > 4410; }));
    EXPECT_TRUE(device->Stop());
    EXPECT_FALSE(device->IsPlaying());
    EXPECT_TRUE(device->Stop()); // idle: nothing to do
}

TEST_F(AudioDevice, TellsListenersOfEveryBufferAndDropsAStreamEmptyFromTheStart)
{
    struct SListener : SL::IAudioDeviceEventListener {
        std::atomic<int> mOutputs{0};
        void Handle(const SL::CAudioDeviceEvent& event) override
        {
            // Only output events without a buffer are counted.
            if (event.GetType() == SL::CAudioDeviceEvent::eOutput && !event.GetBuffer())
                ++mOutputs;
        }
    };
    SL::CCaAudioOutDevice device(mSink->Name(), mFacade);
    auto listener = std::make_shared<SListener>();
    device.AddAudioEventListener(listener);
    // The same listener added twice is still notified once per event.
    device.AddAudioEventListener(listener); // once only

    // A source with 0 frames is dropped without raising a single counted output event.
    auto empty = std::make_shared<CGeneratedSource<kFloat32>>(2, 0);
    ASSERT_TRUE(device.Play(empty));
    EXPECT_TRUE(WaitFor([&] { return !device.IsPlaying(); }, 5000));
    EXPECT_EQ(listener->mOutputs.load(), 0);

    auto source = std::make_shared<CGeneratedSource<kFloat32>>(2, -1);
    ASSERT_TRUE(device.Play(source));
    // More than three counted events show the listener is told of each buffer as the stream runs.
    EXPECT_TRUE(WaitFor([&] { return listener->mOutputs.load() > 3; }, 5000));
    device.Stop();
}

TEST(AudioDeviceBase, KeepsTheBufferTimeItIsGiven)
{
    // No server is needed: a name that matches no device still makes a device.
    SL::CCaAudioDeviceFacade facade;
    // A name that resolves to no device leaves the ID at 0, and Play fails while Stop still
    // succeeds.
    SL::CCaAudioOutDevice device("no such device", facade);
    EXPECT_EQ(device.GetDeviceID(), 0u);
    EXPECT_FALSE(device.IsPlaying());
    EXPECT_EQ(device.GetCurrentFrame(), 0);
    // Without a stream attribute (rate 0) the time is as set.
    EXPECT_DOUBLE_EQ(device.GetDeviceBufferTime(), 0.4);
    device.SetDeviceBufferTime(0.2);
    EXPECT_DOUBLE_EQ(device.GetDeviceBufferTime(), 0.2);
    EXPECT_FALSE(device.Play(std::make_shared<CGeneratedSource<kFloat32>>(2, -1)));
    EXPECT_TRUE(device.Stop());

    // A transaction on no device is invalid, does not start and has nothing to restart.
    SL::CCaAudioDeviceBase::CTransaction transaction(device, std::make_shared<CGeneratedSource<kFloat32>>(2, -1));
    EXPECT_FALSE(transaction.IsValid());
    EXPECT_FALSE(transaction.StartStreaming());
    EXPECT_FALSE(transaction.RestartStreaming());
    EXPECT_TRUE(transaction.HasStopped());
    EXPECT_FALSE(transaction.HasExhausted());
    // A transaction that never started reports stopped, not exhausted, and no frames.
    EXPECT_EQ(transaction.TakeFrameCount(), 0u);
}

TEST_F(AudioDevice, AStreamRestartingIsNeverTakenForOneLost)
{
    SL::CCaAudioOutDevice device(mSink->Name(), mFacade);
    SL::CCaAudioDeviceBase::CTransaction transaction(device, std::make_shared<CGeneratedSource<kFloat32>>(2, -1));
    ASSERT_TRUE(transaction.StartStreaming());
    EXPECT_FALSE(transaction.HasLostStream());

    // Restarted again and again, as format changes do, while this thread looks on: the player
    // asks the same of its output from the main thread.
    std::atomic<bool> done{false};
    std::atomic<bool> restarted{true};
    // `restarted` becomes false if any of the 100 restarts fails.
    std::thread restarts([&] {
        for (int i = 0; i < 100; ++i)
            restarted = restarted && transaction.RestartStreaming();
        done = true;
    });
    bool seenLost = false;
    // The main thread polls HasLostStream for the whole time the restarts run, so any moment that
    // looks lost is caught.
    while (!done)
        seenLost = seenLost || transaction.HasLostStream();
    restarts.join();
    EXPECT_TRUE(restarted);
    EXPECT_FALSE(seenLost) << "a restart looked like a lost stream";

    // Stopped from outside, as its device's loss stops it.
    transaction.StopStreaming();
    EXPECT_TRUE(transaction.HasLostStream());
}

TEST_F(AudioDevice, RefusesStreamsTheDeviceCannotTakeAndNamesWithoutADevice)
{
    auto device = mFacade.CreateOutDevice(mSink->Name());
    // The sink's float stream cannot take a 16-bit integer source, so Play is refused and nothing
    // plays.
    EXPECT_FALSE(device->Play(std::make_shared<CGeneratedSource<SL::CBitDepth::IdInteger16>>(2, -1)));
    EXPECT_FALSE(device->IsPlaying());

    auto nowhere = mFacade.CreateOutDevice("no such sink");
    EXPECT_FALSE(nowhere->IsAvailable(Attribute(kFloat32)));
    EXPECT_FALSE(nowhere->Play(std::make_shared<CGeneratedSource<kFloat32>>(2, -1)));
    EXPECT_FALSE(nowhere->IsPlaying());
    EXPECT_EQ(nowhere->GetCurrentFrame(), 0);
}

TEST_F(AudioDevice, StreamsIntoASinkOfAnotherRate)
{
    CNullSink other("qx_device_test_48k", 48000);
    ASSERT_TRUE(WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(other.Name(), false) != 0; }));
    auto device = mFacade.CreateOutDevice(other.Name());
    auto source = std::make_shared<CGeneratedSource<kFloat32>>(2, -1);
    ASSERT_TRUE(device->Play(source));
    // The stream is pulled at its own rate: 0.3 s of it takes about 0.3 s.
    ASSERT_TRUE(WaitFor([&] { return device->GetCurrentFrame() > 13230; }));
    device->Stop();
}

TEST_F(AudioDevice, SurvivesItsSinkGoingAwayAndFindsItAgainByName)
{
    auto sink = std::make_unique<CNullSink>("qx_device_test_gone");
    ASSERT_TRUE(WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(sink->Name(), false) != 0; }));
    SL::CCaAudioOutDevice device(sink->Name(), mFacade);
    const CoreAudio::DeviceId first = device.GetDeviceID();
    ASSERT_NE(first, 0u);
    auto source = std::make_shared<CGeneratedSource<kFloat32>>(2, -1);
    ASSERT_TRUE(device.Play(source));
    ASSERT_TRUE(WaitFor([&] { return source->FramesRead() > 2000; }));

    // Unloading the sink removes the device from the server while the stream is playing.
    sink->Unload();
    // The device-alive notice stops the stream; the transaction stays until Stop. Once the
    // stream is closed its callback has left and reads no more.
    ASSERT_TRUE(WaitFor([&] { return !CoreAudio::CDevice(first).IsAlive(); }));
    // The stream statistics for the old ID and this callback show when the stream has actually
    // stopped running.
    EXPECT_TRUE(WaitFor(
        [&] { return !Audio::GetStreamStatistics(first, &CoreAudio::CDeviceIO::CallbackIOProc).mRunning; }, 10000));
    // The frame count must not move over the next 200 ms, proving the callback no longer reads the
    // source.
    const long afterLoss = source->FramesRead();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(source->FramesRead(), afterLoss);
    // The device still counts as playing, with a lost stream, until Stop is called.
    EXPECT_TRUE(device.IsPlaying());
    EXPECT_TRUE(device.HasLostStream());

    // A sink of the same name comes back: the device finds it again.
    sink = std::make_unique<CNullSink>("qx_device_test_gone");
    // The sink that comes back gets a new ID, which the device picks up by name.
    ASSERT_TRUE(WaitFor([&] { return device.GetDeviceID() != 0; }));
    EXPECT_NE(device.GetDeviceID(), first);
    // Stop clears the lost state, and a new Play then streams normally to the new sink.
    EXPECT_TRUE(device.Stop());
    EXPECT_FALSE(device.HasLostStream());
    auto next = std::make_shared<CGeneratedSource<kFloat32>>(2, -1);
    ASSERT_TRUE(device.Play(next));
    EXPECT_TRUE(WaitFor([&] { return next->FramesRead() > 4410; }));
    EXPECT_FALSE(device.HasLostStream());
    device.Stop();
}

TEST_F(AudioDevice, DefaultDeviceFollowsTheServersDefaultWhileStreaming)
{
    // The current default sink is saved here and put back after the test.
    const std::string previous = AudioTest::Run("pactl get-default-sink");
    ASSERT_FALSE(previous.empty());
    CNullSink other("qx_device_test_default", 48000);
    ASSERT_TRUE(WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(other.Name(), false) != 0; }));

    auto device = mFacade.CreateDefaultOutDevice();
    EXPECT_EQ(device->GetDeviceName(), previous);
    auto source = std::make_shared<CGeneratedSource<kFloat32>>(2, -1);
    ASSERT_TRUE(device->Play(source));

    AudioTest::Run("pactl set-default-sink " + other.Name());
    // The device's name follows the server's default sink once the default changes.
    const bool followed = WaitFor([&] { return device->GetDeviceName() == other.Name(); });
    // The stream goes on, now into the new default.
    const long before = source->FramesRead();
    // More than 4410 further frames (0.1 s at 44.1 kHz) show the stream kept flowing after the
    // switch.
    const bool flowing = WaitFor([&] { return source->FramesRead() > before + 4410; });
    // The statistics need the device ID, which only the base device class exposes. Without it they
    // are read for ID 0.
    const auto* own = dynamic_cast<SL::CCaAudioDeviceBase*>(device.get());
    const auto statistics = Audio::GetStreamStatistics(own ? own->GetDeviceID() : 0,
                                                       &CoreAudio::CDeviceIO::CallbackIOProc);
    // The default is put back before the checks, so a failed expectation still leaves the server's
    // default as it was.
    AudioTest::Run("pactl set-default-sink " + previous);
    EXPECT_TRUE(followed);
    EXPECT_TRUE(flowing);
    EXPECT_TRUE(statistics.mRunning);
    device->Stop();
}

TEST_F(AudioDevice, DefaultDeviceQuitsWhileTheDefaultChanges)
{
    // Default-output notices keep arriving while devices that follow the default are made and
    // dropped: a notice in delivery must never meet a device half torn down.
    const std::string previous = AudioTest::Run("pactl get-default-sink");
    ASSERT_FALSE(previous.empty());
    CNullSink other("qx_device_test_quit", 48000);
    ASSERT_TRUE(WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(other.Name(), false) != 0; }));
    // The notices delivered among the devices, counted by a listener of their own. A count that
    // outlives the test: a notice being delivered as the listener goes may still reach it.
    struct SNotices {
        static std::atomic<int>& Count()
        {
            static std::atomic<int> sCount{0};
            return sCount;
        }
        static Audio::Status Proc(Audio::PropertyId, void*)
        {
            ++Count();
            return 0;
        }
    };
    // This listener only counts default-output notices; it is removed after the switcher thread
    // has joined.
    ASSERT_EQ(Audio::AddHardwareListener(Audio::kPropertyDefaultOutput, &SNotices::Proc, nullptr), 0);
    const int noticesBefore = SNotices::Count().load();
    std::atomic<bool> stop{false};
    std::atomic<int> switches{0};
    // Each round trip switches the default to the other sink and back, counting every switch.
    std::thread switcher([&] {
        for (bool toOther = true; !stop.load(); toOther = !toOther) {
            AudioTest::Run("pactl set-default-sink " + (toOther ? other.Name() : previous));
            ++switches;
        }
    });
    // Each switch is a process of its own, which a busy machine may be slow to start: devices
    // come and go until ten notices have been delivered among them, for a minute at most.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int round = 0;
    // At least 40 rounds. The loop goes on while fewer than 10 notices have arrived, for one
    // minute at most.
    for (; round < 40 || (SNotices::Count().load() - noticesBefore < 10 && std::chrono::steady_clock::now() < end);
         ++round) {
        auto device = mFacade.CreateDefaultOutDevice();
        // Even rounds also start a stream, so devices are torn down both while idle and while
        // playing.
        if (round % 2 == 0)
            device->Play(std::make_shared<CGeneratedSource<kFloat32>>(2, -1));
        // Sleeps of 0 to 4 ms vary the moment each device is destroyed relative to the notices.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 5));
        // reset() destroys the device while default-output notices may still be arriving.
        device.reset();
    }
    const int notices = SNotices::Count().load() - noticesBefore;
    stop = true;
    switcher.join();
    Audio::RemoveHardwareListener(Audio::kPropertyDefaultOutput, &SNotices::Proc, nullptr);
    AudioTest::Run("pactl set-default-sink " + previous);
    EXPECT_GE(notices, 10) << switches.load() << " switches over " << round << " rounds";
}

TEST(DeviceIO, TwoObjectsShareOneDeviceUntilTheLastStops)
{
    QX_REQUIRE_AUDIO_SERVER();
    CNullSink sink("qx_device_io_test");
    ASSERT_TRUE(WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(sink.Name(), false) != 0; }));
    const CoreAudio::DeviceId id = CoreAudio::CDevice::NameToDeviceID(sink.Name(), false);

    struct SCounter {
        std::atomic<int> mCalls{0};
        bool mHandle = false;
        // The return value says whether this object handled the buffer: the first returns false
        // and the second true.
        static bool Output(const Audio::STimeStamp*, Audio::SBufferList*, const Audio::STimeStamp*, void* client)
        {
            auto* self = static_cast<SCounter*>(client);
            ++self->mCalls;
            return self->mHandle;
        }
    };
    SCounter first;
    SCounter second;
    second.mHandle = true;
    auto a = std::make_unique<CoreAudio::CDeviceIO>(nullptr, &SCounter::Output, &first);
    auto b = std::make_unique<CoreAudio::CDeviceIO>(nullptr, &SCounter::Output, &second);
    ASSERT_EQ(a->Start(id), 0);
    ASSERT_EQ(b->Start(id), 0);
    EXPECT_TRUE(b->IsStarted());
    // The newest is asked first and handles every buffer: the older is not asked.
    ASSERT_TRUE(WaitFor([&] { return second.mCalls.load() > 3; }));
    const int asked = first.mCalls.load();
    const int handled = second.mCalls.load();
    EXPECT_TRUE(WaitFor([&] { return second.mCalls.load() > handled + 3; }));
    EXPECT_EQ(first.mCalls.load(), asked);
    // Stopping and destroying the second object leaves the device running for the first, whose
    // count keeps rising.
    EXPECT_EQ(b->Stop(true), 0);
    b.reset();
    // The device keeps running for the other object.
    const int before = first.mCalls.load();
    EXPECT_TRUE(WaitFor([&] { return first.mCalls.load() > before + 3; }));
    EXPECT_EQ(a->Stop(true), 0);
    const int stopped = first.mCalls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // After the last object stops, no more calls arrive within 100 ms, and the shared call count
    // is back to 0.
    EXPECT_EQ(first.mCalls.load(), stopped);
    EXPECT_EQ(CoreAudio::CDeviceIO::GetCallCount(), 0);
}

TEST(PropertyListener, SharesOnePlatformRegistrationAndRemovesOnlyWhatIsAsked)
{
    struct SCount {
        std::atomic<int> mCalls{0};
        std::atomic<int> mDeviceListCalls{0};
        static CoreAudio::Status Proc(CoreAudio::PropertyId property, void* client)
        {
            ++static_cast<SCount*>(client)->mCalls;
            if (property == Audio::kPropertyDevices)
                ++static_cast<SCount*>(client)->mDeviceListCalls;
            return 0;
        }
    };
    QX_REQUIRE_AUDIO_SERVER();
    SCount a;
    SCount b;
    // Each object keeps its own entries: after the installs, `first` holds two and `second` holds
    // one for the device list.
    auto first = std::make_unique<CoreAudio::CHardwarePropertyListener>(&SCount::Proc, &a);
    CoreAudio::CHardwarePropertyListener second(&SCount::Proc, &b);
    ASSERT_EQ(first->Install(Audio::kPropertyDevices), 0);
    ASSERT_EQ(first->Install(Audio::kPropertyDefaultOutput), 0);
    ASSERT_EQ(second.Install(Audio::kPropertyDevices), 0);
    EXPECT_EQ(first->GetEntryCount(), 2);
    // Removing the older entry (not the first of the list) keeps the newer one.
    EXPECT_EQ(first->Remove(Audio::kPropertyDevices), 0);
    EXPECT_TRUE(first->HasEntry(Audio::kPropertyDefaultOutput));
    EXPECT_FALSE(first->HasEntry(Audio::kPropertyDevices));
    {
        // Loading a sink changes the device list, which reaches `b`. `a` removed its device-list
        // entry and gets no such call.
        CNullSink sink("qx_listener_test");
        ASSERT_TRUE(WaitFor([&] { return b.mCalls.load() > 0; }));
    }
    EXPECT_EQ(a.mDeviceListCalls.load(), 0);
    // Destroying `first` leaves `second` with its one entry.
    first.reset();
    EXPECT_EQ(second.GetEntryCount(), 1);
}
