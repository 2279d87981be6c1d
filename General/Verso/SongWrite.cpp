// Writing one pattern, arrangement or drum kit into a slot of the loaded song: the item goes
// into the slot, the volume's room is checked and the song file is replaced whole with one
// whose slot holds it, the file's other slots kept as the card holds them (not as they were
// read: another copy of the editor may have written them since); any failure puts the slot's
// previous content back.

#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/Song.h"
#include "General/Verso/DeviceFile.h"
#include "General/Verso/FileImage.h"
#include "General/Verso/QXWriter.h"
#include "General/Verso/QxFile.h"
#include "General/Verso/ToneFile.h"
#include "General/Verso/ToneFileIdentity.h"
#include "General/Verso/ToneSlotsOnCard.h"
#include "Library/GT/Com/FileSystemAbstract.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The device's volume allocates files in units of this many bytes.
constexpr std::int64_t kAllocationUnit = 16384;

bool HasRoomFor(const std::string& folder, const std::string& fileName, std::int64_t fileSize)
{
    // Rewriting a file in place takes no new space.
    if (GT::IsFileValid(folder + fileName)) {
        return true;
    }
    long long total = 0;
    long long free = 0;
    GT::GetDriveCapacity(folder, total, free);
    return CSong::ToFileSizeOnDisk(fileSize) <= free;
}

// The file must let us write it; a volume that refuses goes unnoticed here and fails the
// write itself. A write cut off earlier may have left a hidden copy or a tone set aside in the
// folder: each write into the folder deals with such leftovers first.
bool MakeWritable(const std::string& folder, const std::string& path)
{
    // A song folder (or a device folder above it) that is a link leads off the card: nothing
    // in it is touched.
    CToneSlotsOnCard card(folder, false);
    if (!card.IsFolderOpen()) {
        return false;
    }
    card.Tidy();
    return UFileImage::GrantOwnerWrite(path);
}

} // namespace

bool CSong::SetupStream(std::ofstream& stream, const std::string& path)
{
    // For update: an existing regular file of the song's own, never truncated, from its start.
    return UFileImage::OpenStream(stream, path) && !stream.bad() && !stream.fail();
}

std::int64_t CSong::ToFileSizeOnDisk(std::int64_t size)
{
    return (size / kAllocationUnit + ((size & (kAllocationUnit - 1)) != 0 ? 1 : 0)) * kAllocationUnit;
}

bool CSong::CheckPatternsDriveCapacity() const
{
    return HasRoomFor(mInfo.GetFolderPath(), CPatterns::FileName(), CPatterns::GetFileSize());
}

bool CSong::CheckArrangesDriveCapacity() const
{
    return HasRoomFor(mInfo.GetFolderPath(), CArranges::FileName(), CArranges::GetFileSize());
}

bool CSong::CheckDrumKitsDriveCapacity() const
{
    return HasRoomFor(mInfo.GetFolderPath(), CDrumKits::FileName(), CDrumKits::GetFileSize());
}

bool CSong::CheckToneDriveCapacity(long slot, long frames) const
{
    const std::string& folder = mInfo.GetFolderPath();
    long long existing = 0;
    if (!GT::GetFileSizeOnDisk(folder + CToneFile::ToBaseName(slot) + AQxFile::GetExtensionName(), existing)) {
        existing = 0;
    }
    long long total = 0;
    long long free = 0;
    if (!GT::GetDriveCapacity(folder, total, free)) {
        free = 0;
    }
    const std::int64_t needed = ToFileSizeOnDisk(CTone::ToFileSize(frames)) - existing;
    return needed <= free;
}

bool CSong::WritePattern(int index, const CPattern& pattern)
{
    const std::string& folder = mInfo.GetFolderPath();
    if (!pattern.IsValid() || index < 0 || index >= static_cast<long>(mPatterns.size())
        || index >= CPatterns::kSongPatternCount || folder.empty()) {
        return false;
    }
    CPattern& slot = mPatterns[static_cast<std::size_t>(index)];
    const CPattern saved = slot;
    slot = pattern;
    const std::string path = folder + CPatterns::FileName();
    if (!CheckPatternsDriveCapacity() || !MakeWritable(folder, path) || !CQXWriter::RewriteSongPattern(path, index, pattern)) {
        slot = saved;
        return false;
    }
    return true;
}

bool CSong::WriteArrange(int index, const CArrange& arrange)
{
    const std::string& folder = mInfo.GetFolderPath();
    if (!arrange.IsValid() || arrange.GetMaps().empty() || index < 0 || index >= static_cast<long>(mArranges.size())
        || index >= CArranges::kSongArrangeCount || folder.empty()) {
        return false;
    }
    CArrange& slot = mArranges[static_cast<std::size_t>(index)];
    const CArrange saved = slot;
    slot = arrange;
    const std::string path = folder + CArranges::FileName();
    if (!CheckArrangesDriveCapacity() || !MakeWritable(folder, path) || !CQXWriter::RewriteSongArrange(path, index, arrange)) {
        slot = saved;
        return false;
    }
    return true;
}

