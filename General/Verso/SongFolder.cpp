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

bool CSong::Read(const CInfo& info, std::string* unreadable)
{
    const std::string& folder = info.GetFolderPath();
    if (folder.empty()) {
        return false;
    }
    const auto fail = [unreadable](const std::string& file) {
        if (unreadable != nullptr) {
            *unreadable = file;
        }
        return false;
    };
    std::ifstream patternStream;
    std::ifstream arrangeStream;
    std::ifstream kitStream;
    if (!SetupStream(patternStream, folder + CPatterns::FileName())) {
        return fail(CPatterns::FileName());
    }
    if (!SetupStream(arrangeStream, folder + CArranges::FileName())) {
        return fail(CArranges::FileName());
    }
    if (!SetupStream(kitStream, folder + CDrumKits::FileName())) {
        return fail(CDrumKits::FileName());
    }

    // The three files are read into copies: a damaged one leaves the song read before whole,
    // its tones included, which the tone read below would replace.
    CDrumKits kits = mDrumKits;
    CPatterns patterns = mPatterns;
    CArranges arranges = mArranges;
    if (!CQXReader::ReadSongDrumKits(kitStream, kits)) {
        return fail(CDrumKits::FileName());
    }
    if (!ReadFromSong(patternStream, patterns)) {
        return fail(CPatterns::FileName());
    }
    if (!CQXReader::ReadSongArranges(arrangeStream, arranges)) {
        return fail(CArranges::FileName());
    }
    if (!CQXReader::ReadSongTones(folder, mTones, &mToneFiles)) {
        return fail(std::string());
    }
    mDrumKits = std::move(kits);
    mPatterns = std::move(patterns);
    // A last map is as long as its pattern: adjusted only now that the patterns read with it
    // are the song's, not those of the song read before.
    AdjustArranges(arranges);
    mArranges = std::move(arranges);
    BindKits();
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
    return CQXWriter::CleanSongToneFiles(folder, mTones, mDrumKits, mToneFiles);
}
