// The playback stream's latency after underruns: raised a step at a time to its maximum, reported
// in the stream's counters, and low again for the next stream.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Library/SL/Linux/Device.h"
#include "Platform/Audio/AudioSystem.h"
#include "Tests/Library/SLAudio/AudioServer.h"

namespace Audio = Platform::Audio;
using AudioTest::CNullSink;
using AudioTest::WaitFor;

namespace {

// An IO procedure that answers its first requests late, far beyond any buffer, so that the server
// runs dry, and then on time.
struct SLateWriter {
    std::atomic<int> mLateRequests{0};
    std::atomic<long> mRequests{0};
    static Audio::Status Proc(Audio::DeviceId, const Audio::STimeStamp*, const Audio::SBufferList*,
                              const Audio::STimeStamp*, Audio::SBufferList*, const Audio::STimeStamp*, void* client)
    {
        auto* self = static_cast<SLateWriter*>(client);
        ++self->mRequests;
        if (self->mLateRequests.fetch_sub(1) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        return 0;
    }
};

} // namespace

TEST(StreamLatency, RisesStepByStepAfterUnderrunsToItsMaximumAndStartsLowAgain)
{
    QX_REQUIRE_AUDIO_SERVER();
    CNullSink sink("qx_latency_test");
    ASSERT_TRUE(WaitFor([&] { return CoreAudio::CDevice::NameToDeviceID(sink.Name(), false) != 0; }));
    const Audio::DeviceId id = CoreAudio::CDevice::NameToDeviceID(sink.Name(), false);

    SLateWriter writer;
    ASSERT_EQ(Audio::AddIOProc(id, &SLateWriter::Proc, &writer), 0);
    ASSERT_EQ(Audio::StartDevice(id, &SLateWriter::Proc), 0);
    auto statistics = [&] { return Audio::GetStreamStatistics(id, &SLateWriter::Proc); };
    EXPECT_EQ(statistics().mTargetLatencyMicroseconds, Audio::kTargetLatencyMicroseconds);

    // Every step lies on the ladder from the start to the maximum, and none goes past it.
    writer.mLateRequests = 1000;
    std::uint64_t highest = 0;
    bool onTheLadder = true;
    const bool reached = WaitFor(
        [&] {
            const std::uint64_t target = statistics().mTargetLatencyMicroseconds;
            highest = std::max(highest, target);
            onTheLadder = onTheLadder && (target - Audio::kTargetLatencyMicroseconds) % Audio::kLatencyStepMicroseconds == 0;
            return target == Audio::kMaximumLatencyMicroseconds;
        },
        30000);
    writer.mLateRequests = 0;
    EXPECT_TRUE(reached);
    EXPECT_TRUE(onTheLadder);
    EXPECT_LE(highest, Audio::kMaximumLatencyMicroseconds);
    // The server grants the longer buffer (a granted length is rounded to its own blocks).
    EXPECT_TRUE(WaitFor([&] { return statistics().mGrantedLatencyMicroseconds >= 40000; }, 10000))
        << statistics().mGrantedLatencyMicroseconds;
    const auto raised = statistics();
    EXPECT_GT(raised.mUnderruns, 0u);
    EXPECT_TRUE(raised.mRunning);
    // On time again, the stream keeps flowing at the latency it settled at.
    const long before = writer.mRequests.load();
    EXPECT_TRUE(WaitFor([&] { return writer.mRequests.load() > before + 5; }, 10000));
    EXPECT_EQ(statistics().mTargetLatencyMicroseconds, Audio::kMaximumLatencyMicroseconds);
    ASSERT_EQ(Audio::StopDevice(id, &SLateWriter::Proc), 0);

    // A new stream, such as the one live pads start, asks for the low latency again.
    ASSERT_EQ(Audio::StartDevice(id, &SLateWriter::Proc), 0);
    EXPECT_EQ(statistics().mTargetLatencyMicroseconds, Audio::kTargetLatencyMicroseconds);
    EXPECT_EQ(Audio::StopDevice(id, &SLateWriter::Proc), 0);
    EXPECT_EQ(Audio::RemoveIOProc(id, &SLateWriter::Proc), 0);
}
