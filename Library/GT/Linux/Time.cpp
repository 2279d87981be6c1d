#include "Library/GT/Linux/Time.h"

#include "Platform/Threads/Scheduling.h"

#include <ctime>

namespace GT {

namespace Implement {
std::int32_t TimeFromMicroseconds(std::uint64_t microseconds)
{
    return static_cast<std::int32_t>((microseconds >> 10) & 0x7FFFFFFFu);
}
} // namespace Implement

std::int32_t GetCurrentTimeA()
{
    return Implement::TimeFromMicroseconds(Platform::Threads::MicrosecondCounter());
}

void Sleep(long ms)
{
    timespec duration{};
    duration.tv_sec = static_cast<time_t>(ms / 1000);
    duration.tv_nsec = (ms % 1000) * 1000000L;
    // A negative field is refused by the system, so such a call returns at once;
    // an interrupted sleep is not resumed.
    nanosleep(&duration, nullptr);
}

} // namespace GT
