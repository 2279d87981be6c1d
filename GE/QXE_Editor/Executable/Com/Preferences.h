#pragma once

#include <string>

// The preferences file "Pref.$$$": the volume, the arrangement cell width and the loaded
// song's folder, one "<tag>value</tag>" line each, then "--".
struct SPreferences {
    long mVolume = -1;
    long mCellWidth = -1;
    std::string mSongPath;
};
bool ReadPreferences(const std::string& path, SPreferences& preferences);
// Written as the other settings file is (GT::ReplaceFileContents): a failed write keeps the old
// file, a link is written through, and the file, which names the song's folder, is private when new.
bool WritePreferences(const std::string& path, const SPreferences& preferences);
