#pragma once
// The program clock and sleeping.

#include <cstdint>

namespace GT {

// The monotonic microsecond counter divided by 1024, low 31 bits: never negative,
// one unit is 1.024 ms, wraps to 0 about every 25 days.
std::int32_t GetCurrentTimeA();
// Sleeps the calling thread; 0 or a negative count returns at once.
void Sleep(long ms);

namespace Implement {
// The clock's arithmetic on a given counter value.
std::int32_t TimeFromMicroseconds(std::uint64_t microseconds);
} // namespace Implement

} // namespace GT
