#pragma once
// The kind of volume a song folder lies on, asked once for each write, and the order in which
// each kind is made to put a write on the device. What a card pulled at any moment holds
// follows from that order, so for one kind of card it is all here; the file layer's steps
// (DeviceFile.cpp) read the same on every volume.

#include <cstddef>
#include <cstdint>

class CDeviceVolume {
public:
    enum class EKind {
        // The kernel's own FAT driver as a desktop mounts a card (`flush`, or no sync option):
        // nothing reaches the card before it is flushed. A file's own flush writes its bytes,
        // then its directory entry, then the allocation table; a folder's flush writes the
        // folder's sectors and the allocation table, but no entry of a file not itself flushed.
        eKernelFat,
        // The kernel's FAT driver mounted `sync`: every call is on the card when it returns, in
        // the kernel's own order. A rename writes the file's entry at its new name before it
        // takes the old one away, each on its own, so for a moment two entries hold the same
        // clusters; no order of calls avoids that.
        eKernelFatSync,
        // Anything else (tmpfs, a user-space volume, a network volume): a flush is all there is
        // to ask, and the volume keeps its own order.
        eOther
    };

    // Asks the volume of the folder held open what it is and how much room it has: one call.
    // A volume that does not answer is taken for eOther with room.
    explicit CDeviceVolume(int folder);

    EKind Kind() const { return mKind; }

    // Whether the volume has room for a copy of size bytes and more bytes besides, each in whole
    // allocation units. Asked before the copy is made, since a volume without room does not
    // always say so in its answer to the copy's write (a user-space FAT driver answers EPERM).
    // Told by the answer at construction; where that says no room, asked again,
    // since leftover copies removed since may have made some. A volume that does not tell its
    // room is taken to have it.
    bool HasRoomForCopy(std::size_t size, std::int64_t more) const;

    // Whether a leftover hidden copy may be read to know it as ours. Not on the kernel's FAT
    // driver: a copy a pulled card left may hold an entry whose size runs past its cluster chain,
    // and reading it past the chain makes the kernel set the card read-only.
    bool LeftoverBytesAreSafe() const { return mKind == EKind::eOther; }

    // Whether the file a copy replaces is held open until the rename is flushed. On the kernel's
    // FAT driver a file let go as it loses its name frees its clusters at once, and a flush
    // could then put a table on the card in which the file's entry, not yet rewritten, points at
    // free clusters. Elsewhere it is let go before the rename: a user-space volume (and a network
    // volume) moves a file still open aside under a hidden name before it renames another over
    // it, and when that second step fails (a folder with no room left for the hidden name's
    // entries), the file is gone.
    bool HoldsReplacedAcrossRename() const { return mKind != EKind::eOther; }

    // Whether a hidden copy's entry must come after the entry of the name it takes, in the folder's
    // order. Mounted `sync`, a card pulled between a rename's two steps holds both entries on the
    // copy's clusters, and a card check (fsck.fat -a) keeps the clusters for the entry it meets
    // first and empties the other: the copy must be that other.
    bool CopyEntryMustFollowName() const { return mKind == EKind::eKernelFatSync; }

    // Flushes a hidden copy written beside a file, before it has its name; folder: held open.
    // False, with errno, when the flush failed.
    bool FlushCopy(int copy, int folder) const;
    // Flushes a hidden copy just renamed onto its name in the folder held open: 0, or the error.
    int FlushCopyRenamed(int folder, int copy) const;
    // Flushes a file rewritten in place in the folder held open; grown: its clusters now run
    // past those the card held for it. False, with errno, when the flush failed. A file that
    // grows must never leave on the card an entry whose size runs past the clusters the table
    // gives it: the kernel sets the card read-only as the file is read. Mounted `sync`, the
    // driver writes the table as it takes each cluster, before the entry, so nothing is left to
    // order there.
    bool FlushInPlace(int file, int folder, bool grown) const;

    // Flushes a rename just made in the folder held open of the file held open at file, on any
    // volume: the folder first, then the file under its new name (see UDeviceFile::FlushRenamed).
    static int FlushRenamed(int folder, int file);

private:
    int mFolder;
    EKind mKind = EKind::eOther;
    std::uint64_t mUnit = 0; // 0: the volume does not tell its room
    std::uint64_t mFreeUnits = 0;
};
