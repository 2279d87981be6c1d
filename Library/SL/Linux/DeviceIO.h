#pragma once
// Registers an object's input and output procedures for one device. One
// platform IO procedure serves every registered object; it offers each buffer
// to the objects of the calling device until one handles it.

#include <atomic>
#include <cstdint>

#include "Library/SL/Linux/CoreAudioSupport.h"
#include "Platform/Audio/AudioTypes.h"

namespace CoreAudio {

class CDeviceIO {
public:
    using InputProc = bool (*)(const Platform::Audio::STimeStamp* now, const Platform::Audio::SBufferList* input,
                               const Platform::Audio::STimeStamp* inputTime, void* client);
    using OutputProc = bool (*)(const Platform::Audio::STimeStamp* now, Platform::Audio::SBufferList* output,
                                const Platform::Audio::STimeStamp* outputTime, void* client);

    CDeviceIO(InputProc input, OutputProc output, void* client);
    // Stops, waiting for callbacks in progress.
    ~CDeviceIO();
    CDeviceIO(const CDeviceIO&) = delete;
    CDeviceIO& operator=(const CDeviceIO&) = delete;

    Status Start(DeviceId device);
    // With `wait`, returns only when no IO callback is in progress: what the
    // procedures use may then go. Must not be called from an IO procedure.
    Status Stop(bool wait);

    bool IsStarted() const { return mStarted.load(); }
    DeviceId GetDeviceID() const { return mDeviceId.load(); }

    static Status CallbackIOProc(DeviceId device, const Platform::Audio::STimeStamp* now,
                                 const Platform::Audio::SBufferList* input,
                                 const Platform::Audio::STimeStamp* inputTime, Platform::Audio::SBufferList* output,
                                 const Platform::Audio::STimeStamp* outputTime, void* client);
    // Lets the device whose buffer an output procedure is filling rest once it is filled, while
    // nothing is to sound; the wake (any other thread) brings every resting device back.
    static void RestServedDevice();
    static void WakeDevices();
    // IO callbacks in progress, over all devices.
    static int GetCallCount() { return sIOProcCallCount.load(); }

private:
    bool IsLinked() const;
    void Unlink();
    bool IsDeviceShared(DeviceId device) const;

    // The IO thread walks the list without the mutex: links are published atomically.
    std::atomic<CDeviceIO*> mNext{nullptr};
    std::atomic<DeviceId> mDeviceId{0};
    std::atomic<bool> mStarted{false};
    InputProc mInputProc;
    OutputProc mOutputProc;
    void* mClient;

    static std::atomic<CDeviceIO*> sDeviceIOs;
    static CMutex sMutex;
    static std::atomic<int> sIOProcCallCount;
};

} // namespace CoreAudio
