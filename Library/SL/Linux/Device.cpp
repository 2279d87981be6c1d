/*
 * Provides property access for one device id, where id 0 means no device: calls then fail with a
 * bad-device status or return 0 or empty without asking the platform. Failures are traced with the
 * device id and property and handed to CLog::Error, but the probes IsAlive and GetDeviceIDs
 * suspend that reporting. The static helpers read the hardware's device list, keep the devices
 * with channels in the asked direction, and match names against it.
 */
#include "Library/SL/Linux/Device.h"

#include "Library/GT/Com/Trace.h"
#include "Platform/Audio/AudioSystem.h"

namespace CoreAudio {

namespace Audio = Platform::Audio;

namespace {

void ReportDeviceError(const char* call, Status status, DeviceId id, PropertyId property)
{
    TRACE("%s failed: error=%s, deviceId=%d, property=%s \n", call, num2code(status).c_str(), id,
          num2code(property).c_str());
    CLog::Error(status);
}

} // namespace

std::uint32_t CDevice::GetPropertySize(std::uint32_t channel, bool isInput, PropertyId property) const
{
    // Returns 0 both for no device and for a failed query, which is reported.
    if (mId == 0)
        return 0;
    std::uint32_t size = 0;
    const Status status = Audio::GetDevicePropertySize(mId, channel, isInput, property, size);
    if (status != 0) {
        ReportDeviceError("AudioDeviceGetPropertyInfo()", status, mId, property);
        return 0;
    }
    return size;
}

Status CDevice::GetProperty(std::uint32_t channel, bool isInput, PropertyId property, std::uint32_t& size,
                            void* data) const
{
    if (mId == 0)
        return Audio::kStatusBadDevice;
    const Status status = Audio::GetDeviceProperty(mId, channel, isInput, property, size, data);
    if (status != 0)
        ReportDeviceError("AudioDeviceGetProperty()", status, mId, property);
    return status;
}

Status CDevice::SetProperty(std::uint32_t channel, bool isInput, PropertyId property, std::uint32_t size,
                            const void* data, const Audio::STimeStamp*) const
{
    if (mId == 0)
        return Audio::kStatusBadDevice;
    const Status status = Audio::SetDeviceProperty(mId, channel, isInput, property, size, data);
    if (status != 0)
        ReportDeviceError("AudioDeviceSetProperty()", status, mId, property);
    return status;
}

bool CDevice::HasProperty(std::uint32_t channel, bool isInput, PropertyId property) const
{
    std::uint32_t size = 0;
    // Asks the platform directly instead of through GetPropertySize, so a missing property is a
    // plain false and is not reported.
    return mId != 0 && Audio::GetDevicePropertySize(mId, channel, isInput, property, size) == 0;
}

bool CDevice::GetAudioStreamDesc(Audio::SStreamFormat& format, bool isInput) const
{
    std::uint32_t size = sizeof format;
    return GetProperty(0, isInput, Audio::kPropertyStreamFormat, size, &format) == 0;
}

std::string CDevice::GetDeviceName(bool isInput) const
{
    if (mId == 0)
        return {};
    // Asks for the name's size first so the buffer can hold all of it.
    const std::uint32_t size = GetPropertySize(0, isInput, Audio::kPropertyName);
    if (size == 0)
        return {};
    std::string buffer(size, '\0');
    std::uint32_t read = size;
    if (GetProperty(0, isInput, Audio::kPropertyName, read, buffer.data()) != 0)
        return {};
    // Cuts the text at the first zero byte, so a terminator or padding inside the reported size
    // does not end up in the string.
    const auto end = buffer.find('\0');
    if (end != std::string::npos)
        buffer.resize(end);
    return buffer;
}

bool CDevice::IsAlive() const
{
    if (mId == 0)
        return false;
    // A device that is gone is an answer here, not an error, so failures do not reach the hook.
    CLog::StSuspend suspend;
    std::uint32_t alive = 0;
    std::uint32_t size = sizeof alive;
    // Counts as alive only if the query succeeds and the flag is non-zero.
    return GetProperty(0, false, Audio::kPropertyAlive, size, &alive) == 0 && alive != 0;
}

DeviceId CDevice::GetDefaultDeviceID(bool isInput)
{
    DeviceId id = 0;
    std::uint32_t size = sizeof id;
    // Returns 0 on failure, which callers read as no device.
    if (CHardware::GetProperty(isInput ? Audio::kPropertyDefaultInput : Audio::kPropertyDefaultOutput, size, &id)
        != 0)
        return 0;
    return id;
}

std::string CDevice::GetDefaultDeviceName(bool isInput)
{
    // With no default device the id is 0, so the name comes back empty.
    return CDevice(GetDefaultDeviceID(isInput)).GetDeviceName(isInput);
}

std::uint32_t CDevice::GetDeviceIDs(std::vector<DeviceId>& ids, bool isInput)
{
    // Suspends reporting for the whole scan, so a device with no format in this direction is
    // filtered out rather than reported.
    CLog::StSuspend suspend;
    ids.clear();
    const std::uint32_t size = CHardware::GetPropertySize(Audio::kPropertyDevices);
    const std::uint32_t count = size / sizeof(DeviceId);
    // A size that is not a whole number of ids is treated as no list.
    if (count == 0 || size % sizeof(DeviceId) != 0)
        return 0;
    std::vector<DeviceId> all(count);
    std::uint32_t read = size;
    if (CHardware::GetProperty(Audio::kPropertyDevices, read, all.data()) != 0)
        return 0;
    // The list may have shrunk between the two questions.
    all.resize(read / sizeof(DeviceId));
    for (const DeviceId id : all) {
        Audio::SStreamFormat format;
        // Leaves out devices whose format cannot be read or that have no channels in this
        // direction.
        if (CDevice(id).GetAudioStreamDesc(format, isInput) && format.mChannelsPerFrame > 0)
            ids.push_back(id);
    }
    return static_cast<std::uint32_t>(ids.size());
}

std::uint32_t CDevice::GetDeviceCount(bool isInput)
{
    std::vector<DeviceId> ids;
    return GetDeviceIDs(ids, isInput);
}

void CDevice::GetDeviceNames(std::vector<std::string>& names, bool isInput)
{
    names.clear();
    std::vector<DeviceId> ids;
    GetDeviceIDs(ids, isInput);
    for (const DeviceId id : ids)
        names.push_back(CDevice(id).GetDeviceName(isInput));
}

DeviceId CDevice::NameToDeviceID(const std::string& name, bool isInput)
{
    std::vector<DeviceId> ids;
    GetDeviceIDs(ids, isInput);
    // Returns the first device in list order whose name matches, or 0 if none does.
    for (const DeviceId id : ids)
        if (CDevice(id).GetDeviceName(isInput) == name)
            return id;
    return 0;
}

} // namespace CoreAudio
