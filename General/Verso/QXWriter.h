#pragma once
// Writes a song's patterns, arrangements and drum kits, and deletes the tone files of its own
// that no tone slot and no drum-kit note of the song uses any more.

#include "General/Com/Arrange.h"
#include "General/Com/DrumKit.h"
#include "General/Com/Pattern.h"
#include "General/Com/Song.h"
#include "General/Com/Tone.h"
#include "General/Verso/DeviceFile.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

class CQXWriter {
public:
    // The whole file, from the stream's position, over an existing file image.
    static bool WriteSongPatterns(std::ostream& stream, const CPatterns& patterns);
    static bool WriteSongArranges(std::ostream& stream, const CArranges& arranges);
    static bool WriteSongDrumKits(std::ostream& stream, const CDrumKits& kits);

    // Rewrites one slot of the song file at path, every other slot kept as the file holds it
    // now: another copy of the editor on the card may have written one since the song was
    // read. Writing a kit also names the five kits as `names` are named. The file must have
    // the device's size and table layout (a file of any other layout is never rewritten with the
    // fixed one); the new image keeps its header texts and reserved bytes. On any failure the
    // file is left byte for byte as it was and the result is false. kind: the folder's volume as
    // the write asked it (see UDeviceFile::Rewrite).
    static bool RewriteSongPattern(const std::string& path, int index, const CPattern& pattern,
                                   std::optional<GT::EVolumeKind> kind = std::nullopt);
    static bool RewriteSongArrange(const std::string& path, int index, const CArrange& arrange,
                                   std::optional<GT::EVolumeKind> kind = std::nullopt);
    // before and after run while the kit file is held, before and after its new image replaces
    // it (see UDeviceFile::Rewrite): before's false gives the write up. roomForBefore: the bytes
    // before puts on the volume, which the file's copy must leave room for.
    static bool RewriteSongDrumKit(const std::string& path, int index, const CDrumKit& kit, const CDrumKits& names,
                                   const UDeviceFile::FBeforeReplace& before = nullptr,
                                   const UDeviceFile::FAfterReplace& after = nullptr, std::int64_t roomForBefore = 0,
                                   std::optional<GT::EVolumeKind> kind = std::nullopt);

    // Deletes the tone file of every slot whose tone is empty and that no note of kits plays,
    // provided it is still the file this copy read with the song or wrote itself (ownFiles, whose
    // entries of deleted files are cleared) and no kit the folder's kit file holds now plays it:
    // a tone file another copy of the editor on the card put there, or that a kit it wrote
    // plays, stays. The kit file is held from the look at its kits to the last delete, under the
    // lock a kit write of another copy holds through its own check that the tones its kit plays
    // are on the card, so that whichever comes first, no kit on the card plays a missing file.
    // On a volume that keeps no locks the kit file is read again right before each delete, and a
    // tone a kit there plays by then stays. When the folder's kit file is there but cannot be
    // held or read, every file stays and the result is true: nothing went wrong but that unused
    // tones keep their room. A tone moved that is not known to be on the card (its flush failed:
    // the card pulled or failing) stops the clean-up: nothing more is deleted, and it is false.
    static bool CleanSongToneFiles(const std::string& folderPath, const CTones& tones, const CDrumKits& kits,
                                   CSong::CToneFiles& ownFiles);
    // The same from within a write of the folder's kit file that holds it as hold says, whose new
    // image is kitImage; kind: the folder's volume as that write asked it.
    static bool CleanSongToneFiles(const std::string& folderPath, const std::vector<unsigned char>& kitImage,
                                   UDeviceFile::EHold hold, const CTones& tones, const CDrumKits& kits,
                                   CSong::CToneFiles& ownFiles, std::optional<GT::EVolumeKind> kind = std::nullopt);
    // True when a note of a kit refers to song tone slot (tone group 1).
    static bool IsSongToneReferenced(const CDrumKits& kits, long slot);
};
