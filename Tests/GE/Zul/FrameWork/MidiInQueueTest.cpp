// The MIDI input queue: pieces of messages in and whole messages out, what is dropped, and the
// port records of the MIDI system base.

#include "GE/Zul/FrameWork/MidiInQueue.h"
#include "GE/Zul/FrameWork/MidiOperation.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;

// Keeps every whole message the queue hands over, in order.
class CRecordingHandler : public CMidiInHandler {
public:
    void HandleMessage(const Bytes& message) override { mMessages.push_back(message); }
    std::vector<Bytes> mMessages;
};

struct CWatchedQueue {
    // Allocates the ring, links the handler and starts watching. Inserts made before watching
    // starts are not taken, as the end of the first test shows.
    explicit CWatchedQueue(long capacity = 16)
    {
        mQueue.AllocateQueue(capacity);
        mQueue.SetMidiInHandler(&mHandler);
        mQueue.StartQueueWatching();
    }
    void Insert(const Bytes& bytes, CMidiInQueue::EContState state)
    {
        mQueue.InsertQueue(bytes.data(), bytes.size(), state);
    }
    CRecordingHandler mHandler;
    CMidiInQueue mQueue;
};

// The first byte is given and the rest count up from 1, so Counting(0xF0, 4) is F0 01 02 03.
Bytes Counting(unsigned char first, std::size_t n)
{
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<unsigned char>(i == 0 ? first : i);
    }
    return bytes;
}

} // namespace

TEST(ZulMidiInQueue, PiecesComeBackAsWholeMessages)
{
    CWatchedQueue q;
    EXPECT_TRUE(q.mQueue.IsRepeating());
    q.Insert({0x90, 0x3C, 0x64}, CMidiInQueue::ContStateEnd);
    q.Insert(Counting(0xF0, 10), CMidiInQueue::ContStateEnd);
    q.Insert(Counting(0xF0, 8), CMidiInQueue::ContStateContinue);
    // A Continue piece is not counted as a message yet. Its Last piece completes the joined
    // message, and the count becomes 3.
    EXPECT_EQ(q.mQueue.GetMessageCount(), 2);
    q.Insert({0x01, 0x02, 0xF7}, CMidiInQueue::ContStateLast);
    EXPECT_EQ(q.mQueue.GetMessageCount(), 3);
    q.Insert({0xF8}, CMidiInQueue::ContStateEnd); // clock: dropped
    // SpendTime hands the waiting messages to the handler in arrival order.
    q.mQueue.SpendTime();
    ASSERT_EQ(q.mHandler.mMessages.size(), 3u);
    EXPECT_EQ(q.mHandler.mMessages[0], (Bytes{0x90, 0x3C, 0x64}));
    EXPECT_EQ(q.mHandler.mMessages[1], Counting(0xF0, 10));
    Bytes joined = Counting(0xF0, 8);
    joined.insert(joined.end(), {0x01, 0x02, 0xF7});
    EXPECT_EQ(q.mHandler.mMessages[2], joined);
    EXPECT_EQ(q.mQueue.GetMessageCount(), 0);

    // Four messages a turn.
    for (int i = 0; i < 6; ++i) {
        q.Insert({0x80, static_cast<unsigned char>(i), 0}, CMidiInQueue::ContStateEnd);
    }
    q.mQueue.SpendTime();
    // Of six queued messages, four are delivered (3 to 7). Suspend stops delivery, and Resume lets
    // the remaining two through (9).
    EXPECT_EQ(q.mHandler.mMessages.size(), 7u);
    q.mQueue.Suspend();
    q.mQueue.SpendTime();
    EXPECT_EQ(q.mHandler.mMessages.size(), 7u);
    q.mQueue.Resume();
    q.mQueue.SpendTime();
    EXPECT_EQ(q.mHandler.mMessages.size(), 9u);

    // Not watching: nothing is taken.
    q.mQueue.StopQueueWatching();
    q.Insert({0x90, 1, 1}, CMidiInQueue::ContStateEnd);
    // With watching stopped, the insert is not taken into the queue.
    EXPECT_EQ(q.mQueue.GetMessageCount(), 0);
}

