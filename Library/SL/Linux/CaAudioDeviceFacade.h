#pragma once
// The device catalogue over the audio wrappers.

#include "Library/SL/Linux/AudioDeviceFacade.h"
#include "Platform/Audio/AudioTypes.h"

namespace SL {

class CCaAudioDeviceFacade : public IAudioDeviceFacade {
public:
    std::int32_t GetInDeviceCount() const override;
    std::int32_t GetOutDeviceCount() const override;
    std::vector<std::string> GetInDeviceNames() const override;
    std::vector<std::string> GetOutDeviceNames() const override;
    std::string GetDefaultInDeviceName() const override;
    std::string GetDefaultOutDeviceName() const override;
    std::unique_ptr<IAudioInDevice> CreateInDevice(const std::string& name) override;
    std::unique_ptr<IAudioOutDevice> CreateOutDevice(const std::string& name) override;
    std::unique_ptr<IAudioInDevice> CreateDefaultInDevice() override;
    std::unique_ptr<IAudioOutDevice> CreateDefaultOutDevice() override;
    bool IsInDeviceAvailable(const std::string& name, const CSampleAttribute& attribute) const override;
    bool IsOutDeviceAvailable(const std::string& name, const CSampleAttribute& attribute) const override;

    // Whether a stream of the attribute's samples fits a device stream of that
    // format as it stands: linear PCM, same kind (integer or float), same width.
    static bool IsFormatAvailable(const Platform::Audio::SStreamFormat& format, const CSampleAttribute& attribute);
};

} // namespace SL
