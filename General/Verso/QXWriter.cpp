#include "General/Verso/QXWriter.h"

#include "General/Verso/ArrangeFile.h"
#include "General/Verso/DeviceFile.h"
#include "General/Verso/DrumKitFile.h"
#include "General/Verso/FileImage.h"
#include "General/Verso/PatternFile.h"
#include "General/Verso/ToneFile.h"
#include "Library/GT/Com/FileSystemAbstract.h"

#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the file as it stands, builds the complete new image over it in memory and rewrites
// the file with it in one pass.
template <class TFile, class TList>
bool Rewrite(const std::string& path, const TList& list, std::int64_t fileSize)
{
    std::vector<unsigned char> original;
    if (!UFileImage::Read(path, original, fileSize) || !TFile::IsDeviceImage(original)) {
        return false;
    }
    std::stringstream stream(std::string(original.begin(), original.end()),
                             std::ios::in | std::ios::out | std::ios::binary);
    if (!TFile().Write(stream, list) || !stream) {
        return false;
    }
    const std::string built = stream.str();
    const std::vector<unsigned char> image(built.begin(), built.end());
    if (image.size() != original.size()) {
        return false;
    }
    return UDeviceFile::RewriteInPlace(path, original, image);
}

} // namespace

bool CQXWriter::WriteSongPatterns(std::ostream& stream, const CPatterns& patterns)
{
    return CPatternFile().Write(stream, patterns);
}

bool CQXWriter::WriteSongArranges(std::ostream& stream, const CArranges& arranges)
{
    return CArrangeFile().Write(stream, arranges);
}

bool CQXWriter::WriteSongDrumKits(std::ostream& stream, const CDrumKits& kits)
{
    return CDrumKitFile().Write(stream, kits);
}

bool CQXWriter::RewriteSongPatterns(const std::string& path, const CPatterns& patterns)
{
    return Rewrite<CPatternFile>(path, patterns, CPatterns::GetFileSize());
}

bool CQXWriter::RewriteSongArranges(const std::string& path, const CArranges& arranges)
{
    return Rewrite<CArrangeFile>(path, arranges, CArranges::GetFileSize());
}

bool CQXWriter::RewriteSongDrumKits(const std::string& path, const CDrumKits& kits)
{
    return Rewrite<CDrumKitFile>(path, kits, CDrumKits::GetFileSize());
}

bool CQXWriter::IsSongToneReferenced(const CDrumKits& kits, long slot)
{
    for (const CDrumKit& kit : kits) {
        for (const CDrumKit::CNote& note : kit.GetNotes()) {
            if (note.mToneGroup == 1 && note.mToneNumber != CDrumKit::kNoTone && note.mToneNumber == slot) {
                return true;
            }
        }
    }
    return false;
}

bool CQXWriter::CleanSongToneFiles(const std::string& folderPath, const CTones& tones, const CDrumKits& kits)
{
    // Removed relative to the song folder held open: a song folder that is a link is not
    // entered, so no file off the card is removed.
    const int folder = UFileImage::OpenFolder(folderPath);
    if (folder < 0) {
        return false;
    }
    bool ok = true;
    for (std::size_t slot = 0; ok && slot < tones.size(); ++slot) {
        if (!tones[slot].mToneId.empty() || IsSongToneReferenced(kits, static_cast<long>(slot))) {
            continue;
        }
        const std::string name = CToneFile::ToBaseName(static_cast<long>(slot)) + AQxFile::GetExtensionName();
        struct stat status {};
        // A link in a slot's place is left alone and reported.
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(status.st_mode)) {
            ok = !S_ISLNK(status.st_mode) && ::unlinkat(folder, name.c_str(), 0) == 0;
        }
    }
    ::close(folder);
    return ok;
}
