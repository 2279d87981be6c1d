/*
 * Answers device-catalogue questions by forwarding them to the device wrapper, once for each
 * direction. It creates named devices and default-following devices, each bound to this facade. A
 * device counts as available when its name resolves to an id, its stream format can be read, and
 * that format matches the sample attribute.
 */
#include "Library/SL/Linux/CaAudioDeviceFacade.h"

#include "Library/SL/Linux/CaAudioInDevice.h"
#include "Library/SL/Linux/CaAudioOutDevice.h"
#include "Library/SL/Linux/Device.h"

namespace SL {

namespace Audio = Platform::Audio;

// The default error handler ignores the code.
void IAudioDeviceFacade::HandleError(int) {}

namespace {

bool IsDeviceAvailable(const std::string& name, const CSampleAttribute& attribute, bool isInput)
{
    const CoreAudio::DeviceId id = CoreAudio::CDevice::NameToDeviceID(name, isInput);
    // An id of 0 means the name matched no device in that direction.
    if (id == 0)
        return false;
    Audio::SStreamFormat format;
    if (!CoreAudio::CDevice(id).GetAudioStreamDesc(format, isInput))
        return false;
    return CCaAudioDeviceFacade::IsFormatAvailable(format, attribute);
}

} // namespace

bool CCaAudioDeviceFacade::IsFormatAvailable(const Audio::SStreamFormat& format, const CSampleAttribute& attribute)
{
    // In the bit depth value, bit 0x10000 marks integer samples, bit 0x20000 marks float samples,
    // and the low 16 bits give the width in bits.
    const int code = attribute.mBitDepth.GetValue();
    const bool isInteger = (code & 0x10000) != 0;
    const bool isFloat = (code & 0x20000) != 0;
    if (!isInteger && !isFloat)
        return false;
    if (format.mFormatId != Audio::kFormatLinearPcm)
        return false;
    const bool deviceFloat = (format.mFormatFlags & Audio::kFormatFlagFloat) != 0;
    if (deviceFloat != isFloat)
        return false;
    const std::uint32_t bits = static_cast<std::uint32_t>(code & 0xFFFF);
    // First the byte widths must agree, then the exact bit counts. For 24-bit integer samples, a
    // 32-bit device fails here (4 bytes against 3), and a 20-bit device passes here (3 against 3)
    // but fails on the next line.
    if ((format.mBitsPerChannel + 7) / 8 != bits / 8)
        return false;
    return format.mBitsPerChannel == bits;
}

std::int32_t CCaAudioDeviceFacade::GetInDeviceCount() const
{
    // The wrapper's count is narrowed to a signed 32-bit value.
    return static_cast<std::int32_t>(CoreAudio::CDevice::GetDeviceCount(true));
}

std::int32_t CCaAudioDeviceFacade::GetOutDeviceCount() const
{
    return static_cast<std::int32_t>(CoreAudio::CDevice::GetDeviceCount(false));
}

std::vector<std::string> CCaAudioDeviceFacade::GetInDeviceNames() const
{
    std::vector<std::string> names;
    CoreAudio::CDevice::GetDeviceNames(names, true);
    return names;
}

std::vector<std::string> CCaAudioDeviceFacade::GetOutDeviceNames() const
{
    std::vector<std::string> names;
    CoreAudio::CDevice::GetDeviceNames(names, false);
    return names;
}

std::string CCaAudioDeviceFacade::GetDefaultInDeviceName() const
{
    return CoreAudio::CDevice::GetDefaultDeviceName(true);
}

std::string CCaAudioDeviceFacade::GetDefaultOutDeviceName() const
{
    return CoreAudio::CDevice::GetDefaultDeviceName(false);
}

std::unique_ptr<IAudioInDevice> CCaAudioDeviceFacade::CreateInDevice(const std::string& name)
{
    // The device keeps this facade for its availability checks, so the facade must outlive it.
    return std::make_unique<CCaAudioInDevice>(name, *this);
}

std::unique_ptr<IAudioOutDevice> CCaAudioDeviceFacade::CreateOutDevice(const std::string& name)
{
    return std::make_unique<CCaAudioOutDevice>(name, *this);
}

std::unique_ptr<IAudioInDevice> CCaAudioDeviceFacade::CreateDefaultInDevice()
{
    return std::make_unique<CCaAudioDefaultInDevice>(*this);
}

std::unique_ptr<IAudioOutDevice> CCaAudioDeviceFacade::CreateDefaultOutDevice()
{
    return std::make_unique<CCaAudioDefaultOutDevice>(*this);
}

bool CCaAudioDeviceFacade::IsInDeviceAvailable(const std::string& name, const CSampleAttribute& attribute) const
{
    return IsDeviceAvailable(name, attribute, true);
}

bool CCaAudioDeviceFacade::IsOutDeviceAvailable(const std::string& name, const CSampleAttribute& attribute) const
{
    return IsDeviceAvailable(name, attribute, false);
}

} // namespace SL
