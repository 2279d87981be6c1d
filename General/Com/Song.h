#pragma once
// A song of the device: a collection that knows the song folder it came from and the preset
// library whose tones its drum kits may use. Reading, writing and the device's volume are
// built on the song files (General/Verso).

#include "General/Com/QXCollection.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

class CPreset;
namespace GT {
enum class EVolumeKind;
}

class CSong : public CQXCollection {
public:
    // One song folder of the device's volume.
    class CInfo {
    public:
        CInfo() = default;
        bool operator==(const CInfo&) const = default;

        const std::string& GetFolderPath() const { return mFolderPath; }
        const std::string& GetName() const { return mName; }
        bool IsProtected() const { return mProtect; }

        // A non-empty path gets a trailing "/" unless it ends in "/" or "\".
        void SetFolderPath(const std::string& path);
        // Cut to 8 characters, or filled with NULs to 8; the empty name stays empty.
        void SetName(const std::string& name);
        void SetProtect(bool protect) { mProtect = protect; }

    private:
        std::string mFolderPath;
        std::string mName;
        bool mProtect = false;
    };

    // The file that stood at a tone slot's name when this copy read it with the song or wrote it
    // by loading a tone: the only tone files this copy ever deletes. A file another copy of the
    // editor on the card put at that name, or renamed over it, is another file and stays. Known
    // by what stays the same while the file does, never by its inode number, which FAT numbers
    // anew whenever the kernel builds the inode again.
    struct SToneFile {
        std::int64_t mSize = 0;
        std::int64_t mModified = 0; // nanoseconds since the epoch
        std::uint64_t mDigest = 0;  // of the file's bytes
        // What a file made anew from the tone read from this one would not hold, so that a tone
        // put back onto the card is this file byte for byte: the head, the reader keeping none
        // of several of its bytes, and any bytes after the samples (up to a few KB).
        std::vector<unsigned char> mHead;
        std::vector<unsigned char> mTail;
        // The same file: the same size, time and bytes.
        bool operator==(const SToneFile& other) const
        {
            return mSize == other.mSize && mModified == other.mModified && mDigest == other.mDigest;
        }
    };
    // One entry per tone slot, none for a slot whose file this copy does not hold.
    using CToneFiles = std::vector<std::optional<SToneFile>>;

    // An empty song: 100 patterns, 5 arrangements and 5 kits of their defaults, 200 empty tones.
    explicit CSong(const CPreset& preset);
    CSong(const CPreset& preset, const CQXCollection& collection);
    // Copies bind their kits to their own tones, never to those of the song copied from.
    CSong(const CSong& other);
    CSong& operator=(const CSong& other);

    std::string GetName() const override { return mInfo.GetName(); }
    const CInfo& GetInfo() const { return mInfo; }
    const CPreset* GetPreset() const { return mPreset; }
    const CToneFiles& GetToneFiles() const { return mToneFiles; }
    CToneFiles& GetToneFiles() { return mToneFiles; }

    // Reads the song folder the info names. False leaves the song as it was and names in
    // `unreadable` the song file that could not be read (empty when the folder itself failed).
    // The last map of each arrangement is as long as the pattern it plays, found through the
    // current collection reference, whose song this one is meant to be.
    bool Read(const CInfo& info, std::string* unreadable = nullptr);
    static bool ReadFromSong(std::ifstream& stream, CPatterns& patterns);
    static bool ReadFromSong(std::ifstream& stream, CArranges& arranges);
    static bool ReadFromSong(std::ifstream& stream, CDrumKits& kits, const std::string& folderPath, CTones& tones,
                             const CPreset* preset);
    static void AdjustArranges(CArranges& arranges);
    static void AdjustKitTones(CDrumKits& kits, CTones& tones, const CPreset* preset);
    static bool SetupStream(std::ifstream& stream, const std::string& path);
    static bool SetupStream(std::ofstream& stream, const std::string& path);

