#pragma once
// Reads the device folder: whether a path is a device folder, the song list with the song the
// device has selected, and a song's patterns, arrangements, drum kits and tones.

#include "General/Com/Arrange.h"
#include "General/Com/DrumKit.h"
#include "General/Com/Pattern.h"
#include "General/Com/Song.h"
#include "General/Com/Tone.h"

#include <istream>
#include <string>
#include <vector>

// The songs found in a device folder, sorted by name.
class CSongInfos : public std::vector<CSong::CInfo> {
public:
    using std::vector<CSong::CInfo>::vector;
    virtual ~CSongInfos() = default;
};

class CQXReader {
public:
    static bool IsValidRootPath(const std::string& path);
    // When the song the disk info names is there but does not read (nor the disk info itself),
    // `unreadable` names what failed ("DISKINF2.QX0", "SONG0002.QX0/SONGINF2.QX0") and no
    // current song folder is given: another song is never taken in its place.
    static bool ReadSongInfos(const std::string& rootPath, CSongInfos& infos, std::string& currentSongFolder,
                              std::string* unreadable = nullptr);
    static bool ReadSongPatterns(std::istream& stream, CPatterns& patterns);
    static bool ReadSongArranges(std::istream& stream, CArranges& arranges);
    static bool ReadSongDrumKits(std::istream& stream, CDrumKits& kits);
    // The kits the kit file of the song folder held open holds now, which another copy of the
    // editor on the card may have written since the song was read: no kits when the folder has
    // no kit file, false when it has one that cannot be read.
    static bool ReadFolderDrumKits(int folder, CDrumKits& kits);
    // Reads the 200 tone slots of a song folder and registers their waves in the wave cache;
    // files, when given, becomes the regular file found at each slot's name, read or not.
    static bool ReadSongTones(const std::string& folderPath, CTones& tones, CSong::CToneFiles* files = nullptr);

    // The 4-character id of a song folder path "…/SONGxxxx.QX0"; false for any other name.
    static bool ToSongId(const std::string& path, std::string& id);
};
