/*
 * Keeps timers by id, each holding a start tick and a duration, and reads time from a replaceable
 * time base that every static call forwards to. It also counts nested wait cursors, so only the
 * outermost one starts and ends the cursor.
 */
#include "GE/Zul/FrameWork/ZulTimeCounter.h"

#include <chrono>
#include <thread>

namespace {

const std::chrono::steady_clock::time_point sStart = std::chrono::steady_clock::now();
const IZulTimeBase sDefaultBase;
const IZulTimeBase* sBase = &sDefaultBase;

} // namespace

std::int64_t IZulTimeBase::GetCurrentTime() const
{
    const auto elapsed = std::chrono::steady_clock::now() - sStart;
    // Each tick is 1024 microseconds, counted from when this file's statics were initialised; 5 ms
    // is 4 ticks.
    return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() / 1024;
}

void IZulTimeBase::Sleep(long milliseconds) const
{
    // The thread is put to sleep rather than polling the clock, so the splash's wait leaves the
    // processor to others; the loop only covers an early wake-up. The wait is measured in 32 bits of
    // microseconds, and ends once more than that has passed, so 0 still waits for one tick.
    using namespace std::chrono;
    const auto begun = steady_clock::now();
    const std::uint64_t wait = static_cast<std::uint32_t>(static_cast<std::uint32_t>(milliseconds) * 1000u);
    for (;;) {
        const auto passed = static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now() - begun).count());
        if (passed > wait)
            return;
        std::this_thread::sleep_for(microseconds(wait - passed + 1));
    }
}

std::int64_t CZulTimeCounter::GetCurrentTime()
{
    return sBase->GetCurrentTime();
}

void CZulTimeCounter::Sleep(long milliseconds)
{
    sBase->Sleep(milliseconds);
}

void CZulTimeCounter::StartWaitCursor(long delay)
{
    sBase->StartWaitCursor(delay);
}

void CZulTimeCounter::EndWaitCursor()
{
    sBase->EndWaitCursor();
}

void CZulTimeCounter::SetTimeBase(const IZulTimeBase* base)
{
    // Passing null goes back to the built-in base.
    sBase = base != nullptr ? base : &sDefaultBase;
}

void CZulTimeCounter::Set(long id, long duration)
{
    // Setting an id again restarts it with the new duration.
    mTimers[id] = {GetCurrentTime(), duration};
}

std::int64_t CZulTimeCounter::GetTime(long id) const
{
    const auto it = mTimers.find(id);
    return it == mTimers.end() ? 0 : GetCurrentTime() - it->second.first;
}

bool CZulTimeCounter::IsTimeout(long id) const
{
    const auto it = mTimers.find(id);
    // An unknown id counts as timed out. A timer set at tick 100 with duration 50 is timed out
    // from tick 150 on.
    return it == mTimers.end() || it->second.first + it->second.second <= GetCurrentTime();
}

void CZulTimeCounter::Reset(long id)
{
    const std::int64_t now = GetCurrentTime();
    // An id of -1 restarts every timer; in Remove it clears them all.
    if (id == -1) {
        for (auto& [key, timer] : mTimers) {
            timer.first = now;
        }
        return;
    }
    const auto it = mTimers.find(id);
    if (it != mTimers.end()) {
        it->second.first = now;
    }
}

void CZulTimeCounter::Remove(long id)
{
    if (id == -1) {
        mTimers.clear();
    } else {
        mTimers.erase(id);
    }
}

std::uint32_t CZulWaitCursor::sRefCount = 0;

CZulWaitCursor::CZulWaitCursor(long delay)
{
    // Only the first of nested cursors starts the platform cursor, and only the last one destroyed
    // ends it.
    if (sRefCount == 0) {
        CZulTimeCounter::StartWaitCursor(delay);
    }
    ++sRefCount;
}

CZulWaitCursor::~CZulWaitCursor()
{
    if (--sRefCount == 0) {
        CZulTimeCounter::EndWaitCursor();
    }
}
