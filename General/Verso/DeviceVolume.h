#pragma once
// The kind of volume a song folder lies on, asked once for each write, and the order in which
// each kind is made to put a write on the device: the order of the flushes, and where a hidden
// file's directory entry lies in its folder. What a card pulled at any moment holds follows from
// that order, so for one kind of card it is all here; the file layer's steps (DeviceFile.cpp)
// read the same on every volume.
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
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CDeviceVolume {
public:
    // Asks the volume of the folder held open what it is and how much room it has, once for a
    // write: every step of the write that must know the kind is given it (Kind).
    explicit CDeviceVolume(int folder);
    // The volume of a write that asked it already, of that kind. Its room is asked where it is
    // wanted, since the write may have taken some since.
    explicit CDeviceVolume(GT::EVolumeKind kind);

    GT::EVolumeKind Kind() const { return mKind; }

    // Whether the volume of the folder held open has room for a copy of size bytes and more bytes
    // besides, each in whole allocation units. Asked before the copy is made, since a volume
    // without room does not always say so in its answer to the copy's write (a user-space FAT
    // driver answers EPERM). Told by the answer at construction where this asked the volume
    // itself; where that says no room, or the kind was given, asked again, since leftover copies
    // removed since may have made some, and the write's earlier steps taken some. A volume that
    // does not tell its room is taken to have it.
    bool HasRoomForCopy(int folder, std::size_t size, std::int64_t more) const;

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

    // Makes a new hidden copy in the folder held open, with the mode, that is to take the name
    // (exists: the file at that name now, which it replaces; else a new file) once written: its
    // descriptor, or -1 with errno; made: its name; written: how many bytes of head it begins
    // with. Where EntriesMustFollowName, its entry is placed behind the name's: an existing name
    // keeps its entry, and the copy is the first placeholder of ahead that lies behind it, those
    // in front going once it is made; a new name takes the first run of free entries as it is
    // renamed, so a placeholder made first holds a run for it until ahead is released right
    // before the rename, and the copy, made after it, lies behind it (the device's names, of the
    // 8.3 form, take a single entry). There the copy is made empty, and holds the zeros of its
    // room until its bytes are written; elsewhere it begins with head.
    class StEntriesAhead;
    int MakeCopy(int folder, const std::string& name, bool exists, unsigned int mode, const std::string& head,
                 StEntriesAhead& ahead, std::string& made, std::size_t& written) const;
    // Runs make, which gives an item of the folder held open a new name, with the folder's free
    // entries in front of the entry of name held, so that the new name's entry comes behind it
    // where EntriesMustFollowName. make's result (0, or an error), or the error that kept the
    // entries from being held (ENOSPC where the folder's free entries in front could not all be
    // taken).
    int WithEntriesAhead(int folder, const std::string& name, const std::function<int()>& make) const;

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

    // Flushes to the device a rename just made in the folder held open of the file held open at
    // file, on any volume: the folder first, then the file under its new name. On a FAT card the
    // folder's flush takes the old name's entry away and the file's then writes its own entry,
    // which is the one that points at its bytes; in the other order two entries point at the same
    // clusters for a moment, and without the file's flush its entry reaches the card only at the
    // system's writeback, so that a card pulled meanwhile holds the old file. 0, or the error of
    // the flush that failed: then the file is not known to be on the device.
    static int FlushRenamed(int folder, int file);

private:
    // Whether the kernel's FAT driver takes clusters for a file without putting the allocation
    // table on the card as it does (eKernelFat, eKernelFatDirSync): only a later flush or its
    // writeback writes the table. Mounted `sync`, it writes the table as it takes each cluster.
    bool WritesTableLater() const
    {
        return mKind == GT::EVolumeKind::eKernelFat || mKind == GT::EVolumeKind::eKernelFatDirSync;
    }

    GT::EVolumeKind mKind = GT::EVolumeKind::eUnknown;
    bool mRoomTold = false; // the answer at construction tells the room (mUnit 0: the volume does not)
    std::uint64_t mUnit = 0;
    std::uint64_t mFreeUnits = 0;
};

// Empty hidden copies that hold the free entries of a folder in front of a name's entry, so that an
// entry made meanwhile comes behind it (CDeviceVolume::EntriesMustFollowName). The kernel's FAT
// driver gives a new entry the first run of free entries in the folder long enough for it, and a
// copy's name takes two: once one lies behind the name, no run in front of it is long enough for
// any name of two entries or more. However many files were deleted from the folder before, each
// placeholder fills one run, and the folder's size bounds how many there can be. Each is empty and
// held under its lock until it is removed, when the scope ends: a pull leaves only empty copies,
// which the next write removes, and no other writer's sweep takes one meanwhile.
class CDeviceVolume::StEntriesAhead {
public:
    StEntriesAhead(int folder, const CDeviceVolume& volume) : mFolder(folder), mKind(volume.Kind()) {}
    StEntriesAhead(const StEntriesAhead&) = delete;
    StEntriesAhead& operator=(const StEntriesAhead&) = delete;
    ~StEntriesAhead() { Release(); }

    // Fills the runs of free entries in front of name's entry. The placeholder that came to lie
    // behind the name is handed over, open and held (behind: its name), for the caller to use or
    // remove; -1 with errno where the folder took no new entry, or ENOSPC where the folder's size
    // was reached before one came to lie behind the name.
    int Fill(const std::string& name, unsigned int mode, std::string& behind);
    // Holds one more placeholder wherever the folder puts it: its descriptor, or -1 with errno.
    int Hold(unsigned int mode, std::string& made);
    // Removes the placeholders: the entries they held are free again.
    void Release();

private:
    int mFolder;
    GT::EVolumeKind mKind;
    std::vector<std::pair<std::string, int>> mHeld; // each open, locked
};
