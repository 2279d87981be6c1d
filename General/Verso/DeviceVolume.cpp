#include "General/Verso/DeviceVolume.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Whether the answer's flags are told at all (the kernel sets this bit with them).
constexpr long kFlagsValid = 0x0020; // ST_VALID

std::uint64_t UnitsOf(std::uint64_t bytes, std::uint64_t unit)
{
    return bytes / unit + (bytes % unit != 0 ? 1 : 0);
}

// Puts the file's bytes on the device, then the folder's sectors and the allocation table with
// them, but not the file's own entry, which on the kernel's FAT driver only the file's flush writes.
bool FlushBytesThenFolder(int file, int folder)
{
    return ::sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) == 0
        && ::fsync(folder) == 0;
}

// The kernel's FAT driver writes a file's entry with the file's own flush only while the file is
// marked changed; where its flusher got there first, it only marked the folder's sector for writing,
// and the file's flush then returns with the entry still held. Only a flush of the whole volume
// writes that sector, so a write is known to be on the card once that has come too.
bool FlushHeldSectors(int file)
{
    return ::syncfs(file) == 0;
}

// Whether the kernel writes every change of the folder held open as it makes it: the folder's own
// attribute, or the mount's (statfs tells `sync` alone, the mount table `dirsync` too).
bool FolderChangesSynchronous(int folder)
{
    int attributes = 0;
    if (::ioctl(folder, FS_IOC_GETFLAGS, &attributes) == 0 && (attributes & (FS_DIRSYNC_FL | FS_SYNC_FL)) != 0) {
        return true;
    }
    std::string mount;
    std::string fileSystem;
    return GT::GetMountOptionsAt(folder, mount, fileSystem)
        && (GT::HasMountOption(fileSystem, "dirsync") || GT::HasMountOption(mount, "dirsync"));
}

} // namespace

CDeviceVolume::CDeviceVolume(int folder) : mFolder(folder)
{
    struct statfs volume {};
    if (::fstatfs(folder, &volume) != 0) {
        return;
    }
    mAnswered = true;
    if (volume.f_type == MSDOS_SUPER_MAGIC) {
        const bool flagsTold = (volume.f_flags & kFlagsValid) != 0;
        mKind = flagsTold && (volume.f_flags & ST_SYNCHRONOUS) != 0 ? EKind::eKernelFatSync
              : FolderChangesSynchronous(folder)                   ? EKind::eKernelFatDirSync
                                                                   : EKind::eKernelFat;
    }
    const auto unit = static_cast<std::uint64_t>(volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize);
    if (unit != 0) {
        mUnit = unit;
        mFreeUnits = volume.f_bavail;
    }
}

bool CDeviceVolume::HasRoomForCopy(std::size_t size, std::int64_t more) const
{
    const auto fits = [&](std::uint64_t unit, std::uint64_t free) {
        return UnitsOf(size, unit) + UnitsOf(static_cast<std::uint64_t>(std::max<std::int64_t>(more, 0)), unit) <= free;
    };
    if (mUnit == 0 || fits(mUnit, mFreeUnits)) {
        return true;
    }
    struct statvfs volume {};
    if (::fstatvfs(mFolder, &volume) != 0 || volume.f_frsize == 0) {
        return true;
    }
    return fits(volume.f_frsize, volume.f_bavail);
}

bool CDeviceVolume::FlushCopy(int copy, int folder) const
{
    switch (mKind) {
    case EKind::eKernelFat:
        // The copy's bytes first, then the folder, whose flush puts the allocation table on the
        // card too where ReserveCopy could not (a driver that reserves nothing): the copy's own
        // flush would write its entry before the table. The entry is written at the latest once
        // the copy has its name.
        return FlushBytesThenFolder(copy, folder);
    case EKind::eKernelFatDirSync:
        // As above, and then the copy's entry: a folder written as it changes gets a rename's new
        // name first, empty, and only then the file's clusters at it, so the copy must hold the
        // file by then.
        return FlushBytesThenFolder(copy, folder) && ::fsync(copy) == 0;
    case EKind::eKernelFatSync:
    case EKind::eOther:
        break;
    }
    return ::fsync(copy) == 0;
}

int CDeviceVolume::FlushCopyRenamed(int folder, int copy) const
{
    switch (mKind) {
    case EKind::eKernelFat:
    case EKind::eKernelFatDirSync:
    case EKind::eKernelFatSync:
        // The file goes first: its entry at the new name now points at its clusters, and then
        // the folder's flush takes the copy's old entry away. In the other order a new name would
        // stand on the card empty for a moment. Where the two entries reach the card the other
        // way (the writeback, a folder written as it changes), they share the clusters for a
        // moment, the copy's entry after the name's (EntriesMustFollowName).
        if (::fsync(copy) != 0 || ::fsync(folder) != 0 || !FlushHeldSectors(copy)) {
            return errno;
        }
        return 0;
    case EKind::eOther:
        break;
    }
    return FlushRenamed(folder, copy);
}

int CDeviceVolume::Reserve(int file, std::size_t size)
{
    if (::fallocate(file, 0, 0, static_cast<off_t>(size)) == 0) {
        return 0;
    }
    return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL ? 0 : errno;
}

int CDeviceVolume::ReserveCopy(int copy, int folder, std::size_t size) const
{
    const bool tableLater = mKind == EKind::eKernelFat || mKind == EKind::eKernelFatDirSync;
    // The folder's flush writes the sectors of the entries made and removed in it, the copy's
    // among them, then the table: first while the copy's entry is still empty, then with the
    // clusters taken, when the folder has no sector left to write before the table.
    if (tableLater && ::fsync(folder) != 0) {
        return errno;
    }
    const int reserved = Reserve(copy, size);
    if (reserved != 0 || !tableLater) {
        return reserved;
    }
    return ::fsync(folder) == 0 ? 0 : errno;
}

int CDeviceVolume::ReserveInPlace(int file, std::size_t size) const
{
    if (mKind == EKind::eOther) {
        return Reserve(file, size);
    }
    if (::fallocate(file, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
        // A driver that reserves nothing so: the flush's order (FlushInPlace) is all there is.
        return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
    }
    // The file's own flush writes its entry, of the size it had, and then the table.
    return ::fsync(file) == 0 ? 0 : errno;
}

bool CDeviceVolume::FlushInPlace(int file, int folder, bool grown) const
{
    if ((mKind == EKind::eKernelFat || mKind == EKind::eKernelFatDirSync) && grown) {
        // Where the reservation could not be made, the file's own flush would write its entry
        // with the new size before the table that gives it the clusters. So the bytes go first,
        // then the folder, whose flush writes the table, then the file, whose flush writes the
        // entry. A file that shrinks or keeps its size is flushed itself: its entry, never longer
        // than its chain, goes before the table frees what it no longer holds. Mounted `sync`,
        // the driver writes the table as it takes each cluster, before the entry.
        return FlushBytesThenFolder(file, folder) && ::fsync(file) == 0 && FlushHeldSectors(file);
    }
    return ::fsync(file) == 0 && (mKind == EKind::eOther || FlushHeldSectors(file));
}

int CDeviceVolume::FlushRenamed(int folder, int file)
{
    if (::fsync(folder) != 0 || ::fsync(file) != 0) {
        return errno;
    }
    return 0;
}
