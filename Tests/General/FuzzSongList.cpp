// Fuzz entry for the song-list reader: the input becomes a device folder, which is listed. The
// input's first 52 bytes are the disk info file; each following record of 85 bytes is a song
// folder: a 4-byte song id, then its 81-byte song info file (the last one may be short). The
// libFuzzer build runs it over generated inputs; the test program over the fixture tool's folders
// and their damage.

#include "General/Verso/QXReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t kDiskInfoSize = 52;
constexpr std::size_t kRecordSize = 4 + 81;
constexpr std::size_t kMaxSongs = 8;

// One scratch device folder per process, removed when the process ends.
class CScratchFolder {
public:
    CScratchFolder()
        : mPath(std::filesystem::temp_directory_path() / ("qx-song-list-fuzz-" + std::to_string(::getpid())))
    {
    }
    ~CScratchFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(mPath, error);
    }
    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int QxFuzzSongList(const std::uint8_t* data, std::size_t size)
{
    static const CScratchFolder scratch;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::error_code error;
    std::filesystem::remove_all(scratch.Path(), error);
    std::filesystem::create_directories(scratch.Path(), error);
    WriteFile(scratch.Path() / "DISKINF2.QX0", bytes.substr(0, kDiskInfoSize));
    for (std::size_t at = kDiskInfoSize, songs = 0; at < bytes.size() && songs < kMaxSongs; at += kRecordSize, ++songs) {
        std::string id = bytes.substr(at, 4);
        // A file name holds neither of these; every other byte stands.
        std::replace(id.begin(), id.end(), '/', '_');
        std::replace(id.begin(), id.end(), '\0', '_');
        const std::filesystem::path folder = scratch.Path() / ("SONG" + id + ".QX0");
        std::filesystem::create_directory(folder, error);
        WriteFile(folder / "SONGINF2.QX0", bytes.size() > at + 4 ? bytes.substr(at + 4, kRecordSize - 4) : "");
    }

    const std::string root = scratch.Path().string() + "/";
    CSongInfos infos;
    std::string current;
    std::string unreadable;
    if (CQXReader::ReadSongInfos(root, infos, current, &unreadable)) {
        // A listed song is the folder to load first, unless what the disk info names does not
        // read, which is then named instead; the list holds names of 8 characters.
        const bool named = !unreadable.empty() && current.empty();
        if (infos.empty() || (!named && current.compare(0, root.size() + 4, root + "SONG") != 0)) {
            std::abort();
        }
        for (const CSong::CInfo& info : infos) {
            if (info.GetName().size() != 8) {
                std::abort();
            }
        }
    }
    return 0;
}
