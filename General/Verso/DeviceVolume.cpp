#include "General/Verso/DeviceVolume.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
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

// The kernel's FAT driver writes a file's entry with the file's own flush only while the file is
// marked changed; where its flusher got there first, it only marked the folder's sector for writing,
// and the file's flush then returns with the entry still held. Only a flush of the whole volume
// writes that sector, so a write is known to be on the card once that has come too. That flush
// of the volume only sends the sector, which a card reader may still hold in its cache when the
// card is pulled; a file's flush on this driver always ends by asking the device to empty its
// cache, so one more follows.
bool FlushHeldSectors(int file)
{
    return ::syncfs(file) == 0 && ::fsync(file) == 0;
}

// Whether the entry of first comes before that of second as the folder held open lists them (the
// order of their entries in it).
bool EntryPrecedes(int folder, const std::string& first, const std::string& second)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
    if (listing == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    bool precedes = false;
    while (const struct dirent* entry = ::readdir(listing)) {
        if (::strcasecmp(entry->d_name, second.c_str()) == 0) {
            break;
        }
        if (::strcasecmp(entry->d_name, first.c_str()) == 0) {
            precedes = true;
            break;
        }
    }
    ::closedir(listing);
    return precedes;
}

} // namespace

CDeviceVolume::CDeviceVolume(int folder)
{
    const GT::SVolumeAnswer answer = GT::AskVolumeAt(folder);
    mKind = answer.mKind;
    mRoomTold = true;
    mUnit = answer.mUnit;
    mFreeUnits = answer.mFreeUnits;
}

CDeviceVolume::CDeviceVolume(GT::EVolumeKind kind) : mKind(kind) {}

bool CDeviceVolume::HasRoomForCopy(int folder, std::size_t size, std::int64_t more) const
{
    const auto fits = [&](std::uint64_t unit, std::uint64_t free) {
        return UnitsOf(size, unit) + UnitsOf(static_cast<std::uint64_t>(std::max<std::int64_t>(more, 0)), unit) <= free;
    };
    if (mRoomTold && (mUnit == 0 || fits(mUnit, mFreeUnits))) {
        return true;
    }
    struct statvfs volume {};
    if (::fstatvfs(folder, &volume) != 0 || volume.f_frsize == 0) {
        return true;
    }
    return fits(volume.f_frsize, volume.f_bavail);
}

int CDeviceVolume::MakeCopy(int folder, const std::string& name, bool exists, unsigned int mode, const std::string& head,
                            StEntriesAhead& ahead, std::string& made, std::size_t& written) const
{
    written = 0;
    if (!EntriesMustFollowName()) {
        written = head.size();
        return GT::CreateHiddenCopyAt(folder, made, mode, head, mKind);
    }
    if (exists) {
        const int fd = ahead.Fill(name, mode, made);
        const int error = errno;
        ahead.Release();
        errno = error;
        return fd;
    }
    std::string room;
    if (ahead.Hold(mode, room) < 0) {
        return -1;
    }
    const int fd = GT::CreateHiddenCopyAt(folder, made, mode, std::string(), mKind);
    if (fd < 0) {
        const int error = errno;
        ahead.Release();
        errno = error;
    }
    return fd;
}

int CDeviceVolume::WithEntriesAhead(int folder, const std::string& name, const std::function<int()>& make) const
{
    if (!EntriesMustFollowName()) {
        return make();
    }
    StEntriesAhead ahead(folder, *this);
    std::string behind;
    const int fd = ahead.Fill(name, 0600, behind);
    if (fd < 0) {
        return errno;
    }
    // Only the runs in front matter: the one behind the name is free again for the new entry.
    ::unlinkat(folder, behind.c_str(), 0);
    ::close(fd);
    return make();
}

int CDeviceVolume::StEntriesAhead::Fill(const std::string& name, unsigned int mode, std::string& behind)
{
    struct stat folder {};
    // Each placeholder takes two of the folder's entries of 32 bytes.
    const std::int64_t most = ::fstat(mFolder, &folder) == 0 && folder.st_size > 0 ? folder.st_size / 64 + 2 : 4096;
    for (std::int64_t made = 0; made < most; ++made) {
        const int fd = Hold(mode, behind);
        if (fd < 0) {
            return -1;
        }
        if (!EntryPrecedes(mFolder, behind, name)) {
            // Handed over, not removed.
            mHeld.pop_back();
            return fd;
        }
    }
    errno = ENOSPC;
    return -1;
}

int CDeviceVolume::StEntriesAhead::Hold(unsigned int mode, std::string& made)
{
    const int fd = GT::CreateHiddenCopyAt(mFolder, made, mode, std::string(), mKind);
    if (fd >= 0) {
        mHeld.emplace_back(made, fd);
    }
    return fd;
}

void CDeviceVolume::StEntriesAhead::Release()
{
    for (const auto& [name, fd] : mHeld) {
        ::unlinkat(mFolder, name.c_str(), 0);
        ::close(fd);
    }
    mHeld.clear();
}

bool CDeviceVolume::FlushCopy(int copy, int folder) const
{
    switch (mKind) {
    case GT::EVolumeKind::eKernelFat:
        // The copy's bytes first, then the folder, whose flush puts the allocation table on the
        // card too where ReserveCopy could not (a driver that reserves nothing): the copy's own
        // flush would write its entry before the table. The entry is written at the latest once
        // the copy has its name.
        return FlushBytesThenFolder(copy, folder);
    case GT::EVolumeKind::eKernelFatDirSync:
        // As above, and then the copy's entry: a folder written as it changes gets a rename's new
        // name first, empty, and only then the file's clusters at it, so the copy must hold the
        // file by then.
        return FlushBytesThenFolder(copy, folder) && ::fsync(copy) == 0;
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
        if (::fsync(copy) != 0 || ::fsync(folder) != 0 || !FlushHeldSectors(copy)) {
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
    const bool tableLater = WritesTableLater();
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
    if (WritesTableLater() && grown) {
        // Where the reservation could not be made, the file's own flush would write its entry
        // with the new size before the table that gives it the clusters. So the bytes go first,
        // then the folder, whose flush writes the table, then the file, whose flush writes the
        // entry. A file that shrinks or keeps its size is flushed itself: its entry, never longer
        // than its chain, goes before the table frees what it no longer holds. Mounted `sync`,
        // the driver writes the table as it takes each cluster, before the entry.
        return FlushBytesThenFolder(file, folder) && ::fsync(file) == 0 && FlushHeldSectors(file);
    }
    return ::fsync(file) == 0 && (!GT::IsKernelFat(mKind) || FlushHeldSectors(file));
}

int CDeviceVolume::FlushRenamed(int folder, int file)
{
    if (::fsync(folder) != 0 || ::fsync(file) != 0) {
        return errno;
    }
    return 0;
}
