#pragma once
// Named countdown timers of the framework clock, and the busy-cursor scope. The clock counts
// units of 1,024 microseconds from program start in 64 bits, so it never wraps.

#include <cstdint>
#include <map>
#include <utility>

// The host's time base: the busy cursor and, for tests, a clock of its own.
class IZulTimeBase {
public:
    virtual ~IZulTimeBase() = default;
    virtual std::int64_t GetCurrentTime() const;
    virtual void Sleep(long milliseconds) const;
    virtual void StartWaitCursor(long) const {}
    virtual void EndWaitCursor() const {}
};

class CZulTimeCounter {
public:
    void Set(long id, long duration);
    std::int64_t GetTime(long id) const;
    bool IsTimeout(long id) const;
    // id -1 means every timer.
    void Reset(long id);
    void Remove(long id);
    bool Contains(long id) const { return mTimers.count(id) != 0; }

    static std::int64_t GetCurrentTime();
    static void Sleep(long milliseconds);
    static void StartWaitCursor(long delay);
    static void EndWaitCursor();
    // Installs the host's time base (not owned); null restores the built-in one.
    static void SetTimeBase(const IZulTimeBase* base);

private:
    std::map<long, std::pair<std::int64_t, std::int64_t>> mTimers; // id -> (start, duration)
};

// While at least one lives, the busy cursor is shown.
class CZulWaitCursor {
public:
    explicit CZulWaitCursor(long delay = 1000);
    ~CZulWaitCursor();
    CZulWaitCursor(const CZulWaitCursor&) = delete;
    CZulWaitCursor& operator=(const CZulWaitCursor&) = delete;

    static std::uint32_t GetRefCount() { return sRefCount; }

private:
    static std::uint32_t sRefCount;
};
