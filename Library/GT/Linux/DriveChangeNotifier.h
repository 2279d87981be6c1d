#pragma once
// Keeps the list of mounted volumes and tells the installed device-change handler
// of each mount and unmount, on the main thread, from construction to destruction.

#include "Library/GT/Linux/VolumeSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace GT {

class CDriveChangeNotifier {
public:
    class CDrive {
    public:
        CDrive(unsigned long long device, const std::string& path, std::uint64_t mountId)
            : mDevice(device), mPath(path), mMountId(mountId)
        {
        }
        unsigned long long mDevice;
        std::string mPath;
        std::uint64_t mMountId;
    };

    // Watches the installed volume source.
    CDriveChangeNotifier();
    explicit CDriveChangeNotifier(std::shared_ptr<IVolumeSource> source);
    virtual ~CDriveChangeNotifier();
    CDriveChangeNotifier(const CDriveChangeNotifier&) = delete;
    CDriveChangeNotifier& operator=(const CDriveChangeNotifier&) = delete;

    const std::vector<CDrive>& GetDrives() const { return mDrives; }

private:
    std::vector<CDrive> ListDrives() const;
    void UpdateDriveList();
    void HandleVolumeEvent();

    std::shared_ptr<IVolumeSource> mSource;
    std::vector<CDrive> mDrives;
    std::unique_ptr<IVolumeSource::IWatch> mHandlerRef;
};

} // namespace GT
