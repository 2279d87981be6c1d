#pragma once
// The receiver of volume mount and unmount notices; one is installed per process.

#include <string>

namespace GT {

class IDeviceChangeHandler {
public:
    enum EType {
        TypeArrival = 0,   // a volume was mounted
        TypeRemove = 1,    // a volume was unmounted
        TypeCount = 2
    };

    // The installed receiver, not owned; null until one is installed.
    static IDeviceChangeHandler* sInstance;

    virtual ~IDeviceChangeHandler() = default;
    // `path` is the volume's path in the form GetDriveNames gives it. The base does nothing.
    virtual bool HandleDeviceChange(EType type, const std::string& path);
};

// The installed receiver, or one that does nothing; never null.
IDeviceChangeHandler* DeviceChangeHandler();

} // namespace GT
