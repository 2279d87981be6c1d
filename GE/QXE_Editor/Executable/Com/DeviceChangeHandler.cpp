/*
 * Forwards volume removal notices to the domain, which disconnects only when the removed path is
 * the connected root. The handler becomes the process-wide receiver on Initialize and withdraws at
 * destruction.
 */
#include "GE/QXE_Editor/Executable/Com/DeviceChangeHandler.h"

#include "GE/QXE_Editor/Executable/Com/Domain.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"

CDeviceChangeHandler::~CDeviceChangeHandler()
{
    // No notice may reach the handler once it is gone at exit.
    if (GT::IDeviceChangeHandler::sInstance == this) {
        GT::IDeviceChangeHandler::sInstance = nullptr;
    }
}

void CDeviceChangeHandler::Initialize()
{
    GT::IDeviceChangeHandler::sInstance = this;
}

bool CDeviceChangeHandler::HandleDeviceChange(EType type, const std::string& path)
{
    // The wait cursor shows even for notices that are then ignored.
    CZulWaitCursor busy;
    if (type != TypeRemove) {
        return false;
    }
    Domain().RemoveDevice(path);
    return true;
}

bool CDeviceChangeHandler::HandleRemove(const std::string& path)
{
    return Domain().RemoveDevice(path);
}

CDeviceChangeHandler& DeviceChangeHandlerA()
{
    static CDeviceChangeHandler sHandler;
    return sHandler;
}