bool CSong::WriteDrumKit(int index, const CDrumKit& kit, bool* kitWritten, std::string* taken)
{
    if (kitWritten != nullptr) {
        *kitWritten = false;
    }
    const std::string& folder = mInfo.GetFolderPath();
    if (!kit.IsValid() || index < 0 || index >= static_cast<long>(mDrumKits.size())
        || index >= CDrumKits::kSongKitCount || folder.empty()) {
        return false;
    }
    CDrumKit& slot = mDrumKits[static_cast<std::size_t>(index)];
    const std::string savedName = slot.GetName();
    const CDrumKit savedKit = slot;
    const CTones savedTones = mTones;
    auto restore = [&]() {
        mTones = savedTones;
        slot = savedKit;
        return false;
    };

    slot = kit;
    if (kit.GetSongTones() == nullptr) {
        return restore();
    }
    // The working kit may play tones imported into a list of its own; the song adopts them.
    if (kit.GetSongTones() != &mTones) {
        mTones = *kit.GetSongTones();
    }
    slot.SetSongTones(&mTones);
    // Writing a kit never renames the slot.
    slot.SetName(savedName);

    const std::string path = folder + CDrumKits::FileName();
    bool cleaned = true;
    // While the kit file is held by this write: another copy's tone clean-up, which holds it
    // too, may have deleted a tone this kit plays since this copy read it. Such a tone goes back
    // onto the card from memory before the kit that plays it, or the kit is not written.
    const auto before = [&](const std::vector<unsigned char>&, UDeviceFile::EHold) { return PutBackTonesOf(slot, taken); };
    // Then tones no kit on the card plays any more go, with the files this copy owns.
    const auto after = [&](const std::vector<unsigned char>& kitImage, UDeviceFile::EHold hold) {
        mDrumKits.CleanSongTones();
        cleaned = CQXWriter::CleanSongToneFiles(folder, kitImage, hold, mTones, mDrumKits, mToneFiles);
    };
    if (!CheckDrumKitsDriveCapacity() || !MakeWritable(folder, path)
        || !CQXWriter::RewriteSongDrumKit(path, index, slot, mDrumKits, before, after)) {
        return restore();
    }
    if (kitWritten != nullptr) {
        *kitWritten = true;
    }
    return cleaned;
}

bool CSong::PutBackTonesOf(const CDrumKit& kit, std::string* taken)
{
    const std::string& folderPath = mInfo.GetFolderPath();
    const int folder = UFileImage::OpenFolder(folderPath);
    if (folder < 0) {
        return false;
    }
    const std::vector<std::vector<double>>& buffers = SongWaveBuffers();
    bool onCard = true;
    // Each tone is looked at once, however many notes play it.
    std::vector<bool> looked(mTones.size(), false);
    for (const CDrumKit::CNote& note : kit.GetNotes()) {
        const std::size_t slot = note.mToneNumber;
        if (!onCard || note.mToneGroup != 1 || note.mToneNumber == CDrumKit::kNoTone || slot >= mTones.size()
            || mTones[slot].mToneId.empty() || slot >= buffers.size() || looked[slot]) {
            // A tone this copy does not hold was not on the card when it read the song either.
            continue;
        }
        looked[slot] = true;
        const std::string name = CToneSlotsOnCard::NameOf(static_cast<long>(slot));
        const std::optional<SToneFile> own = slot < mToneFiles.size() ? mToneFiles[slot] : std::nullopt;
        std::vector<unsigned char> bytes;
        const std::optional<SToneFile> there = UToneFileIdentity::Read(folder, name, bytes, UDeviceFile::kMaxFileSize);
        if (there || errno != ENOENT) {
            // Only the file this copy read or wrote is the kit's tone: another at its name is a
            // tone another copy loaded into the slot once its clean-up had freed it.
            onCard = there && own && UToneFileIdentity::HasBytesOf(*there, *own);
            if (!onCard && there && taken != nullptr) {
                *taken = name;
            }
            continue;
        }
        // Put back as this copy read or wrote it, and never over a file another copy puts at the
        // name meanwhile.
        std::vector<unsigned char> image;
        std::int64_t modified = 0;
        onCard = CToneFile::MakeImage(mTones[slot], buffers[slot], image);
        if (onCard && own) {
            UToneFileIdentity::Restore(image, *own, buffers[slot]);
        }
        onCard = onCard && UDeviceFile::ReplaceWithImage(folderPath + name, image, &modified, true);
        if (onCard) {
            if (mToneFiles.size() < mTones.size()) {
                mToneFiles.resize(mTones.size());
            }
            mToneFiles[slot] = UToneFileIdentity::Of(image, modified);
        } else if (errno == EEXIST && taken != nullptr) {
            *taken = name;
        }
    }
    ::close(folder);
    return onCard;
}
