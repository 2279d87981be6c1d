#pragma once
// Thread scheduling and the monotonic clock, in the terms the toolkit's threads use.
//
// Priorities follow the toolkit's 0..127 scale, where 31 is a normal thread: an
// "importance" is a step relative to the process's own level. Ordinary threads
// move by their nice value; fixed priorities use SCHED_RR and the real-time
// constraint SCHED_FIFO. Where the system refuses a change (no CAP_SYS_NICE, no
// RLIMIT_RTPRIO) the status is returned and nothing else happens.

#include <pthread.h>
#include <cstdint>

namespace Platform::Threads {

// The kernel id of the calling thread.
int CurrentThreadId();

// The calling thread's priority on the toolkit scale: 31 - nice for ordinary
// threads, 63 for threads under a real-time policy.
int CurrentBasePriority();

// Applies an importance to a thread. `tid` is the thread's kernel id when the
// caller knows it (0 otherwise); without it the nice value of a thread other
// than the caller cannot be reached and only the policy is set.
// Returns 0 or an errno value.
int SetPriority(pthread_t thread, int tid, int importance, bool fixed);

// Reads back what SetPriority applied. Either output may be null.
int GetPriority(pthread_t thread, int tid, int* importance, bool* fixed);

// Puts a thread under SCHED_FIFO. The durations are recorded by the caller;
// Linux has no per-thread period outside SCHED_DEADLINE. Returns 0 or an errno value.
int SetRealTime(pthread_t thread);

// A monotonic microsecond counter (never goes back, starts at an arbitrary point).
std::uint64_t MicrosecondCounter();

} // namespace Platform::Threads
