#include "GE/Zul/FrameWork/ZulTimeCounter.h"

#include <chrono>

namespace {

const std::chrono::steady_clock::time_point sStart = std::chrono::steady_clock::now();
const IZulTimeBase sDefaultBase;
const IZulTimeBase* sBase = &sDefaultBase;

} // namespace

std::int64_t IZulTimeBase::GetCurrentTime() const
{
    const auto elapsed = std::chrono::steady_clock::now() - sStart;
    return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() / 1024;
}

void IZulTimeBase::Sleep(long milliseconds) const
{
    // Waits actively, as short pauses between sends expect.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(milliseconds * 1000L);
    while (std::chrono::steady_clock::now() < until) {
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
    sBase = base != nullptr ? base : &sDefaultBase;
}

void CZulTimeCounter::Set(long id, long duration)
{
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
    return it == mTimers.end() || it->second.first + it->second.second <= GetCurrentTime();
}

void CZulTimeCounter::Reset(long id)
{
    const std::int64_t now = GetCurrentTime();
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