TEST(ZulMidiInQueue, AFullQueueDropsNewBytesAndKeepsOldOnes)
{
    // A ring of 4 entries. The comments beside the inserts give each message's entry count.
    CWatchedQueue q(4);
    q.Insert(Counting(0xF0, 12), CMidiInQueue::ContStateEnd); // three entries
    q.Insert(Counting(0xF0, 8), CMidiInQueue::ContStateEnd);  // needs two: dropped
    q.Insert({0xC0, 5}, CMidiInQueue::ContStateEnd);          // fits in the last one
    q.Insert({0xC0, 6}, CMidiInQueue::ContStateEnd);          // full: dropped
    // Both accepted messages come out, and both dropped ones are absent.
    q.mQueue.CheckQueueMessage(0);
    ASSERT_EQ(q.mHandler.mMessages.size(), 2u);
    EXPECT_EQ(q.mHandler.mMessages[0], Counting(0xF0, 12));
    EXPECT_EQ(q.mHandler.mMessages[1], (Bytes{0xC0, 5}));
    // Room again once read; the ring wraps.
    q.Insert(Counting(0xF0, 16), CMidiInQueue::ContStateEnd);
    // After the read, a 16-byte message fits again, so the write position has wrapped round the
    // ring.
    q.mQueue.CheckQueueMessage(1);
    EXPECT_EQ(q.mHandler.mMessages.back(), Counting(0xF0, 16));
}

namespace {

class CTestSystem : public CMidiOperation {
public:
    // Counts Setup calls and always reports success.
    bool Setup() override { return ++mSetups > 0; }
    bool OpenPorts() override { return true; }
    void ClosePorts() override {}
    std::string GetSystemName() const override { return "Test"; }
    int mSetups = 0;
};

// Logs its id for each system message it receives.
class CWatcher : public CMidiSystemWatcher {
public:
    explicit CWatcher(std::vector<int>* log, int id) : mLog(log), mId(id) {}
    void HandleSystemMessage(std::uint32_t, std::int32_t, void*) override { mLog->push_back(mId); }
    std::vector<int>* mLog;
    int mId;
};

} // namespace

TEST(ZulMidiOperation, PortRecordsAreRangeChecked)
{
    // With a 40-character name, the first identifier byte is 32.
    CMidiOperation::Initialize(0x51583431, std::string(40, 'a'), 2, 2);
    EXPECT_EQ(CMidiOperation::sAppIdentifier[0], 32);
    CMidiOperation::SetInportEnabled(1, true);
    // With two in ports, only index 1 of these three is in range. Index 2 and -1 are ignored, and
    // index 2 has no record.
    CMidiOperation::SetInportEnabled(2, true);
    CMidiOperation::SetInportEnabled(-1, true);
    EXPECT_TRUE(CMidiOperation::IsInportEnabled(1));
    EXPECT_FALSE(CMidiOperation::IsInportEnabled(2));
    EXPECT_EQ(CMidiOperation::GetMidiInAction(2), nullptr);

    {
        CWatchedQueue q;
        CMidiOperation::SetMidiInQueue(0, &q.mQueue);
        CMidiOperation::SetThruPort(0, 1);
        // A queue and a thru port give flags 3. With the queue gone, 2 is left, so the queue
        // accounts for 1.
        EXPECT_EQ(CMidiOperation::GetMidiInAction(0)->mFlags, 3u);
        CTestSystem system;
        // Making the system current calls its Setup once.
        CMidiOperation::SetCurrent(&system);
        EXPECT_EQ(CMidiOperation::GetCurrentSystemName(), "Test");
        EXPECT_EQ(system.mSetups, 1);
        // Releasing the system stops the queue from watching.
        system.Release();
        EXPECT_FALSE(q.mQueue.IsWatching());
    }
    // The queue and the system are gone: the record and the current system let go of them.
    EXPECT_EQ(CMidiOperation::GetMidiInAction(0)->mQueue, nullptr);
    EXPECT_EQ(CMidiOperation::GetMidiInAction(0)->mFlags, 2u);
    EXPECT_EQ(CMidiOperation::GetCurrentSystemName(), "None");
    CMidiOperation::Uninitialize();
    // Uninitialize clears the port records.
    EXPECT_FALSE(CMidiOperation::IsInportEnabled(0));

    std::vector<int> log;
    {
        CWatcher a(&log, 1);
        CWatcher b(&log, 2);
        // Both live watchers are notified in the order they were made. Once they are destroyed,
        // the second notification reaches neither, so the log stays {1, 2}.
        CMidiSystemWatcher::NotifyMessage(0, 0, nullptr);
    }
    CMidiSystemWatcher::NotifyMessage(0, 0, nullptr);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}
