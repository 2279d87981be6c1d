// Writing one pattern, arrangement or drum kit into a slot of the loaded song: the item goes
// into the slot, the volume's room is checked and the song file is replaced whole with one
// whose slot holds it, the file's other slots kept as the card holds them (not as they were
// read: another copy of the editor may have written them since); any failure puts the slot's
// previous content back.

#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/Song.h"
#include "General/Verso/DeviceFile.h"
#include "General/Verso/FileImage.h"
#include "General/Verso/QXReader.h"
#include "General/Verso/QXWriter.h"
#include "General/Verso/QxFile.h"
#include "General/Verso/ToneFile.h"
#include "General/Verso/ToneFileIdentity.h"
#include "General/Verso/ToneSlotsOnCard.h"
#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/GT/Com/Report.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <utility>
#include <sys/stat.h>
#include <sys/statvfs.h>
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
// folder: each write into the folder deals with such leftovers first, knowing the tone files the
// song holds. kind: the folder's volume, asked there once for the whole write. waiting: the slots
// whose tone that left set aside for want of room.
bool MakeWritable(const std::string& folder, const std::string& path, const CSong::CToneFiles& ownFiles,
                  std::optional<GT::EVolumeKind>& kind, std::vector<long>* waiting = nullptr)
{
    // A song folder (or a device folder above it) that is a link leads off the card: nothing
    // in it is touched.
    CToneSlotsOnCard card(folder, false);
    if (!card.IsFolderOpen()) {
        return false;
    }
    const bool tidied = card.Tidy(&ownFiles);
    if (waiting != nullptr) {
        *waiting = card.GetSlotsWaitingForRoom();
    }
    if (!tidied) {
        return false;
    }
    kind = card.VolumeKind();
    return UFileImage::GrantOwnerWrite(path);
}

