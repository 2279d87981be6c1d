#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/GT/Linux/VolumeSource.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace fs = std::filesystem;

namespace GT {

std::vector<std::pair<std::string, std::string>> GetDriveNames()
{
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& volume : Implement::ListVolumesRemembered())
        names.emplace_back(volume.mPath, volume.mDisplayName);
    return names;
}

bool GetDriveCapacity(const std::string& name, long long& totalSize, long long& freeSize)
{
    if (name.empty() || name.front() != '/')
        return false;
    fs::path path = fs::path(name).lexically_normal();
    if (path.has_relative_path() && !path.has_filename())
        path = path.parent_path();

    const auto volumes = Implement::ListVolumesRemembered();
    // The nearest enclosing folder that was ever a volume decides: when that volume
    // has gone, the path is on nothing we can measure, and the file system under
    // its empty mount point must not answer in its place.
    for (fs::path ancestor = path;; ancestor = ancestor.parent_path()) {
        if (Implement::WasVolumeSeen(ancestor.string())) {
            bool mounted = false;
            for (const auto& volume : volumes)
                mounted = mounted || volume.mPath == ancestor.string();
            if (!mounted)
                return false;
            break;
        }
        if (!ancestor.has_relative_path())
            break;
    }

    fs::path existing = path;
    struct stat info {};
    while (::stat(existing.c_str(), &info) != 0) {
        if (!existing.has_relative_path())
            return false;
        existing = existing.parent_path();
    }
    struct statvfs space {};
    if (::statvfs(existing.c_str(), &space) != 0)
        return false;
    totalSize = static_cast<long long>(static_cast<unsigned long long>(space.f_blocks) * space.f_frsize);
    freeSize = static_cast<long long>(static_cast<unsigned long long>(space.f_bavail) * space.f_frsize);
    return true;
}

EVolumeWrites GetVolumeWrites(const std::string& name)
{
    struct statvfs volume {};
    if (name.empty() || ::statvfs(name.c_str(), &volume) != 0 || (volume.f_flag & ST_RDONLY) == 0)
        return EVolumeWrites::eTaken;
    // Read-only either way to statvfs: the mount's own flags are told apart from its file
    // system's in the mount table, the former before the separator, the latter after it.
    struct statx info {};
    if (::statx(AT_FDCWD, name.c_str(), AT_NO_AUTOMOUNT, STATX_MNT_ID, &info) != 0 || (info.stx_mask & STATX_MNT_ID) == 0)
        return EVolumeWrites::eMountedReadOnly;
    const auto readOnly = [](const std::string& options) { return options == "ro" || options.rfind("ro,", 0) == 0; };
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::uint64_t id = 0;
        std::string parent, device, root, point, mountOptions, field;
        if (!(fields >> id >> parent >> device >> root >> point >> mountOptions) || id != info.stx_mnt_id)
            continue;
        while (fields >> field && field != "-") {
        }
        std::string type, source, superOptions;
        if (field == "-" && fields >> type >> source >> superOptions && !readOnly(mountOptions) && readOnly(superOptions))
            return EVolumeWrites::eTurnedReadOnly;
        break;
    }
    return EVolumeWrites::eMountedReadOnly;
}

bool FailedOnDamagedVolume(const std::string& folder, EVolumeWrites atStart, int error)
{
    if (atStart == EVolumeWrites::eMountedReadOnly)
        return false;
    if (error == EROFS)
        return true;
    fs::path asked = fs::path(folder).lexically_normal();
    struct statvfs volume {};
    while (asked.has_relative_path() && ::statvfs(asked.c_str(), &volume) != 0)
        asked = asked.parent_path();
    return GetVolumeWrites(asked.string()) == EVolumeWrites::eTurnedReadOnly;
}

bool PrepareEject(const std::string& driveName)
{
    if (!IsDirectoryValid(driveName))
        return false;
    return VolumeSource().Eject(driveName);
}

std::uint64_t GetDriveMountId(const std::string& driveName)
{
    return VolumeSource().MountIdAt(driveName);
}

} // namespace GT
