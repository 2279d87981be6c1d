/*
 * Keeps the installed device-change receiver and falls back to a do-nothing one while none is
 * installed.
 */
#include "Library/GT/Com/DeviceChangeHandlerI.h"

namespace GT {

IDeviceChangeHandler* IDeviceChangeHandler::sInstance = nullptr;

bool IDeviceChangeHandler::HandleDeviceChange(EType, const std::string&)
{
    return false;
}

IDeviceChangeHandler* DeviceChangeHandler()
{
    static IDeviceChangeHandler sNone;
    return IDeviceChangeHandler::sInstance ? IDeviceChangeHandler::sInstance : &sNone;
}

} // namespace GT
