#pragma once
// The kind of volume a song folder lies on, asked once for each write, and the order in which
// each kind is made to put a write on the device. What a card pulled at any moment holds
// follows from that order, so for one kind of card it is all here; the file layer's steps
// (DeviceFile.cpp) read the same on every volume.
//
// What each kind (GT::EVolumeKind) does with a write:
// - eKernelFat, the kernel's own FAT driver as a desktop mounts a card (`flush`, or no sync
//   option). A flush puts what it names on the card in a known order: a file's own flush writes
//   its bytes, then its directory entry, then the allocation table; a folder's flush writes the
//   folder's sectors and the allocation table, but no entry of a file not itself flushed.
//   Anything else may reach the card at any moment before (the kernel's own writeback writes
//   dirty sectors in its own order whenever it runs, at once while the card or the machine is
//   busy with a large copy), so no step may count on a sector staying off the card: only the
//   order of the flushes is ours. A file's new entry may thus come before the table that gives it
//   its clusters, and a rename's two entries may come apart, the new one first: then two entries
//   hold the same clusters, and a card check (fsck.fat -a) keeps them for the entry it meets
//   first in the folder and empties the other.
// - eKernelFatDirSync, the same mounted `dirsync`, or on a folder of that attribute: every change
//   of a folder is on the card when it returns, in the kernel's own order, so that a rename
//   writes the file's entry at its new name before it takes the old one away, each on its own; a
//   file's bytes and the allocation table go as on eKernelFat.
// - eKernelFatSync, the kernel's FAT driver mounted `sync`: every call is on the card when it
//   returns, in the kernel's own order, the allocation table of a cluster before the entry that
//   takes it; a rename as on eKernelFatDirSync.
// - eOther, anything else (tmpfs, a user-space volume, a network volume): a flush is all there is
//   to ask, and the volume keeps its own order. So is a volume that did not answer (eUnknown)
//   written, taken to have room.

#include "Library/GT/Com/FileSystemAbstract.h"

#include <cstddef>
#include <cstdint>

class CDeviceVolume {
public:
    // Asks the volume of the folder held open what it is and how much room it has, once for a
    // write: every step of the write that must know the kind is given it (Kind).
    explicit CDeviceVolume(int folder);

    GT::EVolumeKind Kind() const { return mKind; }

    // Whether the volume has room for a copy of size bytes and more bytes besides, each in whole
    // allocation units. Asked before the copy is made, since a volume without room does not
    // always say so in its answer to the copy's write (a user-space FAT driver answers EPERM).
    // Told by the answer at construction; where that says no room, asked again,
    // since leftover copies removed since may have made some. A volume that does not tell its
    // room is taken to have it.
    bool HasRoomForCopy(std::size_t size, std::int64_t more) const;

    // Whether the file a copy replaces is held open until the rename is flushed. On the kernel's
    // FAT driver a file let go as it loses its name frees its clusters at once, and a flush
    // could then put a table on the card in which the file's entry, not yet rewritten, points at
    // free clusters. Elsewhere it is let go before the rename: a user-space volume (and a network
    // volume) moves a file still open aside under a hidden name before it renames another over
    // it, and when that second step fails (a folder with no room left for the hidden name's
    // entries), the file is gone.
    bool HoldsReplacedAcrossRename() const { return GT::IsKernelFat(mKind); }

    // Whether a hidden file that takes a name by a rename (a copy written beside a file, a tone
    // set aside) must have its entry after the entry of that name in the folder's order. On the
    // kernel's FAT driver a card pulled between a rename's two steps may hold both entries on the
    // same clusters, and the card check keeps them for the entry it meets first: that must be
    // the song file's.
    bool EntriesMustFollowName() const { return GT::IsKernelFat(mKind); }

    // Reserves the clusters of a hidden copy just made (empty) in the folder held open for size
    // bytes, so that a full card is known before anything is written: 0, or the error. On the
    // kernel's FAT driver the table that gives them goes onto the card at once, the copy's empty
    // entry before it: the copy's entry with its clusters is written by the copy's own flush
    // after the table, or by the writeback, which may write it at any moment once the clusters
    // are taken, so only in the moment between the two can a pull leave it on the card before
    // the table.
    int ReserveCopy(int copy, int folder, std::size_t size) const;
    // Flushes a hidden copy written beside a file, before it has its name; folder: held open.
    // False, with errno, when the flush failed.
    bool FlushCopy(int copy, int folder) const;
    // Flushes a hidden copy just renamed onto its name in the folder held open: 0, or the error.
    int FlushCopyRenamed(int folder, int copy) const;
    // Reserves the clusters of a file about to be rewritten in place at size bytes, longer than
    // it is, and puts them on the card before anything else of the write: 0, or the error (a
    // full card fails here, before any byte is overwritten). The kernel's FAT driver rewrites a
    // grown file's entry with its new size as the first byte past its old end is written, and
    // its writeback may put that entry on the card before the table that gives it the clusters:
    // an entry whose size runs past its chain, which the kernel takes for damage as the file is
    // read. Reserved first, without the size, the table is on the card before the size changes.
    int ReserveInPlace(int file, std::size_t size) const;
    // Reserves room for size bytes of a new file where the file system can, so that a full card is
    // known before anything is written: 0, or the error. Only the system's own reservation: the C
    // library's stand-in for a file system without one writes single bytes past the file's end,
    // which a user-space FAT driver refuses.
    static int Reserve(int file, std::size_t size);
    // Flushes a file rewritten in place in the folder held open; grown: its clusters now run
    // past those the card held for it. False, with errno, when the flush failed.
    bool FlushInPlace(int file, int folder, bool grown) const;

    // Flushes a rename just made in the folder held open of the file held open at file, on any
    // volume: the folder first, then the file under its new name (see UDeviceFile::FlushRenamed).
    static int FlushRenamed(int folder, int file);

private:
    int mFolder;
    GT::EVolumeKind mKind = GT::EVolumeKind::eUnknown;
    std::uint64_t mUnit = 0; // 0: the volume does not tell its room
    std::uint64_t mFreeUnits = 0;
};
