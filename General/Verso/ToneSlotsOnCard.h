#pragma once
// The tone slots of a song folder as the card holds them now, which another copy of the editor
// on the card may have changed since this one read the song: the tone files at the slots' names
// and the kits of the folder's kit file. The tone importer asks it for a free slot, the tone
// clean-up which files are its own to delete.

#include "General/Com/DrumKit.h"
#include "General/Com/Song.h"

#include <optional>
#include <string>

class CToneSlotsOnCard {
public:
    // The folder is held open so that no link placed for it, or for a device folder above it,
    // leads off the card; its kit file is read once, here.
    explicit CToneSlotsOnCard(const std::string& folderPath);
    ~CToneSlotsOnCard();
    CToneSlotsOnCard(const CToneSlotsOnCard&) = delete;
    CToneSlotsOnCard& operator=(const CToneSlotsOnCard&) = delete;

    bool IsFolderOpen() const { return mFolder >= 0; }
    // False when the folder has a kit file that cannot be read: its kits may play any slot.
    bool AreKitsKnown() const { return mKitsKnown; }
    const CDrumKits& GetKits() const { return mKits; }

    // Whether something on the card takes the slot: a kit of the folder's kit file plays it (as
    // far as that file can be read), or a file is at its name other than own, the file this copy
    // holds for the slot (without own, any file). A name that cannot be looked at, or a folder
    // that could not be opened, takes the slot too.
    bool IsTaken(long slot, const std::optional<CSong::SToneFile>& own = std::nullopt) const;

    // The regular file at path; none for anything else or nothing.
    static std::optional<CSong::SToneFile> FileAt(const std::string& path);

    // Deletes whatever file is at the slot's name; true when nothing is there afterwards.
    bool Remove(long slot) const;

private:
    int mFolder = -1;
    bool mKitsKnown = false;
    CDrumKits mKits;
};
