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

// A small tmpfs mounted on a folder for one test, unmounted whatever happens. Error() is
// the errno of a refused mount (tests then skip), 0 once mounted.
class StTmpfs {
public:
    StTmpfs(const std::filesystem::path& mountPoint, const char* options);
    StTmpfs(const StTmpfs&) = delete;
    StTmpfs& operator=(const StTmpfs&) = delete;
    ~StTmpfs();
    int Error() const { return mError; }
    std::string Path() const { return mPath.string(); }

private:
    std::filesystem::path mPath;
    int mError = 0;
};

// A bind mount of one file onto another: the target cannot be deleted while it lasts.
class StBindMount {
public:
    StBindMount(const std::filesystem::path& source, const std::filesystem::path& target);
    StBindMount(const StBindMount&) = delete;
    StBindMount& operator=(const StBindMount&) = delete;
    ~StBindMount();
    int Error() const { return mError; }

private:
    std::filesystem::path mTarget;
    int mError = 0;
};

// Removes the preset and song waves from the process-wide wave cache when it goes, so that a
// test leaves the cache as other tests expect it.
class StWaveCacheCleaner {
public:
    // Provided, not defaulted: fixtures hold one as a const member, which every compiler then
    // accepts default-initialised.
    StWaveCacheCleaner() {}
    StWaveCacheCleaner(const StWaveCacheCleaner&) = delete;
    StWaveCacheCleaner& operator=(const StWaveCacheCleaner&) = delete;
    ~StWaveCacheCleaner();
};

// Path of the preset wave data file the build makes.
std::string PresetDataFile();

} // namespace QxTest
