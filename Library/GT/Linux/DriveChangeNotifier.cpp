#include "Library/GT/Linux/DriveChangeNotifier.h"

#include "Library/GT/Com/DeviceChangeHandlerI.h"

#include <algorithm>

namespace GT {
namespace {

bool Contains(const std::vector<CDriveChangeNotifier::CDrive>& drives, const CDriveChangeNotifier::CDrive& drive)
{
    return std::any_of(drives.begin(), drives.end(), [&](const CDriveChangeNotifier::CDrive& known) {
        return known.mPath == drive.mPath && known.mDevice == drive.mDevice && known.mMountId == drive.mMountId;
    });
}

} // namespace

CDriveChangeNotifier::CDriveChangeNotifier()
    : CDriveChangeNotifier(SharedVolumeSource())
{
}

CDriveChangeNotifier::CDriveChangeNotifier(std::shared_ptr<IVolumeSource> source)
    : mSource(std::move(source))
{
    UpdateDriveList();
    mHandlerRef = mSource->Watch([this] { HandleVolumeEvent(); });
}

CDriveChangeNotifier::~CDriveChangeNotifier()
{
    mHandlerRef.reset();
}

std::vector<CDriveChangeNotifier::CDrive> CDriveChangeNotifier::ListDrives() const
{
    std::vector<CDrive> drives;
    std::vector<SVolume> volumes;
    if (mSource.get() == &VolumeSource())
        volumes = Implement::ListVolumesRemembered();
    else
        volumes = mSource->ListVolumes();
    for (const auto& volume : volumes)
        drives.emplace_back(volume.mDevice, volume.mPath, volume.mMountId);
    return drives;
}

void CDriveChangeNotifier::UpdateDriveList()
{
    mDrives = ListDrives();
}

// The table tells only that something changed, so the old and new lists are
// compared. Removals are told while the list still holds the volume, arrivals
// once the list holds the new one; a volume mounted anew at the same place is
// a removal and an arrival, told by its mount id where the card swapped in
// carries the same label and gets the device number the other one freed.
void CDriveChangeNotifier::HandleVolumeEvent()
{
    const std::vector<CDrive> current = ListDrives();
    std::vector<CDrive> removed;
    std::vector<CDrive> arrived;
    for (const auto& drive : mDrives)
        if (!Contains(current, drive))
            removed.push_back(drive);
    for (const auto& drive : current)
        if (!Contains(mDrives, drive))
            arrived.push_back(drive);

    for (const auto& drive : removed)
        DeviceChangeHandler()->HandleDeviceChange(IDeviceChangeHandler::TypeRemove, std::string(drive.mPath));
    mDrives = current;
    for (const auto& drive : arrived)
        DeviceChangeHandler()->HandleDeviceChange(IDeviceChangeHandler::TypeArrival, std::string(drive.mPath));
}

} // namespace GT
