#pragma once
// Receives the platform's volume notices: the unmount of the connected volume disconnects the
// editor. The host calls DeviceChangeHandlerA().Initialize() right after Domain().Initialize().

#include "Library/GT/Com/DeviceChangeHandlerI.h"

#include <string>

class CDeviceChangeHandler : public GT::IDeviceChangeHandler {
public:
    CDeviceChangeHandler() = default;
    CDeviceChangeHandler(const CDeviceChangeHandler&) = delete;
    CDeviceChangeHandler& operator=(const CDeviceChangeHandler&) = delete;
    ~CDeviceChangeHandler() override;
    // Installs this handler as the process's receiver of volume notices.
    void Initialize();
    // An unmount (TypeRemove) of the connected volume disconnects and answers true; a mount
    // never connects by itself.
    bool HandleDeviceChange(EType type, const std::string& path) override;
    bool HandleRemove(const std::string& path);
};

CDeviceChangeHandler& DeviceChangeHandlerA();