    // Empties the song tones no kit uses; with removeFiles their tone files go too, those this
    // copy read or wrote itself (see SToneFile) that no kit on the card plays.
    bool CleanSongTones(bool removeFiles);

    // Space a file of that many bytes takes on the device's volume.
    static std::int64_t ToFileSizeOnDisk(std::int64_t size);
    bool CheckPatternsDriveCapacity() const;
    bool CheckArrangesDriveCapacity() const;
    bool CheckDrumKitsDriveCapacity() const;
    bool CheckToneDriveCapacity(long slot, long frames) const;

    // Each puts the item into its slot and rewrites that slot of the song file in place, the
    // file's other slots kept as the card holds them now; on false the slot holds what it
    // held before.
    bool WritePattern(int index, const CPattern& pattern);
    bool WriteArrange(int index, const CArrange& arrange);
    // A kit write refused over one tone file the kit plays: which, and why, so that the
    // musician is told what happened rather than that the card may be full.
    struct SRefusedTone {
        enum class EWhy {
            eNone,
            eTaken,   // another copy put a tone file of its own at the name
            eNotHeld, // the file is gone, and this copy no longer holds all of its bytes
        };
        EWhy mWhy = EWhy::eNone;
        std::string mFile;
    };
    // Keeps the slot's name. The kit is written before unused tones and their files are
    // dropped: false with kitWritten true means only that clean-up failed. A tone file the kit
    // plays that another copy of the editor deleted since this copy read it is written again
    // from memory, before the kit, byte for byte as this copy read or wrote it; where that fails
    // the kit is not written, and the card is left as it was. Nor is it where another copy has put
    // a tone file of its own at the name of a tone the kit plays (it freed the slot and loaded a
    // tone into it), or where this copy no longer holds all of a missing file's bytes (a tail
    // longer than it keeps): refused then names that file and says which. waitingForRoom: once the
    // kit is written, the tone files a kit on the card plays that a write cut off earlier left
    // under a hidden name, which the card has no room to give their names back: until a write
    // finds the room, those kits play nothing there.
    bool WriteDrumKit(int index, const CDrumKit& kit, bool* kitWritten = nullptr, SRefusedTone* refused = nullptr,
                      std::vector<std::string>* waitingForRoom = nullptr);

    static const std::string& PrefixIdWave();
    static const std::string& PrefixIdTone();
    static const std::string& PrefixIdVoice();
    static std::string ToToneId(long slot);
    static std::string ToWaveId(long slot);
    static std::string ToVoiceId(long noteNumber);

protected:
    void BindKits();
    // A song tone this copy holds that is not on the card: the image that puts its file back.
    struct SToneToPutBack {
        std::size_t mSlot = 0;
        std::vector<unsigned char> mImage;
    };
    // The song tones the kit plays that this copy holds and the song folder held open lacks, each
    // made as the file this copy read or wrote, byte for byte. False when one cannot be: its name
    // cannot be looked at, another file stands there (the kit would play another copy's tone), or
    // this copy no longer holds all of the file's bytes; refused names it but in the first case.
    bool FindTonesToPutBack(int folder, const CDrumKit& kit, std::vector<SToneToPutBack>& missing,
                            SRefusedTone* refused) const;
    // Every song tone the kit plays that this copy holds has its file on the card afterwards,
    // the file this copy read or wrote: one missing is written from memory as it was. Every name
    // is looked at before any file is written, and a write that fails takes back those this call
    // wrote, so that false leaves the card as it was (as far as it can be told: see the source).
    // locked: the folder's kit file is held under its lock. kind: the folder's volume as the kit's
    // write asked it.
    bool PutBackTonesOf(const CDrumKit& kit, bool locked, SRefusedTone* refused, std::optional<GT::EVolumeKind> kind);

    const CPreset* mPreset = nullptr;
    CInfo mInfo;
    CToneFiles mToneFiles;
};
