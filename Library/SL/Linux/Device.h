#pragma once
// One device of the audio system, by its id (0: none), with property access
// that reports failures uniformly, and the device list.

#include <cstdint>
#include <string>
#include <vector>

#include "Library/SL/Linux/CoreAudioSupport.h"
#include "Platform/Audio/AudioTypes.h"

namespace CoreAudio {

class CDevice {
public:
    CDevice() = default;
    explicit CDevice(DeviceId id) : mId(id) {}

    DeviceId GetID() const { return mId; }
    void SetID(DeviceId id) { mId = id; }
    void Init(const std::string& name, bool isInput) { mId = NameToDeviceID(name, isInput); }

    std::uint32_t GetPropertySize(std::uint32_t channel, bool isInput, PropertyId property) const;
    Status GetProperty(std::uint32_t channel, bool isInput, PropertyId property, std::uint32_t& size,
                       void* data) const;
    Status SetProperty(std::uint32_t channel, bool isInput, PropertyId property, std::uint32_t size,
                       const void* data, const Platform::Audio::STimeStamp* when) const;
    bool HasProperty(std::uint32_t channel, bool isInput, PropertyId property) const;

    bool GetAudioStreamDesc(Platform::Audio::SStreamFormat& format, bool isInput) const;
    std::string GetDeviceName(bool isInput) const;
    bool IsAlive() const;

    static DeviceId GetDefaultDeviceID(bool isInput);
    static std::string GetDefaultDeviceName(bool isInput);
    // The devices with at least one channel in that direction, in the system's order.
    static std::uint32_t GetDeviceIDs(std::vector<DeviceId>& ids, bool isInput);
    static std::uint32_t GetDeviceCount(bool isInput);
    static void GetDeviceNames(std::vector<std::string>& names, bool isInput);
    static DeviceId NameToDeviceID(const std::string& name, bool isInput);

private:
    DeviceId mId = 0;
};

} // namespace CoreAudio
