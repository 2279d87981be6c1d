/*
 * Routes platform failures to the device facade's error hook unless reporting is suspended on the
 * calling thread. Also renders status and property codes as text for traces, and wraps the
 * hardware-wide property calls so that each failure is traced and reported.
 */
#include "Library/SL/Linux/CoreAudioSupport.h"

#include "Library/GT/Com/Trace.h"
#include "Library/SL/Linux/AudioDeviceFacade.h"
#include "Platform/Audio/AudioSystem.h"

namespace CoreAudio {

// Being thread_local, a StSuspend on one thread silences only that thread, and nested suspensions
// stack by counting.
thread_local int CLog::sSuspendDepth = 0;

void CLog::Error(Status status)
{
    // A status of 0 is success and never reaches the hook.
    if (status == 0 || IsSuspended())
        return;
    SL::IAudioDeviceFacade::HandleError(status);
}

bool CLog::IsSuspended()
{
    return sSuspendDepth > 0;
}

CLog::StSuspend::StSuspend()
{
    ++sSuspendDepth;
}

CLog::StSuspend::~StSuspend()
{
    --sSuspendDepth;
}

std::string num2code(std::uint32_t code)
{
    std::string text;
    // Takes bytes from the top down and stops at the first zero byte, so a code whose top byte is
    // zero gives an empty string.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        if (c == '\0')
            break;
        text += c;
    }
    return text;
}

std::uint32_t CHardware::GetPropertySize(PropertyId property)
{
    std::uint32_t size = 0;
    const Status status = Platform::Audio::GetHardwarePropertySize(property, size);
    if (status != 0) {
        TRACE("AudioHardwareGetPropertyInfo() failed: error=%s, property=%s \n", num2code(status).c_str(),
              num2code(property).c_str());
        CLog::Error(status);
        // A failure reads as size 0, the same as a property with no data.
        return 0;
    }
    return size;
}

Status CHardware::GetProperty(PropertyId property, std::uint32_t& size, void* data)
{
    const Status status = Platform::Audio::GetHardwareProperty(property, size, data);
    if (status != 0) {
        TRACE("AudioHardwareGetProperty() failed: error=%s, property=%s \n", num2code(status).c_str(),
              num2code(property).c_str());
        CLog::Error(status);
    }
    return status;
}

Status CHardware::SetProperty(PropertyId property, std::uint32_t size, const void* data)
{
    const Status status = Platform::Audio::SetHardwareProperty(property, size, data);
    if (status != 0) {
        TRACE("AudioHardwareSetProperty() failed: error=%s, property=%s \n", num2code(status).c_str(),
              num2code(property).c_str());
        CLog::Error(status);
    }
    return status;
}

} // namespace CoreAudio
