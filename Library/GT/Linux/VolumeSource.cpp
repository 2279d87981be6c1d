/*
 * Supplies the list of mounted volumes from one of two sources behind IVolumeSource.
 * CSystemVolumeSource reads and watches the platform's mount list; CListedVolumeSource keeps
 * caller-named folders in memory, numbers them from a counter and calls its watchers on each
 * change. Both pass every candidate through Describe, so only existing directories on file systems
 * of non-zero size are listed. The installed source is a process-wide shared_ptr defaulting to the
 * system's, and ListVolumesRemembered adds each listed path to a process-wide set that
 * WasVolumeSeen consults.
 */
#include "Library/GT/Linux/VolumeSource.h"

#include "Platform/Files/Mounts.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace GT {
namespace {

// A listed volume: an existing folder with room on its file system.
bool Describe(const std::string& path, SVolume& volume)
{
    struct stat info {};
    struct statvfs space {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // f_blocks times f_frsize is the file system's total size; a file system reporting zero is
    // left out.
    if (::statvfs(path.c_str(), &space) != 0 ||
        static_cast<unsigned long long>(space.f_blocks) * space.f_frsize == 0)
        return false;
    volume.mPath = path;
    volume.mDevice = static_cast<unsigned long long>(info.st_dev);
    return true;
}

class CMountTableWatch : public IVolumeSource::IWatch {
public:
    explicit CMountTableWatch(std::function<void()> onChange)
        : mWatch(std::move(onChange))
    {
    }

private:
    // The platform watch lives as long as this object; destroying it ends the watch.
    Platform::Files::CMountWatch mWatch;
};

std::shared_ptr<IVolumeSource>& InstalledSource()
{
    // Built on first use, so a source exists before any caller installs another.
    static std::shared_ptr<IVolumeSource> sSource = std::make_shared<CSystemVolumeSource>();
    return sSource;
}

std::set<std::string>& SeenVolumes()
{
    static std::set<std::string> sSeen;
    return sSeen;
}

} // namespace

std::vector<SVolume> CSystemVolumeSource::ListVolumes() const
{
    std::vector<SVolume> volumes;
    for (const auto& mount : Platform::Files::ListMounts()) {
        SVolume volume;
        if (!Describe(mount.mPath, volume))
            continue;
        volume.mDisplayName = mount.mDisplayName;
        volume.mMountId = Platform::Files::MountIdOf(volume.mPath);
        // A later mount at the same place hides the earlier one.
        const auto same = std::find_if(volumes.begin(), volumes.end(),
            [&](const SVolume& known) { return known.mPath == volume.mPath; });
        // Keeps the first mount's position but the later mount's data; two mounts at one path give
        // one entry with the second's mount id.
        if (same != volumes.end())
            *same = volume;
        else
            volumes.push_back(volume);
    }
    return volumes;
}

std::unique_ptr<IVolumeSource::IWatch> CSystemVolumeSource::Watch(std::function<void()> onChange)
{
    return std::make_unique<CMountTableWatch>(std::move(onChange));
}

bool CSystemVolumeSource::Eject(const std::string& path)
{
    return Platform::Files::EjectMount(path);
}

std::uint64_t CSystemVolumeSource::MountIdAt(const std::string& path) const
{
    return Platform::Files::MountIdOf(path);
}

class CListedVolumeSource::CWatch : public IVolumeSource::IWatch {
public:
    CWatch(std::shared_ptr<std::vector<std::function<void()>*>> watchers, std::function<void()> onChange)
        : mWatchers(std::move(watchers)), mOnChange(std::move(onChange))
    {
        // Registers the address of its own callback; the shared list outlives the source if need
        // be, and the destructor removes exactly this entry.
        mWatchers->push_back(&mOnChange);
    }
    ~CWatch() override
    {
        mWatchers->erase(std::remove(mWatchers->begin(), mWatchers->end(), &mOnChange), mWatchers->end());
    }

private:
    std::shared_ptr<std::vector<std::function<void()>*>> mWatchers;
    std::function<void()> mOnChange;
};

std::vector<SVolume> CListedVolumeSource::ListVolumes() const
{
    std::vector<SVolume> volumes;
    for (const auto& listed : mVolumes) {
        SVolume volume;
        if (Describe(listed.mPath, volume)) {
            volume.mDisplayName = listed.mDisplayName;
            volume.mMountId = listed.mMountId;
            volumes.push_back(volume);
        }
    }
    return volumes;
}

std::unique_ptr<IVolumeSource::IWatch> CListedVolumeSource::Watch(std::function<void()> onChange)
{
    return std::make_unique<CWatch>(mWatchers, std::move(onChange));
}

bool CListedVolumeSource::Eject(const std::string& path)
{
    // Picks the listed volume with the longest root that is the path or a folder above it.
    // Example: with roots /m and /m/card, /m/card/x picks /m/card, while /m/cards goes to /m
    // because the character after the root must be '/'.
    const SVolume* holder = nullptr;
    for (const auto& volume : mVolumes) {
        const std::string& root = volume.mPath;
        const bool holds = path == root ||
            (path.compare(0, root.size(), root) == 0 && path.size() > root.size() &&
             (root.back() == '/' || path[root.size()] == '/'));
        if (holds && (!holder || root.size() > holder->mPath.size()))
            holder = &volume;
    }
    if (!holder)
        return false;
    // Copied first, because Remove erases the element holder points into while still comparing
    // against the path.
    Remove(std::string(holder->mPath));
    return true;
}

std::uint64_t CListedVolumeSource::MountIdAt(const std::string& path) const
{
    SVolume volume;
    // Gives 0 for a listed folder that no longer exists, matching what ListVolumes would show.
    for (const auto& listed : mVolumes)
        if (listed.mPath == path && Describe(listed.mPath, volume))
            return listed.mMountId;
    return 0;
}

void CListedVolumeSource::Add(const std::string& path, const std::string& displayName)
{
    SVolume volume;
    volume.mPath = path;
    volume.mDisplayName = displayName;
    // Ids start at 1, leaving 0 for "none" in MountIdAt.
    volume.mMountId = ++mLastMountId;
    mVolumes.push_back(volume);
    Notify();
}

void CListedVolumeSource::Remove(const std::string& path)
{
    mVolumes.erase(std::remove_if(mVolumes.begin(), mVolumes.end(),
        [&](const SVolume& volume) { return volume.mPath == path; }), mVolumes.end());
    Notify();
}

void CListedVolumeSource::Replace(const std::string& path)
{
    for (auto& volume : mVolumes)
        if (volume.mPath == path)
            volume.mMountId = ++mLastMountId;
    Notify();
}

void CListedVolumeSource::HoldNotices(bool hold)
{
    mIsHeld = hold;
    // Watchers are told once on release, and only if a change came while held.
    if (!mIsHeld && mIsChangeHeld) {
        mIsChangeHeld = false;
        Notify();
    }
}

void CListedVolumeSource::Notify()
{
    if (mIsHeld) {
        mIsChangeHeld = true;
        return;
    }
    // A watcher may end its own watch while being told.
    const auto watchers = *mWatchers;
    for (auto* onChange : watchers)
        if (std::find(mWatchers->begin(), mWatchers->end(), onChange) != mWatchers->end())
            (*onChange)();
}

IVolumeSource& VolumeSource()
{
    return *InstalledSource();
}

std::shared_ptr<IVolumeSource> SharedVolumeSource()
{
    return InstalledSource();
}

void SetVolumeSource(std::shared_ptr<IVolumeSource> source)
{
    InstalledSource() = source ? std::move(source) : std::make_shared<CSystemVolumeSource>();
    // What another source listed says nothing about this one.
    SeenVolumes().clear();
}

namespace Implement {

std::vector<SVolume> ListVolumesRemembered()
{
    std::vector<SVolume> volumes = VolumeSource().ListVolumes();
    for (const auto& volume : volumes)
        SeenVolumes().insert(volume.mPath);
    return volumes;
}

bool WasVolumeSeen(const std::string& path)
{
    return SeenVolumes().count(path) != 0;
}

} // namespace Implement
} // namespace GT
