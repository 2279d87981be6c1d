#pragma once
// The catalogue of the audio system's devices: names, defaults, whether a
// device takes a sample format, and the factory of device objects.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Library/SL/Com/SampleAttribute.h"
#include "Library/SL/Linux/AudioDevice.h"

namespace SL {

class IAudioDeviceFacade {
public:
    virtual ~IAudioDeviceFacade() = default;
    virtual std::int32_t GetInDeviceCount() const = 0;
    virtual std::int32_t GetOutDeviceCount() const = 0;
    virtual std::vector<std::string> GetInDeviceNames() const = 0;
    virtual std::vector<std::string> GetOutDeviceNames() const = 0;
    // Empty when there is no default device.
    virtual std::string GetDefaultInDeviceName() const = 0;
    virtual std::string GetDefaultOutDeviceName() const = 0;
    virtual std::unique_ptr<IAudioInDevice> CreateInDevice(const std::string& name) = 0;
    virtual std::unique_ptr<IAudioOutDevice> CreateOutDevice(const std::string& name) = 0;
    virtual std::unique_ptr<IAudioInDevice> CreateDefaultInDevice() = 0;
    virtual std::unique_ptr<IAudioOutDevice> CreateDefaultOutDevice() = 0;
    virtual bool IsInDeviceAvailable(const std::string& name, const CSampleAttribute& attribute) const = 0;
    virtual bool IsOutDeviceAvailable(const std::string& name, const CSampleAttribute& attribute) const = 0;

    // Receives every platform failure the audio wrappers report; ignores it.
    static void HandleError(int status);
};

} // namespace SL
