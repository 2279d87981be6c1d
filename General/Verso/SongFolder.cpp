// Finding the device's volume and reading a song folder into a song; dropping the song tones
// that no kit uses any more.

#include "General/Com/Preset.h"
#include "General/Com/Song.h"
#include "General/Verso/FileImage.h"
#include "General/Verso/QXReader.h"
#include "General/Verso/QXWriter.h"
#include "Library/GT/Com/FileSystemAbstract.h"

std::string CQXCollection::FindDrive(std::vector<std::pair<std::string, std::string>>& volumes)
{
    volumes.clear();
    for (const auto& volume : GT::GetDriveNames()) {
        const std::string& root = volume.first;
        if (root == "A:") {
            continue;
        }
        // A root of "/" would otherwise give "//CORVAN/...".
        const std::string candidate =
            (!root.empty() && root.back() == '/' ? root.substr(0, root.size() - 1) : root) + QXPath();
        if (CQXReader::IsValidRootPath(candidate) && GT::IsDirectoryValid(candidate)) {
            volumes.push_back(volume);
        }
    }
    return volumes.size() == 1 ? volumes.front().first : std::string();
}

bool CSong::SetupStream(std::ifstream& stream, const std::string& path)
{
    // Only the song's own regular file: never a link's target, never a FIFO waited on.
    return UFileImage::OpenStream(stream, path) && !stream.bad() && !stream.fail();
}

bool CSong::ReadFromSong(std::ifstream& stream, CPatterns& patterns)
{
    return CQXReader::ReadSongPatterns(stream, patterns);
}

bool CSong::ReadFromSong(std::ifstream& stream, CArranges& arranges)
{
    if (!CQXReader::ReadSongArranges(stream, arranges)) {
        return false;
    }
    AdjustArranges(arranges);
    return true;
}

bool CSong::ReadFromSong(std::ifstream& stream, CDrumKits& kits, const std::string& folderPath, CTones& tones,
                         const CPreset* preset)
{
    const bool tonesRead = CQXReader::ReadSongTones(folderPath, tones);
    const bool kitsRead = CQXReader::ReadSongDrumKits(stream, kits);
    if (!tonesRead || !kitsRead) {
        return false;
    }
    AdjustKitTones(kits, tones, preset);
    return true;
}

bool CSong::Read(const CInfo& info)
{
    const std::string& folder = info.GetFolderPath();
    if (folder.empty()) {
        return false;
    }
    std::ifstream patternStream;
    std::ifstream arrangeStream;
    std::ifstream kitStream;
    if (!SetupStream(patternStream, folder + CPatterns::FileName())
        || !SetupStream(arrangeStream, folder + CArranges::FileName())
        || !SetupStream(kitStream, folder + CDrumKits::FileName())) {
        return false;
    }

    // Tones before kits, kits before patterns, patterns before arrangements: the kits are
    // bound to tones already read, and nothing more is read once the kits have failed.
    const bool read = ReadFromSong(kitStream, mDrumKits, folder, mTones, mPreset)
        && ReadFromSong(patternStream, mPatterns) && ReadFromSong(arrangeStream, mArranges);
    if (!read) {
        // Whatever the kit reader left stays playable against this song's tones.
        BindKits();
        mInfo.SetFolderPath(std::string());
        mInfo.SetName(std::string());
        mInfo.SetProtect(false);
        return false;
    }
    mInfo = info;
    return true;
}

bool CSong::CleanSongTones(bool removeFiles)
{
    const std::string& folder = mInfo.GetFolderPath();
    if (folder.empty()) {
        return false;
    }
    mDrumKits.CleanSongTones();
    if (!removeFiles) {
        return true;
    }
    return CQXWriter::CleanSongToneFiles(folder, mTones, mDrumKits);
}
