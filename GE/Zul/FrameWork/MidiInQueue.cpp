/*
 * Implements the MIDI input ring. InsertQueue splits each received message into four-byte entries,
 * and GetQueueMessage joins them back into whole messages. A main-loop timer started by
 * StartQueueWatching calls SpendTime, which passes up to mPerTurn messages per tick to the
 * handler.
 */
#include "GE/Zul/FrameWork/MidiInQueue.h"

#include "GE/Zul/FrameWork/MidiOperation.h"
#include "GE/Zul/FrameWork/ZulMidi.h"

#include <algorithm>

// The timer is destroyed first so its task, which calls SpendTime on this object, cannot run
// during teardown; the port table is then told to forget this queue.
CMidiInQueue::~CMidiInQueue()
{
    mTimer.reset();
    mSuspended = true;
    mHandler = nullptr;
    mWatching = false;
    ReleaseQueue();
    CMidiOperation::MidiInQueueDied(this);
}

bool CMidiInQueue::AllocateQueue(long count)
{
    // Same size already allocated: the existing entries and indices are kept as they are.
    if (!mEntries.empty() && static_cast<long>(mEntries.size()) == count) {
        return true;
    }
    ReleaseQueue();
    // The indices are 16-bit.
    if (count > 0 && count <= 0xFFFF) {
        mEntries.assign(static_cast<std::size_t>(count), SEntry());
    }
    ClearQueue();
    // A count of zero, a negative count or one above 65535 leaves the queue empty and returns
    // false.
    return !mEntries.empty();
}

void CMidiInQueue::ReleaseQueue()
{
    mEntries.clear();
    mEntries.shrink_to_fit();
    ClearQueue();
}

void CMidiInQueue::ClearQueue()
{
    mWrite = 0;
    mRead = 0;
    mCount = 0;
    mUsed = 0;
}

void CMidiInQueue::StartQueueWatching()
{
    if (mWatching) {
        return;
    }
    ClearQueue();
    StartRepeating(0.01);
    mWatching = true;
}

void CMidiInQueue::StopQueueWatching()
{
    if (!mWatching) {
        return;
    }
    mWatching = false;
    StopRepeating();
    StopIdling();
    ClearQueue();
}

void CMidiInQueue::StartRepeating()
{
    StartRepeating(mPeriod);
}

void CMidiInQueue::StartRepeating(double period)
{
    mPeriod = period;
    mRepeating = true;
    if (mTimer == nullptr) {
        if (const IZulPeriodicTimerFactory* factory = IZulPeriodicTimerFactory::Get()) {
            mTimer = factory->Create([this] { SpendTime(); });
        }
    }
    if (mTimer != nullptr) {
        mTimer->Install(period);
    }
}

void CMidiInQueue::StopRepeating()
{
    mRepeating = false;
    if (mTimer != nullptr) {
        mTimer->Remove();
    }
}

void CMidiInQueue::SpendTime()
{
    if (!mSuspended) {
        CheckQueueMessage(mPerTurn);
    }
}

void CMidiInQueue::InsertQueue(const unsigned char* bytes, unsigned long length, EContState state)
{
    // Drops the call if the queue is not watching, the input is empty or null, or no entries are
    // allocated. It also drops input whose first byte the device class does not accept as
    // receivable.
    if (!mWatching || length == 0 || bytes == nullptr || mEntries.empty() || !CZulMidiInDevice::IsReceivable(bytes[0])) {
        return;
    }
    // Entries needed, rounded up: a 10-byte message takes (10+3)/4 = 3 entries holding 4, 4 and 2
    // bytes.
    const std::size_t needed = (length + 3) / 4;
    // Unread entries are never overwritten: what does not fit is dropped whole.
    if (needed > mEntries.size() - mUsed) {
        return;
    }
    unsigned long at = 0;
    while (at < length) {
        SEntry& entry = mEntries[mWrite];
        const unsigned long count = std::min<unsigned long>(4, length - at);
        std::copy_n(bytes + at, count, entry.mBytes);
        entry.mCount = static_cast<unsigned char>(count);
        at += count;
        // Every entry but the final one is marked ContStateMore so the reader can find where the
        // message ends; the final one carries the caller's state.
        entry.mState = at == length ? state : ContStateMore;
        mWrite = static_cast<std::uint16_t>((mWrite + 1) % mEntries.size());
        mUsed.fetch_add(1, std::memory_order_release);
    }
    // Only an end or last state counts as a complete message; pieces inserted with
    // ContStateContinue wait for a later call to finish them.
    if (state == ContStateEnd || state == ContStateLast) {
        mCount.fetch_add(1, std::memory_order_release);
    }
}

bool CMidiInQueue::GetQueueMessage(std::vector<unsigned char>& out)
{
    out.clear();
    // Nothing is read until at least one complete message has been counted, so a half-inserted
    // message stays in place.
    if (mCount.load(std::memory_order_acquire) == 0 || mUsed.load(std::memory_order_acquire) == 0) {
        return false;
    }
    const SEntry& first = mEntries[mRead];
    // A single entry marked End is a message of at most four bytes and is copied in one step.
    if (first.mState == ContStateEnd) {
        out.assign(first.mBytes, first.mBytes + first.mCount);
        mRead = static_cast<std::uint16_t>((mRead + 1) % mEntries.size());
        mUsed.fetch_sub(1, std::memory_order_acq_rel);
    } else {
        out.reserve(32);
        for (;;) {
            const SEntry& entry = mEntries[mRead];
            out.insert(out.end(), entry.mBytes, entry.mBytes + entry.mCount);
            const bool last = entry.mState == ContStateEnd || entry.mState == ContStateLast;
            mRead = static_cast<std::uint16_t>((mRead + 1) % mEntries.size());
            // From here the entry belongs to the inserting side again.
            if (mUsed.fetch_sub(1, std::memory_order_acq_rel) == 1 && !last) {
                // The entries ran out inside a message: the count no longer stands for anything.
                mCount.store(0, std::memory_order_release);
                return true;
            }
            if (last) {
                break;
            }
        }
    }
    // Only the counted message is taken off: the inserting side may have added one meanwhile.
    mCount.fetch_sub(1, std::memory_order_acq_rel);
    return true;
}

void CMidiInQueue::CheckQueueMessage(unsigned short max)
{
    if (max == 0) {
        max = mPerTurn;
    }
    std::vector<unsigned char> message;
    // At most max messages per call, so a flood of input cannot hold the main loop for long; zero
    // means mPerTurn (4).
    for (unsigned short i = 0; i < max && GetQueueMessage(message); ++i) {
        ProcessMessage(message);
    }
}

void CMidiInQueue::ProcessMessage(std::vector<unsigned char>& message)
{
    if (mHandler != nullptr) {
        mHandler->HandleMessage(message);
    }
}
