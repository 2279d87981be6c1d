// The MIDI input queue on the main loop: a timer made by the host calls it every period while
// it watches, so that messages inserted on another thread reach the handler on the main thread.

#include "GE/Zul/FrameWork/Linux/MainLoopTimer.h"
#include "GE/Zul/FrameWork/MidiInQueue.h"
#include "Tests/Platform/Ui/LoopWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

class CThreadRecordingHandler : public CMidiInHandler {
public:
    void HandleMessage(const Bytes& message) override
    {
        mMessages.push_back(message);
        if (std::this_thread::get_id() != mMainThread)
            ++mOffMainThread;
    }
    std::thread::id mMainThread = std::this_thread::get_id();
    std::vector<Bytes> mMessages;
    int mOffMainThread = 0;
};

// A queue that notes each turn its timer gives it.
class CTurnRecordingQueue : public CMidiInQueue {
public:
    void SpendTime() override
    {
        mTurned = true;
        CMidiInQueue::SpendTime();
    }
    bool mTurned = false;
};

struct StTimerFactory {
    StTimerFactory() { IZulPeriodicTimerFactory::Install(MainLoopTimerFactoryA()); }
    ~StTimerFactory() { IZulPeriodicTimerFactory::Install(nullptr); }
};

Bytes NoteOn(int i)
{
    return {0x90, static_cast<unsigned char>(i & 0x7F), 0x40};
}

// Runs the main loop for a while, long enough for many periods of the queue's timer.
void RunLoopFor(double seconds)
{
    QxTest::RunLoopUntil([] { return false; }, seconds);
}

} // namespace

TEST(MidiInQueueTimer, MessagesFromAnotherThreadReachTheHandlerOnTheMainLoop)
{
    StTimerFactory factory;
    CThreadRecordingHandler handler;
    CTurnRecordingQueue queue;
    ASSERT_TRUE(queue.AllocateQueue(256));
    queue.SetMidiInHandler(&handler);
    queue.StartQueueWatching();
    ASSERT_NE(queue.GetTimer(), nullptr);

    constexpr int kCount = 60;
    std::thread feeder([&] {
        for (int i = 0; i < kCount; ++i) {
            const Bytes message = NoteOn(i);
            queue.InsertQueue(message.data(), message.size(), CMidiInQueue::ContStateEnd);
            if (i % 8 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    // Nothing is read here but by the timer; the deadline only bounds a failure.
    const bool all = QxTest::RunLoopUntil([&] { return handler.mMessages.size() >= kCount; }, 30.0);
    feeder.join();
    ASSERT_TRUE(all) << handler.mMessages.size();
    ASSERT_EQ(handler.mMessages.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(handler.mMessages[i], NoteOn(i)) << i;
    EXPECT_EQ(handler.mOffMainThread, 0);

    // Stopping takes the timer off the main loop: over many of its periods it gives no turn.
    // (A stopped queue refuses inserts, so what the handler receives cannot tell.)
    queue.StopQueueWatching();
    EXPECT_EQ(queue.GetTimer(), nullptr);
    queue.mTurned = false;
    RunLoopFor(0.2);
    EXPECT_FALSE(queue.mTurned) << "the timer still fires after the queue stopped watching";
}

TEST(MidiInQueueTimer, WithoutItsTimerTheQueueKeepsItsMessagesUntilRepeatingAgain)
{
    StTimerFactory factory;
    CThreadRecordingHandler handler;
    CMidiInQueue queue;
    ASSERT_TRUE(queue.AllocateQueue(64));
    queue.SetMidiInHandler(&handler);
    queue.StartQueueWatching();
    const IZulPeriodicTimer* timer = queue.GetTimer();
    ASSERT_NE(timer, nullptr);
    queue.StopRepeating();
    EXPECT_EQ(queue.GetTimer(), nullptr);
    for (int i = 0; i < 6; ++i) {
        const Bytes message = NoteOn(i);
        queue.InsertQueue(message.data(), message.size(), CMidiInQueue::ContStateEnd);
    }
    RunLoopFor(0.2);
    EXPECT_TRUE(handler.mMessages.empty());
    // The same timer is installed again, and four messages go each period.
    queue.StartRepeating(0.01);
    EXPECT_EQ(queue.GetTimer(), timer);
    ASSERT_TRUE(QxTest::RunLoopUntil([&] { return handler.mMessages.size() >= 4; }, 30.0));
    ASSERT_TRUE(QxTest::RunLoopUntil([&] { return handler.mMessages.size() == 6; }, 30.0));
    EXPECT_EQ(handler.mMessages.back(), NoteOn(5));
}
