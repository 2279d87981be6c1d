#pragma once
// The audio wrappers' shared helpers: their mutex, error reporting, status
// codes as text, and the hardware's own properties.

#include "Platform/Audio/AudioTypes.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace CoreAudio {

using Platform::Audio::DeviceId;
using Platform::Audio::PropertyId;
using Platform::Audio::Status;

// A non-recursive mutex; CLock holds it for a scope.
class CMutex {
public:
    void Lock() { mMutex.lock(); }
    void Unlock() { mMutex.unlock(); }

    class CLock {
    public:
        explicit CLock(CMutex& mutex) : mMutex(mutex) { mMutex.Lock(); }
        ~CLock() { mMutex.Unlock(); }
        CLock(const CLock&) = delete;
        CLock& operator=(const CLock&) = delete;

    private:
        CMutex& mMutex;
    };

private:
    std::mutex mMutex;
};

// Hands platform failures to the device facade's error hook, except while a
// probe on the same thread has suspended it (a device that is not there is an
// answer then, not an error).
class CLog {
public:
    static void Error(Status status);
    static bool IsSuspended();

    class StSuspend {
    public:
        StSuspend();
        ~StSuspend();
        StSuspend(const StSuspend&) = delete;
        StSuspend& operator=(const StSuspend&) = delete;
    };

private:
    static thread_local int sSuspendDepth;
};

// The four characters of a code, most significant first; a zero byte ends the text.
std::string num2code(std::uint32_t code);

class CHardware {
public:
    static std::uint32_t GetPropertySize(PropertyId property);
    static Status GetProperty(PropertyId property, std::uint32_t& size, void* data);
    static Status SetProperty(PropertyId property, std::uint32_t size, const void* data);
};

} // namespace CoreAudio
