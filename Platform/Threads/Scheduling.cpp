/*
 * Maps the toolkit's priority terms onto POSIX scheduling policies and per-thread nice values, and
 * provides a monotonic clock. An importance becomes either a SCHED_RR priority counted from
 * kFixedCentre, or a nice value counted from the process's own nice. Reading the nice value back
 * in the same terms lets GetPriority undo what SetPriority applied. A thread's nice value can be
 * reached only through its kernel id, which ResolveTid can find for the calling thread alone. Each
 * setter returns the status of the first call the system refuses.
 */
#include "Platform/Threads/Scheduling.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform::Threads {
namespace {

// Fixed priorities sit at 32 + importance in the SCHED_RR range, so the normal
// level (importance 0) lands in the middle and both directions have room.
constexpr int kFixedCentre = 32;
// The time-constraint policy: high enough to pre-empt ordinary real-time work,
// below the kernel's own threads at 99.
constexpr int kRealTimePriority = 70;

int ProcessNice()
{
    // getpriority may rightly return -1, so errno is cleared before the call and checked after it;
    // a failure counts as 0.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    return errno == 0 ? nice : 0;
}

// Another pthread's kernel id cannot be worked out here, so a 0 stays 0 unless `thread` is the
// caller.
int ResolveTid(pthread_t thread, int tid)
{
    if (tid == 0 && pthread_equal(thread, pthread_self()))
        return CurrentThreadId();
    return tid;
}

} // namespace

int CurrentThreadId()
{
    return static_cast<int>(syscall(SYS_gettid));
}

int CurrentBasePriority()
{
    int policy = SCHED_OTHER;
    sched_param param{};
    // Any real-time policy reports 63, whatever its priority number.
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 &&
        (policy == SCHED_FIFO || policy == SCHED_RR))
        return 63;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()));
    // On Linux, PRIO_PROCESS with a thread id reads that one thread's nice value. Nice 5 gives 26;
    // nice -3 gives 34.
    return errno == 0 ? 31 - nice : 31;
}

int SetPriority(pthread_t thread, int tid, int importance, bool fixed)
{
    // A value-initialized pthread_t stands for the calling thread.
    if (thread == pthread_t{})
        thread = pthread_self();
    tid = ResolveTid(thread, tid);

    if (fixed) {
        sched_param param{};
        // Importance 10 gives 42. Importance 80 gives 112, which is clamped to SCHED_RR's maximum
        // (99 on Linux).
        param.sched_priority = std::clamp(kFixedCentre + importance,
            sched_get_priority_min(SCHED_RR), sched_get_priority_max(SCHED_RR));
        return pthread_setschedparam(thread, SCHED_RR, &param);
    }

    int policy = SCHED_OTHER;
    sched_param param{};
    if (const int rc = pthread_getschedparam(thread, &policy, &param); rc != 0)
        return rc;
    // A thread under a fixed policy is moved back to SCHED_OTHER, which requires priority 0,
    // before its nice value is set.
    if (policy != SCHED_OTHER) {
        param.sched_priority = 0;
        if (const int rc = pthread_setschedparam(thread, SCHED_OTHER, &param); rc != 0)
            return rc;
    }
    // Without a kernel id only the policy is reset, and that counts as success.
    if (tid == 0)
        return 0;
    // A higher importance means a lower nice. With a process nice of 0 and importance 5, the
    // thread gets -5; with a process nice of 10 and importance -15, it gets 25, clamped to 19.
    const int nice = std::clamp(ProcessNice() - importance, -20, 19);
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0)
        return errno;
    return 0;
}

int GetPriority(pthread_t thread, int tid, int* importance, bool* fixed)
{
    if (thread == pthread_t{})
        thread = pthread_self();
    tid = ResolveTid(thread, tid);

    int policy = SCHED_OTHER;
    sched_param param{};
    if (const int rc = pthread_getschedparam(thread, &policy, &param); rc != 0)
        return rc;
    const bool isFixed = policy == SCHED_FIFO || policy == SCHED_RR;
    if (fixed)
        *fixed = isFixed;
    if (importance) {
        if (isFixed) {
            *importance = param.sched_priority - kFixedCentre;
        } else if (tid != 0) {
            errno = 0;
            const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
            if (errno != 0)
                return errno;
            *importance = ProcessNice() - nice;
        } else {
            *importance = 0;
        }
    }
    return 0;
}

int SetRealTime(pthread_t thread)
{
    if (thread == pthread_t{})
        thread = pthread_self();
    sched_param param{};
    // The clamp keeps 70 inside the policy's range on a system whose range is narrower.
    param.sched_priority = std::clamp(kRealTimePriority,
        sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
    return pthread_setschedparam(thread, SCHED_FIFO, &param);
}

std::uint64_t MicrosecondCounter()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, 3 s and 250000 ns give 3000250. CLOCK_MONOTONIC does not follow changes to the
    // wall clock.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

} // namespace Platform::Threads
