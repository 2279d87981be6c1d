#include "GE/Zul/FrameWork/MidiInQueue.h"

#include "GE/Zul/FrameWork/MidiOperation.h"
#include "GE/Zul/FrameWork/ZulMidi.h"

#include <algorithm>

CMidiInQueue::~CMidiInQueue()
{
    mSuspended = true;
    mHandler = nullptr;
    mWatching = false;
    ReleaseQueue();
    CMidiOperation::MidiInQueueDied(this);
}

bool CMidiInQueue::AllocateQueue(long count)
{
    if (!mEntries.empty() && static_cast<long>(mEntries.size()) == count) {
        return true;
    }
    ReleaseQueue();
    // The indices are 16-bit.
    if (count > 0 && count <= 0xFFFF) {
        mEntries.assign(static_cast<std::size_t>(count), SEntry());
    }
    ClearQueue();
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

void CMidiInQueue::SpendTime()
{
    if (!mSuspended) {
        CheckQueueMessage(mPerTurn);
    }
}

void CMidiInQueue::InsertQueue(const unsigned char* bytes, unsigned long length, EContState state)
{
    if (!mWatching || length == 0 || bytes == nullptr || mEntries.empty() || !CZulMidiInDevice::IsReceivable(bytes[0])) {
        return;
    }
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
        entry.mState = at == length ? state : ContStateMore;
        mWrite = static_cast<std::uint16_t>((mWrite + 1) % mEntries.size());
        ++mUsed;
    }
    if (state == ContStateEnd || state == ContStateLast) {
        ++mCount;
    }
}

bool CMidiInQueue::GetQueueMessage(std::vector<unsigned char>& out)
{
    out.clear();
    if (mCount == 0 || mUsed == 0) {
        return false;
    }
    const SEntry& first = mEntries[mRead];
    if (first.mState == ContStateEnd) {
        out.assign(first.mBytes, first.mBytes + first.mCount);
        mRead = static_cast<std::uint16_t>((mRead + 1) % mEntries.size());
        --mUsed;
    } else {
        out.reserve(32);
        for (;;) {
            const SEntry& entry = mEntries[mRead];
            out.insert(out.end(), entry.mBytes, entry.mBytes + entry.mCount);
            mRead = static_cast<std::uint16_t>((mRead + 1) % mEntries.size());
            --mUsed;
            if (entry.mState == ContStateEnd || entry.mState == ContStateLast) {
                break;
            }
            if (mUsed == 0) {
                mCount = 0;
                return true;
            }
        }
    }
    if (mUsed == 0) {
        mCount = 0;
    } else {
        --mCount;
    }
    return true;
}

void CMidiInQueue::CheckQueueMessage(unsigned short max)
{
    if (max == 0) {
        max = mPerTurn;
    }
    std::vector<unsigned char> message;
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
