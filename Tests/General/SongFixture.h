#pragma once
// A small device folder "CORVAN/QX0/" written byte by byte from the device's file layouts:
// the disk info naming song 0001, and song 0001 with a few patterns, one arrangement, kits
// that use preset tones and song tone 3, and the tone files of slots 3 and 9 (9 unused).

#include <filesystem>
#include <string>

namespace QxTest {

struct SSongFixture {
    std::filesystem::path mDeviceFolder; // <root>/CORVAN/QX0
    std::filesystem::path mSongFolder;   // <root>/CORVAN/QX0/SONG0001.QX0
    std::string SongFolder() const { return mSongFolder.string() + "/"; }
};

SSongFixture WriteSongFixture(const std::filesystem::path& root);

// Path of the preset wave data file the build makes.
std::string PresetDataFile();

} // namespace QxTest
