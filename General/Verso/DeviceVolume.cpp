#include "General/Verso/DeviceVolume.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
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
        mKind = flagsTold && (volume.f_flags & ST_SYNCHRONOUS) != 0 ? EKind::eKernelFatSync : EKind::eKernelFat;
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
        // card too, while the copy's entry there still reads empty, since the driver fills an
        // entry in only when it writes the file's own record. So the card never holds an entry
        // that points at clusters its table does not yet give the file, and a card pulled before
        // the rename keeps an empty copy, which the next write can remove, and clusters of
        // nobody's, which a card check frees. The entry is written once the copy has its name.
        return FlushBytesThenFolder(copy, folder);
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
    case EKind::eKernelFatSync:
        // The copy's own entry never reached the card whole (FlushCopy), so the file goes first:
        // its entry at the new name now points at its clusters, the copy's empty entry still
        // stands beside it, and then the folder's flush takes that away. In the other order a
        // new name would stand on the card empty for a moment. Mounted `sync`, the rename is on
        // the card already and these change nothing.
        if (::fsync(copy) != 0 || ::fsync(folder) != 0) {
            return errno;
        }
        return 0;
    case EKind::eOther:
        break;
    }
    return FlushRenamed(folder, copy);
}

bool CDeviceVolume::FlushInPlace(int file, int folder, bool grown) const
{
    if (mKind == EKind::eKernelFat && grown) {
        // The file's own flush would write its entry with the new size before the table that
        // gives it the clusters, and a card pulled between the two holds an entry whose size runs
        // past its chain. So the bytes go first, then the folder, whose flush writes the table
        // while the entry is not yet rewritten, then the file, whose flush writes the entry.
        // A file that shrinks or keeps its size is flushed itself: its entry, never longer than
        // its chain, goes before the table frees what it no longer holds.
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
