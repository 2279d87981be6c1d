#pragma once
// The queue between a MIDI system and the main loop: the system inserts received bytes in
// pieces of up to four per entry, and each turn of the main loop hands whole messages to the
// handler. A full queue drops what no longer fits instead of overwriting unread entries.
//
// The system may insert on its own thread while the main loop reads: only the inserting side
// moves the write index and only the reading side the read index, and the counts they share are
// atomic, so no lock is taken.

#include "GE/Zul/FrameWork/ZulPeriodicTimer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CMidiInHandler {
public:
    virtual ~CMidiInHandler() = default;
    virtual void HandleMessage(const std::vector<unsigned char>& message) = 0;
};

class CMidiInQueue {
public:
    enum EContState : std::uint32_t { ContStateEnd = 0, ContStateContinue = 1, ContStateLast = 2, ContStateMore = 3 };

    struct SEntry {
        unsigned char mBytes[4] = {0, 0, 0, 0};
        unsigned char mCount = 0;
        EContState mState = ContStateEnd;
    };

    CMidiInQueue() = default;
    CMidiInQueue(const CMidiInQueue&) = delete;
    CMidiInQueue& operator=(const CMidiInQueue&) = delete;
    virtual ~CMidiInQueue();

    // The repeating task of the main loop: while repeating, a timer of the host's main loop
    // calls SpendTime every period (made on the first start, removed on stop).
    virtual void StartIdling() { mIdling = true; }
    virtual void StopIdling() { mIdling = false; }
    virtual void StartRepeating();
    virtual void StopRepeating();
    virtual void SpendTime();
    virtual void StartIdling(double) { StartIdling(); }
    virtual void StartRepeating(double period);

    virtual void SetMidiInHandler(CMidiInHandler* handler) { mHandler = handler; }
    virtual bool AllocateQueue(long count);
    virtual void ReleaseQueue();
    virtual void StartQueueWatching();
    virtual void StopQueueWatching();
    virtual void ClearQueue();
    virtual void Suspend() { mSuspended = true; }
    virtual void Resume() { mSuspended = false; }
    virtual void InsertQueue(const unsigned char* bytes, unsigned long length, EContState state);
    virtual void CheckQueueMessage(unsigned short max);
    virtual bool GetQueueMessage(std::vector<unsigned char>& out);
    virtual void ProcessMessage(std::vector<unsigned char>& message);

    bool IsWatching() const { return mWatching; }
    bool IsRepeating() const { return mRepeating; }
    std::uint16_t GetMessageCount() const { return mCount; }
    // The main loop's timer while one is installed, else null.
    const IZulPeriodicTimer* GetTimer() const { return mTimer && mTimer->IsInstalled() ? mTimer.get() : nullptr; }
    long GetCapacity() const { return static_cast<long>(mEntries.size()); }

private:
    CMidiInHandler* mHandler = nullptr;
    std::vector<SEntry> mEntries;
    std::atomic<bool> mWatching{false};
    bool mSuspended = false;
    bool mIdling = false;
    bool mRepeating = false;
    double mPeriod = 0.01;
    std::unique_ptr<IZulPeriodicTimer> mTimer;
    std::uint16_t mWrite = 0;
    std::uint16_t mRead = 0;
    std::atomic<std::uint16_t> mCount{0};
    std::uint16_t mPerTurn = 4;
    std::atomic<std::size_t> mUsed{0}; // entries written and not yet read
};
