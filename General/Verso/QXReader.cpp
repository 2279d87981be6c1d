#include "General/Verso/QXReader.h"

#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/WaveCacheChange.h"
#include "General/Verso/ArrangeFile.h"
#include "General/Verso/DeviceFile.h"
#include "General/Verso/DiskInfoFile.h"
#include "General/Verso/DrumKitFile.h"
#include "General/Verso/FileImage.h"
#include "General/Verso/PatternFile.h"
#include "General/Verso/SongInfoFile.h"
#include "General/Verso/ToneFile.h"
#include "General/Verso/ToneFileIdentity.h"
#include "General/Verso/ToneSlotsOnCard.h"
#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/GT/Com/PathSplitter.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <istream>
#include <streambuf>
#include <unistd.h>

namespace {

// Song names compared as unsigned bytes, the shorter first when one is a prefix of the other.
struct FSongNameOrder {
    bool operator()(const CSong::CInfo& a, const CSong::CInfo& b) const
    {
        const std::string& x = a.GetName();
        const std::string& y = b.GetName();
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char l, char r) {
            return static_cast<unsigned char>(l) < static_cast<unsigned char>(r);
        });
    }
};

// Reading a song never ends the program: a memory or other failure a reader meets is a
// failed read like any other.
template <class TRead>
bool Guarded(TRead read)
{
    try {
        return read();
    } catch (const std::exception&) {
        return false;
    }
}

// The tone slots whose file names the song folder lists, from one listing: a song uses a few of
// its 200 slots, and looking each name up costs more than reading the few files there are. What
// the listing calls a file may still be a link or no regular file; the tone reader refuses those.
// When the folder cannot be listed every slot is tried, as the names alone would be.
std::vector<bool> PresentToneSlots(const std::string& folderPath)
{
    std::vector<bool> present(static_cast<std::size_t>(CTones::kSongToneCount), false);
    std::vector<std::string> folders;
    std::vector<std::string> files;
    if (!GT::ScanDirectory(folderPath, folders, files)) {
        present.assign(present.size(), true);
        return present;
    }
    for (const std::string& file : files) {
        const long slot = CToneFile::SlotOfFileName(GT::CPathSplitter(file, '/').GetElementName());
        if (slot >= 0) {
            present[static_cast<std::size_t>(slot)] = true;
        }
    }
    return present;
}

// A read-only stream buffer over bytes held elsewhere, so that a file read whole is parsed where
// it lies rather than copied into a string buffer first. Seeks stay within the bytes, as the
// readers' size checks need.
class CBytesBuffer : public std::streambuf {
public:
    explicit CBytesBuffer(const std::vector<unsigned char>& bytes)
    {
        // The get area is only ever read; the base class merely wants non-const pointers.
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        setg(begin, begin, begin + bytes.size());
    }

protected:
    pos_type seekoff(off_type offset, std::ios::seekdir way, std::ios::openmode which) override
    {
        if ((which & std::ios::in) == 0) {
            return pos_type(off_type(-1));
        }
        const off_type base = way == std::ios::beg ? 0 : way == std::ios::cur ? gptr() - eback() : egptr() - eback();
        const off_type target = base + offset;
        if (target < 0 || target > egptr() - eback()) {
            return pos_type(off_type(-1));
        }
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }
    pos_type seekpos(pos_type position, std::ios::openmode which) override
    {
        return seekoff(off_type(position), std::ios::beg, which);
    }
};

// Anything at the path, a link included, without following it.
bool IsThere(const std::string& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

} // namespace

bool CQXReader::IsValidRootPath(const std::string& path)
{
    return GT::IsDirectoryValid(path);
}

bool CQXReader::ToSongId(const std::string& path, std::string& id)
{
    const std::string name = GT::CPathSplitter(path, '/').GetElementName();
    if (name.size() != 12 || name.compare(0, 4, "SONG") != 0 || name.compare(8, 4, AQxFile::GetExtensionName()) != 0) {
        return false;
    }
    id = name.substr(4, 4);
    return true;
}

bool CQXReader::ReadSongInfos(const std::string& rootPath, CSongInfos& infos, std::string& currentSongFolder,
                              std::string* unreadable)
{
    if (!GT::IsDirectoryValid(rootPath)) {
        return false;
    }
    const std::string& extension = AQxFile::GetExtensionName();
    std::string currentId;
    std::string failed;
    const std::string diskInfo = CDiskInfoFile::GetBaseName() + extension;
    if (!CDiskInfoFile().Read(rootPath + diskInfo, currentId) && IsThere(rootPath + diskInfo)) {
        failed = diskInfo;
    }

    infos.clear();
    std::string firstId;
    bool found = false;
    std::vector<std::string> folders;
    std::vector<std::string> files;
    if (!GT::ScanDirectory(rootPath, folders, files)) {
        return false;
    }
    for (const std::string& folder : folders) {
        std::string id;
        if (!ToSongId(folder, id)) {
            continue;
        }
        CSong::CInfo info;
        info.SetFolderPath(folder);
        const std::string songInfo = CSongInfoFile::GetBaseName() + extension;
        if (!Guarded([&] { return CSongInfoFile().Read(folder + "/" + songInfo, info); })) {
            if (id == currentId) {
                failed = "SONG" + id + extension + "/" + songInfo;
            }
            continue;
        }
        infos.push_back(info);
        if (id == currentId) {
            found = true;
        }
        if (firstId.empty()) {
            firstId = id;
        }
    }
    // A link or a file in the place of the current song's folder is never followed.
    for (const std::string& file : files) {
        std::string id;
        if (ToSongId(file, id) && id == currentId) {
            failed = "SONG" + id + extension;
        }
    }
    std::sort(infos.begin(), infos.end(), FSongNameOrder());
    if (!failed.empty()) {
        if (unreadable != nullptr) {
            *unreadable = failed;
        }
        currentSongFolder.clear();
        return !infos.empty();
    }
    if (!found) {
        currentId = firstId;
    }
    if (currentId.empty()) {
        return false;
    }
    currentSongFolder = rootPath + "SONG" + currentId + extension + "/";
    return true;
}

