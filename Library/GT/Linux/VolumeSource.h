#pragma once
// Where the volume functions and the drive-change notifier learn which volumes
// are mounted. The system's source reads the mount table; a test installs a
// listed source so that folders of its own stand in for volumes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GT {

struct SVolume {
    std::string mPath;         // the root folder, no trailing separator except "/"
    std::string mDisplayName;
    // Tell apart two mounts at one path: the root folder's device number, and the mount's
    // own id, which changes when a card is swapped for another at the same place even where
    // the device number is given again.
    unsigned long long mDevice = 0;
    std::uint64_t mMountId = 0;
};

class IVolumeSource {
public:
    // Ends a watch when destroyed.
    class IWatch {
    public:
        virtual ~IWatch() = default;
    };

    virtual ~IVolumeSource() = default;
    // The mounted volumes with a non-zero size, in mount-table order.
    virtual std::vector<SVolume> ListVolumes() const = 0;
    // `onChange` is called on the main thread whenever the list may have changed.
    virtual std::unique_ptr<IWatch> Watch(std::function<void()> onChange) = 0;
    // Ejects (or else unmounts) the volume that holds the folder; true when it went.
    virtual bool Eject(const std::string& path) = 0;
    // The mount id of the volume at the path now, as ListVolumes would give it, without
    // listing the others; 0 when none is there.
    virtual std::uint64_t MountIdAt(const std::string& path) const = 0;
};

// The mount table of the system, watched on the main loop.
class CSystemVolumeSource : public IVolumeSource {
public:
    std::vector<SVolume> ListVolumes() const override;
    std::unique_ptr<IWatch> Watch(std::function<void()> onChange) override;
    bool Eject(const std::string& path) override;
    std::uint64_t MountIdAt(const std::string& path) const override;
};

// Volumes named by the caller: each is an existing folder, listed in the order
// added, with a mount id of its own. Add, Remove and Replace tell the watchers at
// once unless the notices are held.
class CListedVolumeSource : public IVolumeSource {
public:
    std::vector<SVolume> ListVolumes() const override;
    std::unique_ptr<IWatch> Watch(std::function<void()> onChange) override;
    // Removes the listed volume that holds the path.
    bool Eject(const std::string& path) override;
    std::uint64_t MountIdAt(const std::string& path) const override;

    void Add(const std::string& path, const std::string& displayName);
    void Remove(const std::string& path);
    // Another volume put in at the same place, under the same name: the folder stays, its
    // mount id changes.
    void Replace(const std::string& path);
    // While held, the changes are told to nobody, as a program that is busy or suspended
    // hears of the mount table's changes only later; releasing tells them once.
    void HoldNotices(bool hold);

private:
    class CWatch;
    void Notify();

    std::vector<SVolume> mVolumes;
    std::uint64_t mLastMountId = 0;
    bool mIsHeld = false;
    bool mIsChangeHeld = false;
    std::shared_ptr<std::vector<std::function<void()>*>> mWatchers =
        std::make_shared<std::vector<std::function<void()>*>>();
};

// The source the volume functions and new notifiers use; the system's unless a
// test installed another. Installing null puts the system's back. Either way the
// volumes remembered from the previous source are forgotten.
IVolumeSource& VolumeSource();
std::shared_ptr<IVolumeSource> SharedVolumeSource();
void SetVolumeSource(std::shared_ptr<IVolumeSource> source);

namespace Implement {
// Lists the current source's volumes and remembers their paths for the life of the
// process, so that a path on a volume that has gone can be told from one that
// never was on a volume of its own.
std::vector<SVolume> ListVolumesRemembered();
bool WasVolumeSeen(const std::string& path);
} // namespace Implement

} // namespace GT
