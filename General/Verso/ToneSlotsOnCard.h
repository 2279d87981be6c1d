#pragma once
// The tone slots of a song folder as the card holds them now, which another copy of the editor
// on the card may have changed since this one read the song: the tone files at the slots' names
// and the kits of the folder's kit file. The tone importer asks it for a free slot, the tone
// clean-up which files are its own to delete, and deletes them.

#include "General/Com/DrumKit.h"
#include "General/Com/Song.h"
#include "Library/GT/Com/FileSystemAbstract.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CToneSlotsOnCard {
public:
    // A tone file on its way out is named so between its check and its deletion, with the slot it
    // came from: ".qx-gone-005-Ab3xYz". Not the hidden copies' naming: a file left so (a kill in
    // between, or a name taken meanwhile) is a tone that may still be played, so the next tidying
    // gives it its name back where a kit plays its slot, rather than sweep it away as a copy.
    static constexpr char kAsidePrefix[] = ".qx-gone-";
    // The slot a name of that naming carries; -1 for any other name.
    static long SlotOfAside(const std::string& name);

    // The folder is held open so that no link placed for it, or for a device folder above it,
    // leads off the card. With readKits its kit file is read once, here; else the kits are
    // unknown until SetKits. kind: the folder's volume as the write this is a step of asked it;
    // without it, it is asked once, when first wanted (see VolumeKind).
    explicit CToneSlotsOnCard(const std::string& folderPath, bool readKits = true,
                              std::optional<GT::EVolumeKind> kind = std::nullopt);
    ~CToneSlotsOnCard();
    CToneSlotsOnCard(const CToneSlotsOnCard&) = delete;
    CToneSlotsOnCard& operator=(const CToneSlotsOnCard&) = delete;

    bool IsFolderOpen() const { return mFolder >= 0; }
    int GetFolder() const { return mFolder; }
    // The kind of the folder's volume, which everything done here in the folder goes by, for the
    // rest of the write to be given: asked once, where it was not given; none where the folder
    // could not be opened.
    std::optional<GT::EVolumeKind> VolumeKind() const;
    // False when the folder has a kit file that cannot be read: its kits may play any slot.
    bool AreKitsKnown() const { return mKitsKnown; }
    const CDrumKits& GetKits() const { return mKits; }
    // The kits as the kit file's bytes hold them (read while the file is held); null: the folder
    // has no kit file.
    void SetKits(const std::vector<unsigned char>* kitImage);

    // Whether something on the card takes the slot: a kit of the folder's kit file plays it (as
    // far as that file can be read), or a file is at its name other than own, the file this copy
    // holds for the slot (without own, any file). A name that cannot be looked at, or a folder
    // that could not be opened, takes the slot too.
    bool IsTaken(long slot, const std::optional<CSong::SToneFile>& own = std::nullopt) const;

    // What deleting this copy's own tone file came to.
    enum class ERemove {
        eRemoved, // it was there and is gone
        eNotOwn,  // nothing is at the slot's name, or another file, which stays
        ePlayed,  // own, but a kit on the card plays it now: it stays
        eFailed,  // it could not be looked at, moved or deleted
        eUnflushed // it was moved or deleted, but that is not known to be on the card: nothing more is done
    };
    // Deletes the file at the slot's name only if it is still own: it is first moved to a
    // private name, so that nothing another writer puts at the slot's name meanwhile is touched,
    // then read there and deleted when it is own's bytes and unplayed (when given) still says
    // that no kit plays the slot, or else given its name back (never replacing a file that took
    // the name meanwhile). A file left under the private name goes with the next Tidy.
    ERemove RemoveOwn(long slot, const CSong::SToneFile& own, const std::function<bool()>& unplayed = nullptr) const;

    // Before a write into the folder: removes the hidden copies that writes cut off by a kill, a
    // crash or a pulled card left behind, and deals with the tone files a clean-up so cut off
    // left under their private names: each gets its name back where a kit of the folder's kit
    // file plays its slot and the name is free, and goes otherwise, where another tone file has
    // taken the name or no kit plays the slot. Of several for one played slot, the one given the
    // name is the one whose bytes ownFiles (the files this copy holds) holds for the slot, and
    // the rest go; where that cannot be told (no such file, and not all of the same bytes) all
    // stay. So do files aside whose name is held by anything but a tone file, files still in the
    // hands of the writer or clean-up at work on them, a file to be given its name on a card
    // without room for a copy of it (see GiveName), and everything on a volume that keeps no
    // locks, where that cannot be told. False, with errno EUCLEAN and nothing done, where the
    // folder needs a card check first (UDeviceFile::NeedsCardCheck): no write may go on there.
    bool Tidy(const CSong::CToneFiles* ownFiles = nullptr);
    // The slots whose tone the last Tidy left under its private name for want of room for a copy
    // of it: until a write finds the room, the kits that play such a slot play nothing there.
    const std::vector<long>& GetSlotsWaitingForRoom() const { return mWaitingForRoom; }

    // The slot's file name.
    static std::string NameOf(long slot);

private:
    // Renames from to to where nothing has that name, never moving anything but what stands at
    // from: 0, or the error (EEXIST when to is taken). Not flushed.
    int Rename(const std::string& from, const std::string& to) const;
    // Gives the file at the slot's name a private name, free until then, and flushes that to the
    // card: 0, or the error. moved: the file has the private name, even where its flush failed.
    int MoveAside(long slot, std::string& aside, bool& moved) const;
    // Whether the item name in the folder is a regular file that reads as a tone.
    bool IsToneFileAt(const std::string& name) const;
    // What giving a file set aside the slot's name came to.
    enum class EGive {
        eGiven,     // the tone stands at the name, known to be on the card, and the file aside is gone (or
                    // left, as GiveName says)
        eTaken,     // something has the name: nothing changed
        eNoRoom,    // the card has no room for a second copy of the tone: nothing changed
        eUnflushed, // the tone may stand at the name, but that is not known to be on the card
        eFailed     // nothing changed
    };
    // Gives the tone set aside as aside the name, where nothing has it, as a new file written
    // whole beside it, and deletes the file aside once that is on the card: never by renaming the
    // file aside, which a card pulled between the rename's flushes may leave under neither name.
    EGive GiveName(const std::string& aside, const std::string& name) const;
    // Deals with the files set aside for a slot a kit plays, each held under its lock, as Tidy
    // says; own is the file this copy holds for the slot. False when a file was given its name
    // but that is not known to be on the card: nothing more is to be done in the folder.
    bool GiveBack(long slot, const std::vector<std::string>& asides, const std::optional<CSong::SToneFile>& own) const;

    // VolumeKind; a folder that could not be opened has no volume to answer (nothing is done there).
    GT::EVolumeKind Kind() const { return VolumeKind().value_or(GT::EVolumeKind::eUnknown); }

    std::string mFolderPath;
    int mFolder = -1;
    mutable std::optional<GT::EVolumeKind> mKind;
    bool mKitsKnown = false;
    CDrumKits mKits;
    // Filled by GiveBack, which only tells what it left.
    mutable std::vector<long> mWaitingForRoom;
};
