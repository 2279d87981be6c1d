#include "General/Verso/DeviceVolume.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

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

} // namespace

CDeviceVolume::CDeviceVolume(int folder) : mFolder(folder)
{
    const GT::SVolumeAnswer answer = GT::AskVolumeAt(folder);
    mKind = answer.mKind;
    mUnit = answer.mUnit;
    mFreeUnits = answer.mFreeUnits;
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
    case GT::EVolumeKind::eKernelFat:
    case GT::EVolumeKind::eKernelFatDirSync:
        // The copy's bytes first, then the folder, whose flush puts the allocation table on the
        // card too where ReserveCopy could not (a driver that reserves nothing): the copy's own
        // flush would write its entry before the table. The entry is written at the latest once
        // the copy has its name.
        return FlushBytesThenFolder(copy, folder);
    case GT::EVolumeKind::eKernelFatSync:
    case GT::EVolumeKind::eOther:
    case GT::EVolumeKind::eUnknown:
        break;
    }
    return ::fsync(copy) == 0;
}

int CDeviceVolume::FlushCopyRenamed(int folder, int copy) const
{
    switch (mKind) {
    case GT::EVolumeKind::eKernelFat:
    case GT::EVolumeKind::eKernelFatDirSync:
    case GT::EVolumeKind::eKernelFatSync:
        // The file goes first: its entry at the new name now points at its clusters, and then
        // the folder's flush takes the copy's old entry away. In the other order a new name would
        // stand on the card empty for a moment. Where the two entries reach the card the other
        // way (the writeback, a folder written as it changes), they share the clusters for a
        // moment, the copy's entry after the name's (EntriesMustFollowName).
        if (::fsync(copy) != 0 || ::fsync(folder) != 0) {
            return errno;
        }
        return 0;
    case GT::EVolumeKind::eOther:
    case GT::EVolumeKind::eUnknown:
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
    const bool tableLater = mKind == GT::EVolumeKind::eKernelFat || mKind == GT::EVolumeKind::eKernelFatDirSync;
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
    if (!GT::IsKernelFat(mKind)) {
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
    if ((mKind == GT::EVolumeKind::eKernelFat || mKind == GT::EVolumeKind::eKernelFatDirSync) && grown) {
        // Where the reservation could not be made, the file's own flush would write its entry
        // with the new size before the table that gives it the clusters. So the bytes go first,
        // then the folder, whose flush writes the table, then the file, whose flush writes the
        // entry. A file that shrinks or keeps its size is flushed itself: its entry, never longer
        // than its chain, goes before the table frees what it no longer holds. Mounted `sync`,
        // the driver writes the table as it takes each cluster, before the entry.
        return FlushBytesThenFolder(file, folder) && ::fsync(file) == 0;
    }
    return ::fsync(file) == 0;
}

int CDeviceVolume::FlushRenamed(int folder, int file)
{
    if (::fsync(folder) != 0 || ::fsync(file) != 0) {
        return errno;
    }
    return 0;
}
