#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/GT/Linux/VolumeSource.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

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
    // system's in the mount table.
    std::string mountOptions;
    std::string fileSystemOptions;
    if (GetMountOptions(name, mountOptions, fileSystemOptions) && !HasMountOption(mountOptions, "ro")
        && HasMountOption(fileSystemOptions, "ro"))
        return EVolumeWrites::eTurnedReadOnly;
    return EVolumeWrites::eMountedReadOnly;
}

namespace {

// The nearest folder at or above the path that the system answers for: a damaged folder the
// kernel refuses (EIO) and a file gone are asked through the folder that holds them.
std::string NearestAnswering(const std::string& path)
{
    fs::path asked = fs::path(path).lexically_normal();
    struct statvfs volume {};
    while (asked.has_relative_path() && ::statvfs(asked.c_str(), &volume) != 0)
        asked = asked.parent_path();
    return asked.string();
}

bool IsDamageError(int error)
{
    return error == EIO || error == EUCLEAN;
}

// A descriptor closed as the scope ends, unless it was handed on.
class StDescriptor {
public:
    explicit StDescriptor(int fd) : mFd(fd) {}
    StDescriptor(const StDescriptor&) = delete;
    StDescriptor& operator=(const StDescriptor&) = delete;
    ~StDescriptor()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    int Get() const { return mFd; }
    void HandedOn() { mFd = -1; }

private:
    int mFd;
};

// The error the item meets when it is opened and read through now: a folder listed to its end,
// a regular file read to its end; 0 when it reads. Nothing else is read: a FIFO would wait.
int ErrorReadingAgain(const std::string& path)
{
    StDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode)) {
        const std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(file.Get()), &::closedir);
        if (!folder)
            return errno;
        file.HandedOn();
        for (;;) {
            errno = 0;
            if (::readdir(folder.get()) == nullptr)
                return errno;
        }
    }
    if (!S_ISREG(info.st_mode))
        return 0;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer.data(), buffer.size());
        if (got > 0 || (got < 0 && errno == EINTR))
            continue;
        return got < 0 ? errno : 0;
    }
}

} // namespace

EDamagedWrite FailedWriteOnDamagedVolume(const std::string& folder, EVolumeWrites atStart, int error)
{
    if (atStart == EVolumeWrites::eMountedReadOnly)
        return EDamagedWrite::eNone;
    // Asked whatever the error: an I/O error or a refusal may be what the kernel met as it set
    // the card read-only, and then no write lands until the card is checked.
    if (error == EROFS || GetVolumeWrites(NearestAnswering(folder)) == EVolumeWrites::eTurnedReadOnly)
        return EDamagedWrite::eTurnedReadOnly;
    if (error == EIO)
        return EDamagedWrite::eIoError;
    if (error == EUCLEAN)
        return EDamagedWrite::eCheckFirst;
    return EDamagedWrite::eNone;
}

bool FailedOnDamagedVolume(const std::string& folder, EVolumeWrites atStart, int error)
{
    return FailedWriteOnDamagedVolume(folder, atStart, error) != EDamagedWrite::eNone;
}

bool ReadFailedOnDamagedVolume(const std::string& path, int error)
{
    const EVolumeWrites writes = GetVolumeWrites(NearestAnswering(path));
    if (writes == EVolumeWrites::eMountedReadOnly)
        return false;
    return writes == EVolumeWrites::eTurnedReadOnly || IsDamageError(error) || IsDamageError(ErrorReadingAgain(path));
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