// Of the slots whose tone waits set aside for room, the tone file names of those a kit on the card
// still plays with nothing at the name once the kit is written: the kit write itself may have put
// such a tone back from memory, or stopped playing it.
std::vector<std::string> StillWaiting(const std::string& folder, const std::vector<long>& slots)
{
    std::vector<std::string> names;
    if (slots.empty()) {
        return names;
    }
    const CToneSlotsOnCard card(folder);
    for (const long slot : slots) {
        struct stat status {};
        if (!card.IsFolderOpen() || (card.AreKitsKnown() && !CQXWriter::IsSongToneReferenced(card.GetKits(), slot))
            || ::fstatat(card.GetFolder(), CToneSlotsOnCard::NameOf(slot).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            continue;
        }
        names.push_back(CToneSlotsOnCard::NameOf(slot));
    }
    return names;
}

// The slots of the song tones the kit plays that this copy holds, each once however many notes
// play it. A tone this copy does not hold was not on the card when it read the song either.
std::vector<std::size_t> HeldTonesOf(const CDrumKit& kit, const CTones& tones)
{
    const std::size_t held = std::min(tones.size(), SongWaveBuffers().size());
    std::vector<bool> seen(held, false);
    std::vector<std::size_t> slots;
    for (const CDrumKit::CNote& note : kit.GetNotes()) {
        const std::size_t slot = note.mToneNumber;
        if (note.mToneGroup != 1 || note.mToneNumber == CDrumKit::kNoTone || slot >= held || tones[slot].mToneId.empty()
            || seen[slot]) {
            continue;
        }
        seen[slot] = true;
        slots.push_back(slot);
    }
    return slots;
}

// The room on the volume that the song tones the kit plays and the song holds, which are not at
// their names in the folder now, take: what putting them back during the kit's write needs. Each
// file is counted in whole allocation units of the volume, as it takes them.
std::int64_t RoomToPutBack(const std::string& folderPath, const CDrumKit& kit, const CTones& tones,
                           const CSong::CToneFiles& files)
{
    const int folder = UFileImage::OpenFolder(folderPath);
    if (folder < 0) {
        return 0;
    }
    struct statvfs volume {};
    const std::int64_t unit = ::fstatvfs(folder, &volume) == 0 && volume.f_frsize > 0
        ? static_cast<std::int64_t>(volume.f_frsize) : kAllocationUnit;
    const std::vector<std::vector<double>>& buffers = SongWaveBuffers();
    std::int64_t room = 0;
    for (const std::size_t slot : HeldTonesOf(kit, tones)) {
        struct stat status {};
        if (::fstatat(folder, CToneSlotsOnCard::NameOf(static_cast<long>(slot)).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
            || errno != ENOENT) {
            continue;
        }
        const std::int64_t size = slot < files.size() && files[slot]
            ? files[slot]->mSize : CTone::ToFileSize(static_cast<std::int64_t>(buffers[slot].size()));
        room += (size + unit - 1) / unit * unit;
    }
    ::close(folder);
    return room;
}

// The slots a kit write has put back tones into, each with the file the song held for it before.
using CPutBack = std::vector<std::pair<std::size_t, std::optional<CSong::SToneFile>>>;

// A kit write refused once some of its tones are back on the card (a name taken between the look
// and the write) takes them back, so that the refused write leaves the card as it found it: no kit
// on the card plays them (another copy's clean-up deleted them for that, and this kit never
// lands), and while the kit file is held none can start to. Each goes as the clean-up removes a
// tone, only while it is still the file written here, and, the kit file unlocked, only while the
// kits read again right before still play none of it. One that cannot go stays, the file this copy
// read, which it holds as its own as written.
void TakeBack(const std::string& folderPath, CSong::CToneFiles& files, const CPutBack& putBack, bool locked,
              std::optional<GT::EVolumeKind> kind)
{
    if (putBack.empty()) {
        return;
    }
    const CToneSlotsOnCard card(folderPath, true, kind);
    if (!card.IsFolderOpen() || !card.AreKitsKnown()) {
        return;
    }
    for (const auto& [slot, before] : putBack) {
        const long number = static_cast<long>(slot);
        if (CQXWriter::IsSongToneReferenced(card.GetKits(), number)) {
            continue;
        }
        const auto unplayed = [&] {
            CDrumKits now;
            return CQXReader::ReadFolderDrumKits(card.GetFolder(), now) && !CQXWriter::IsSongToneReferenced(now, number);
        };
        const CToneSlotsOnCard::ERemove removed =
            card.RemoveOwn(number, *files[slot], locked ? nullptr : std::function<bool()>(unplayed));
        if (removed == CToneSlotsOnCard::ERemove::eRemoved) {
            files[slot] = before;
        } else if (removed == CToneSlotsOnCard::ERemove::eUnflushed) {
            return;
        }
    }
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
    std::optional<GT::EVolumeKind> kind;
    if (!CheckPatternsDriveCapacity() || !MakeWritable(folder, path, mToneFiles, kind)
        || !CQXWriter::RewriteSongPattern(path, index, pattern, kind)) {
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
    std::optional<GT::EVolumeKind> kind;
    if (!CheckArrangesDriveCapacity() || !MakeWritable(folder, path, mToneFiles, kind)
        || !CQXWriter::RewriteSongArrange(path, index, arrange, kind)) {
        slot = saved;
        return false;
    }
    return true;
}

bool CSong::WriteDrumKit(int index, const CDrumKit& kit, bool* kitWritten, SRefusedTone* refused,
                         std::vector<std::string>* waitingForRoom)
{
    if (kitWritten != nullptr) {
        *kitWritten = false;
    }
    if (waitingForRoom != nullptr) {
        waitingForRoom->clear();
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
    // The folder's volume, asked once as the write begins (MakeWritable) for all of it.
    std::optional<GT::EVolumeKind> kind;
    bool cleaned = true;
    // While the kit file is held by this write: another copy's tone clean-up, which holds it
    // too, may have deleted a tone this kit plays since this copy read it. Such a tone goes back
    // onto the card from memory before the kit that plays it, or the kit is not written.
    const auto before = [&](const std::vector<unsigned char>&, UDeviceFile::EHold hold) {
        return PutBackTonesOf(slot, hold == UDeviceFile::EHold::eLocked, refused, kind);
    };
    // The kit file's copy leaves room for them (measured before the write, as they stand now),
    // or the kit file is rewritten in place: a card with room for the tones alone takes the kit.
    // Then tones no kit on the card plays any more go, with the files this copy owns.
    const auto after = [&](const std::vector<unsigned char>& kitImage, UDeviceFile::EHold hold) {
        mDrumKits.CleanSongTones();
        cleaned = CQXWriter::CleanSongToneFiles(folder, kitImage, hold, mTones, mDrumKits, mToneFiles, kind);
    };
    std::vector<long> waiting;
    if (!CheckDrumKitsDriveCapacity() || !MakeWritable(folder, path, mToneFiles, kind, &waiting)
        || !CQXWriter::RewriteSongDrumKit(path, index, slot, mDrumKits, before, after,
                                          RoomToPutBack(folder, slot, mTones, mToneFiles), kind)) {
        return restore();
    }
    if (kitWritten != nullptr) {
        *kitWritten = true;
    }
    if (waitingForRoom != nullptr) {
        *waitingForRoom = StillWaiting(folder, waiting);
    }
    return cleaned;
}

bool CSong::FindTonesToPutBack(int folder, const CDrumKit& kit, std::vector<SToneToPutBack>& missing,
                               SRefusedTone* refused) const
{
    missing.clear();
    const std::vector<std::vector<double>>& buffers = SongWaveBuffers();
    for (const std::size_t slot : HeldTonesOf(kit, mTones)) {
        const std::string name = CToneSlotsOnCard::NameOf(static_cast<long>(slot));
        const std::optional<SToneFile> own = slot < mToneFiles.size() ? mToneFiles[slot] : std::nullopt;
        std::vector<unsigned char> bytes;
        const std::optional<SToneFile> there = UToneFileIdentity::Read(folder, name, bytes, UDeviceFile::kMaxFileSize);
        if (there || errno != ENOENT) {
            // Only the file this copy read or wrote is the kit's tone: another at its name is a
            // tone another copy loaded into the slot once its clean-up had freed it.
            if (there && own && UToneFileIdentity::HasBytesOf(*there, *own)) {
                continue;
            }
            if (there && refused != nullptr) {
                *refused = {SRefusedTone::EWhy::eTaken, name};
            }
            missing.clear();
            return false;
        }
        SToneToPutBack tone;
        tone.mSlot = slot;
        if (!CToneFile::MakeImage(mTones[slot], buffers[slot], tone.mImage)) {
            missing.clear();
            return false;
        }
        // A file made anew from the tone would be another tone file than the one the kit was
        // made with, which the device may play otherwise: only the very bytes read go back.
        if (own && !UToneFileIdentity::Restore(tone.mImage, *own, buffers[slot])) {
            GT::Report("the tone file " + name + " is no longer on the card, and this copy of the editor no longer holds all"
                       " of its bytes to write it again as it was read: the drum kit that plays it is not written");
            if (refused != nullptr) {
                *refused = {SRefusedTone::EWhy::eNotHeld, name};
            }
            missing.clear();
            return false;
        }
        missing.push_back(std::move(tone));
    }
    return true;
}

bool CSong::PutBackTonesOf(const CDrumKit& kit, bool locked, SRefusedTone* refused, std::optional<GT::EVolumeKind> kind)
{
    const std::string& folderPath = mInfo.GetFolderPath();
    std::vector<SToneToPutBack> missing;
    {
        const int folder = UFileImage::OpenFolder(folderPath);
        if (folder < 0) {
            return false;
        }
        const bool found = FindTonesToPutBack(folder, kit, missing, refused);
        ::close(folder);
        if (!found) {
            return false;
        }
    }
    if (mToneFiles.size() < mTones.size()) {
        mToneFiles.resize(mTones.size());
    }
    // The slots put back here, each with the file this copy held for it before.
    CPutBack putBack;
    for (const SToneToPutBack& tone : missing) {
        const std::string name = CToneSlotsOnCard::NameOf(static_cast<long>(tone.mSlot));
        std::int64_t modified = 0;
        // Never over a file another copy puts at the name meanwhile.
        if (UDeviceFile::ReplaceWithImage(folderPath + name, tone.mImage, &modified, true, kind)) {
            putBack.emplace_back(tone.mSlot, mToneFiles[tone.mSlot]);
            mToneFiles[tone.mSlot] = UToneFileIdentity::Of(tone.mImage, modified);
            continue;
        }
        if (errno == EEXIST && refused != nullptr) {
            *refused = {SRefusedTone::EWhy::eTaken, name};
        }
        TakeBack(folderPath, mToneFiles, putBack, locked, kind);
        return false;
    }
    return true;
}