bool CQXReader::ReadSongPatterns(std::istream& stream, CPatterns& patterns)
{
    return Guarded([&] { return CPatternFile().Read(stream, patterns); });
}

bool CQXReader::ReadSongArranges(std::istream& stream, CArranges& arranges)
{
    return Guarded([&] { return CArrangeFile().Read(stream, arranges); });
}

bool CQXReader::ReadSongDrumKits(std::istream& stream, CDrumKits& kits)
{
    return Guarded([&] { return CDrumKitFile().Read(stream, kits); });
}

bool CQXReader::ReadFolderDrumKits(int folder, CDrumKits& kits)
{
    kits.clear();
    std::ifstream stream;
    if (!UFileImage::OpenStreamAt(stream, folder, CDrumKits::FileName())) {
        return errno == ENOENT;
    }
    return ReadSongDrumKits(stream, kits);
}

bool CQXReader::ReadSongTones(const std::string& folderPath, CTones& tones, CSong::CToneFiles* files)
{
    if (!GT::IsDirectoryValid(folderPath)) {
        return false;
    }
    // The files are read into fresh storage first, so the synthesizer's lock is held only while
    // the old waves make way for the new ones.
    std::vector<std::vector<double>> fresh(static_cast<std::size_t>(CTones::kSongToneCount));
    CTones freshTones(static_cast<std::size_t>(CTones::kSongToneCount));
    CSong::CToneFiles freshFiles(static_cast<std::size_t>(CTones::kSongToneCount));
    std::vector<std::string> waveIds;
    const std::vector<bool> present = PresentToneSlots(folderPath);
    // Read relative to the song folder held open, so that no link leads a read off the card.
    const int folder = UFileImage::OpenFolder(folderPath);
    std::vector<unsigned char> bytes;
    for (long slot = 0; slot < CTones::kSongToneCount; ++slot) {
        waveIds.push_back(CSong::ToWaveId(slot));
        CTone& tone = freshTones[static_cast<std::size_t>(slot)];
        std::vector<double>& buffer = fresh[static_cast<std::size_t>(slot)];
        const auto read = [&] {
            // The file is known by the very bytes read: one put in its place meanwhile is
            // another file, never this song's.
            std::optional<CSong::SToneFile>& file = freshFiles[static_cast<std::size_t>(slot)];
            file = UToneFileIdentity::Read(folder, CToneSlotsOnCard::NameOf(slot), bytes, UDeviceFile::kMaxFileSize);
            if (!file) {
                return false;
            }
            CBytesBuffer view(bytes);
            std::istream stream(&view);
            return CToneFile().ReadA(stream, tone, buffer);
        };
        if (folder < 0 || !present[static_cast<std::size_t>(slot)] || !Guarded(read)) {
            // A slot that does not read stays empty; a half-read tone is not kept.
            tone = CTone();
            buffer.clear();
            continue;
        }
        tone.mToneId = CSong::ToToneId(slot);
        tone.mWaveId = CSong::ToWaveId(slot);
    }
    if (folder >= 0) {
        ::close(folder);
    }
    bytes = std::vector<unsigned char>();

    const StWaveCacheChange change(waveIds);
    CBufferedWaveSamples& cache = BufferedWaveSamples();
    // Entries point into the buffers, so they go first.
    for (const std::string& id : waveIds) {
        cache.RemoveObject(id);
    }
    SongWaveBuffers() = std::move(fresh);
    tones.swap(freshTones);
    if (files != nullptr) {
        files->swap(freshFiles);
    }
    for (long slot = 0; slot < CTones::kSongToneCount; ++slot) {
        const CTone& tone = tones[static_cast<std::size_t>(slot)];
        if (tone.mWaveId.empty()) {
            continue;
        }
        const std::vector<double>& buffer = SongWaveBuffers()[static_cast<std::size_t>(slot)];
        CBufferedWaveSamples::CEntry* entry = cache.AddEmptyObject();
        entry->mData = buffer.data();
        entry->mSize = static_cast<long>(buffer.size());
        entry->mAttribute = MonoFloat64Attribute(entry->mSize);
        entry->mId = tone.mWaveId;
    }
    return true;
}
