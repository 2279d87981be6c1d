#include "General/Verso/ToneSlotsOnCard.h"

#include "General/Verso/DeviceFile.h"
#include "General/Verso/DeviceVolume.h"
#include "General/Verso/FileImage.h"
#include "General/Verso/QXReader.h"
#include "General/Verso/QXWriter.h"
#include "General/Verso/ToneFile.h"
#include "General/Verso/ToneFileIdentity.h"

#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/GT/Com/FormatString.h"
#include "Library/GT/Com/Report.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/file.h>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kAsideNameLength = sizeof CToneSlotsOnCard::kAsidePrefix - 1 + 3 + 1 + 6;

std::string AsideName(long slot)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string name = CToneSlotsOnCard::kAsidePrefix + GT::FormatString("%03ld-", slot);
    for (int i = 0; i < 6; ++i) {
        name += letters[pick(random)];
    }
    return name;
}

// The regular file name in the folder, open and held under its lock, taken without waiting;
// not open when there is no such file or another holds it (or the volume keeps no locks).
class StHeldFile {
public:
    StHeldFile(int folder, const std::string& name)
        : mFd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC))
    {
        struct stat status {};
        if (mFd >= 0 && (::fstat(mFd, &status) != 0 || !S_ISREG(status.st_mode) || ::flock(mFd, LOCK_EX | LOCK_NB) != 0)) {
            ::close(mFd);
            mFd = -1;
        }
    }
    StHeldFile(const StHeldFile&) = delete;
    StHeldFile& operator=(const StHeldFile&) = delete;
    ~StHeldFile()
    {
        if (mFd >= 0) {
            ::close(mFd);
        }
    }
    int Get() const { return mFd; }

private:
    int mFd;
};

} // namespace

long CToneSlotsOnCard::SlotOfAside(const std::string& name)
{
    const std::size_t digits = sizeof kAsidePrefix - 1;
    if (name.size() != kAsideNameLength || name.compare(0, digits, kAsidePrefix) != 0 || name[digits + 3] != '-') {
        return -1;
    }
    long slot = 0;
    for (std::size_t i = digits; i < digits + 3; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return -1;
        }
        slot = slot * 10 + (name[i] - '0');
    }
    return slot < CTones::kSongToneCount ? slot : -1;
}

CToneSlotsOnCard::CToneSlotsOnCard(const std::string& folderPath, bool readKits, std::optional<GT::EVolumeKind> kind)
    : mKind(kind)
{
    mFolderPath = folderPath.empty() || folderPath.back() == '/' ? folderPath : folderPath + "/";
    mFolder = UFileImage::OpenFolder(folderPath);
    mKitsKnown = readKits && mFolder >= 0 && CQXReader::ReadFolderDrumKits(mFolder, mKits);
    if (!mKitsKnown) {
        mKits.clear();
    }
}

CToneSlotsOnCard::~CToneSlotsOnCard()
{
    if (mFolder >= 0) {
        ::close(mFolder);
    }
}

void CToneSlotsOnCard::SetKits(const std::vector<unsigned char>* kitImage)
{
    mKits.clear();
    mKitsKnown = kitImage == nullptr;
    if (kitImage != nullptr) {
        std::istringstream stream(std::string(kitImage->begin(), kitImage->end()), std::ios::in | std::ios::binary);
        mKitsKnown = CQXReader::ReadSongDrumKits(stream, mKits);
    }
    if (!mKitsKnown) {
        mKits.clear();
    }
}

std::optional<GT::EVolumeKind> CToneSlotsOnCard::VolumeKind() const
{
    if (!mKind && mFolder >= 0) {
        mKind = CDeviceVolume(mFolder).Kind();
    }
    return mFolder >= 0 ? mKind : std::nullopt;
}

std::string CToneSlotsOnCard::NameOf(long slot)
{
    return CToneFile::ToBaseName(slot) + AQxFile::GetExtensionName();
}

bool CToneSlotsOnCard::IsTaken(long slot, const std::optional<CSong::SToneFile>& own) const
{
    if (mFolder < 0 || CQXWriter::IsSongToneReferenced(mKits, slot)) {
        return true;
    }
    struct stat status {};
    if (::fstatat(mFolder, NameOf(slot).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno != ENOENT;
    }
    return !own || !UToneFileIdentity::Is(mFolder, NameOf(slot), *own, UDeviceFile::kMaxFileSize);
}

int CToneSlotsOnCard::Rename(const std::string& from, const std::string& to) const
{
    if (::renameat2(mFolder, from.c_str(), mFolder, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // The volume takes no rename flags. A plain rename still moves whatever file stands at the
    // tone's name at that instant, and nothing else: never a second name made and the first
    // removed apart from it, which would remove a file put at the name in between. Only the
    // private name, found free, could be replaced, and nobody else uses it.
    struct stat status {};
    if (::fstatat(mFolder, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    if (errno != ENOENT) {
        return errno;
    }
    return ::renameat(mFolder, from.c_str(), mFolder, to.c_str()) == 0 ? 0 : errno;
}

int CToneSlotsOnCard::MoveAside(long slot, std::string& aside, bool& moved) const
{
    moved = false;
    const std::string name = NameOf(slot);
    for (int attempt = 0; attempt < 16; ++attempt) {
        aside = AsideName(slot);
        // The private name's entry behind the tone's, as a copy's behind the file it replaces: a
        // card pulled inside the rename may leave both on the tone's clusters, which the card
        // check then keeps at the tone's name.
        const int error = CDeviceVolume(Kind()).WithEntriesAhead(mFolder, name, [&] { return Rename(name, aside); });
        if (error == EEXIST) {
            continue;
        }
        if (error != 0) {
            return error;
        }
        moved = true;
        // Under the private name nobody else reaches the file: it is flushed through a
        // descriptor of its own.
        const int file = ::openat(mFolder, aside.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0) {
            return errno;
        }
        const int flushed = CDeviceVolume::FlushRenamed(mFolder, file);
        ::close(file);
        return flushed;
    }
    return EEXIST;
}

CToneSlotsOnCard::ERemove CToneSlotsOnCard::RemoveOwn(long slot, const CSong::SToneFile& own,
                                                      const std::function<bool()>& unplayed) const
{
    if (mFolder < 0) {
        return ERemove::eFailed;
    }
    const std::string name = NameOf(slot);
    // Only a regular file of own's size and time is moved at all: some volumes stamp a file anew
    // when it is renamed, so its time is known only here.
    struct stat status {};
    if (::fstatat(mFolder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? ERemove::eNotOwn : ERemove::eFailed;
    }
    if (!UToneFileIdentity::HasSizeAndTimeOf(status, own)) {
        return ERemove::eNotOwn;
    }
    UDeviceFile::RunSeam(UDeviceFile::ESeam::eBeforeToneRemoval);
    // Held under its lock until it is gone or has its name back, so that no tidying of another
    // copy takes it for one a kill left aside.
    const StHeldFile held(mFolder, name);
    std::string aside;
    bool isAside = false;
    const int error = MoveAside(slot, aside, isAside);
    if (!isAside) {
        return error == ENOENT ? ERemove::eNotOwn : ERemove::eFailed;
    }
    if (error != 0) {
        // The move is not known to be on the card (pulled or failing): nothing more is done to
        // the file, which the next write into the folder deals with as any tone left aside.
        GT::Report("the tone file " + name + " was moved aside as " + aside + " but that is not known to be on the card ("
                   + std::strerror(error) + "): the clean-up of unused tones stops");
        return ERemove::eUnflushed;
    }
    UDeviceFile::RunSeam(UDeviceFile::ESeam::eToneSetAside);
    // Under its private name nobody else reaches the file: what is read there is what goes.
    std::vector<unsigned char> bytes;
    struct stat moved {};
    const bool isOwn = UFileImage::ReadAt(mFolder, aside, bytes, UDeviceFile::kMaxFileSize, &moved)
                    && UToneFileIdentity::HasBytesOf(UToneFileIdentity::Of(moved, bytes), own);
    const bool isUnplayed = !unplayed || unplayed();
    if (isOwn && isUnplayed && ::unlinkat(mFolder, aside.c_str(), 0) == 0) {
        // The deletion reaches the card before the write that made it says it is done: the
        // folder's flush writes the emptied entry before it frees the clusters.
        return ::fsync(mFolder) == 0 ? ERemove::eRemoved : ERemove::eUnflushed;
    }
    // Not own after all (another writer put it there between the look and the move), played
    // again, or it would not go: it gets its name back. Where the card has no room for a copy of
    // it, it is renamed back, the one way that needs none: left aside, a file no kit plays would
    // go with the next write into the folder, and it may be another copy's tone.
    EGive given = GiveName(aside, name);
    int back = 0;
    if (given == EGive::eNoRoom) {
        back = UDeviceFile::RenameWithoutReplacing(mFolder, aside, name);
        struct stat left {};
        given = back == 0 ? EGive::eGiven
              : ::fstatat(mFolder, aside.c_str(), &left, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT ? EGive::eUnflushed
                                                                                                      : EGive::eFailed;
    }
    if (given == EGive::eUnflushed) {
        GT::Report("the tone file " + name + " got its name back, but that is not known to be on the card"
                   + (back != 0 ? " (" + std::string(std::strerror(back)) + ")" : std::string())
                   + ": the clean-up of unused tones stops");
        return ERemove::eUnflushed;
    }
    if (given != EGive::eGiven) {
        GT::Report("the tone file " + name + " could not get its name back"
                   + (given == EGive::eTaken ? std::string(" (another file has it)") : std::string())
                   + " and stays in the song folder as " + aside + " until the next write into the folder");
        return ERemove::eFailed;
    }
    if (!isOwn) {
        return ERemove::eNotOwn;
    }
    return isUnplayed ? ERemove::eFailed : ERemove::ePlayed;
}

bool CToneSlotsOnCard::IsToneFileAt(const std::string& name) const
{
    std::vector<unsigned char> bytes;
    if (!UFileImage::ReadAt(mFolder, name, bytes, UDeviceFile::kMaxFileSize)) {
        return false;
    }
    std::istringstream stream(std::string(bytes.begin(), bytes.end()), std::ios::in | std::ios::binary);
    CTone tone;
    std::vector<double> samples;
    return CToneFile().ReadA(stream, tone, samples);
}

CToneSlotsOnCard::EGive CToneSlotsOnCard::GiveName(const std::string& aside, const std::string& name) const
{
    // On the kernel's FAT driver a file renamed to a new name gets an empty entry there, which
    // only the file's own flush fills; the folder's flush, which has to come first (else two
    // entries point at the tone's clusters for a moment), takes the old entry away: a card
    // pulled between the two would hold the tone's bytes under no name. A new file written whole
    // beside the name and then renamed onto it, as every new tone file is, never stands at the
    // name empty, and the file aside goes only once that is on the card: a pull leaves the tone
    // aside, at its name, or both, each whole.
    std::vector<unsigned char> bytes;
    if (!UFileImage::ReadAt(mFolder, aside, bytes, UDeviceFile::kMaxFileSize)) {
        return EGive::eFailed;
    }
    // Asked first: a volume without room does not always say so when the copy is written.
    if (!CDeviceVolume(Kind()).HasRoomForCopy(mFolder, bytes.size(), 0)) {
        return EGive::eNoRoom;
    }
    if (!UDeviceFile::ReplaceWithImage(mFolderPath + name, bytes, nullptr, true, Kind())) {
        const int error = errno;
        if (UDeviceFile::MayHaveLanded()) {
            return EGive::eUnflushed;
        }
        if (error == EEXIST) {
            return EGive::eTaken;
        }
        return error == ENOSPC || error == EDQUOT ? EGive::eNoRoom : EGive::eFailed;
    }
    // The deletion reaches the card before the write that made it says it is done. One that
    // fails, or a kill or a crash before it, leaves the file aside beside the tone at its name,
    // byte for byte the same. The next write into the folder deletes the file aside (see Tidy),
    // except as the card's user on the kernel's FAT driver: told no file's clusters, it cannot
    // tell the two from one chain that a pull left under both names, and refuses, naming the file
    // aside (see UDeviceFile::NeedsCardCheck), until the musician deletes it. A card check leaves
    // the two as they are, and deleting the file aside after it loses nothing.
    if (::unlinkat(mFolder, aside.c_str(), 0) != 0) {
        return EGive::eGiven;
    }
    return ::fsync(mFolder) == 0 ? EGive::eGiven : EGive::eUnflushed;
}

bool CToneSlotsOnCard::GiveBack(long slot, const std::vector<std::string>& asides,
                                const std::optional<CSong::SToneFile>& own) const
{
    const std::string name = NameOf(slot);
    const auto removeAll = [&] {
        for (const std::string& aside : asides) {
            ::unlinkat(mFolder, aside.c_str(), 0);
        }
    };
    // Only a tone file that has taken the name is the slot's tone now, and the files aside go.
    // Anything else there (a folder, a link, bytes that are no tone) leaves the slot without one:
    // the files aside stay for a write that finds the name free.
    struct stat status {};
    if (::fstatat(mFolder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (IsToneFileAt(name)) {
            removeAll();
        }
        return true;
    }
    if (errno != ENOENT) {
        return true;
    }
    // Of several files aside for the slot, the kit's tone is the one whose bytes this copy holds
    // as the slot's file; failing that, files of the same bytes are one tone. Else the one to give
    // the name cannot be told from the rest, and none is given it or deleted.
    std::size_t pick = 0;
    if (asides.size() > 1) {
        std::vector<std::optional<CSong::SToneFile>> read;
        for (const std::string& aside : asides) {
            std::vector<unsigned char> bytes;
            read.push_back(UToneFileIdentity::Read(mFolder, aside, bytes, UDeviceFile::kMaxFileSize));
        }
        const auto isOwn = [&](const std::optional<CSong::SToneFile>& file) {
            return file && own && UToneFileIdentity::HasBytesOf(*file, *own);
        };
        const auto isFirst = [&](const std::optional<CSong::SToneFile>& file) {
            return file && read[0] && UToneFileIdentity::HasBytesOf(*file, *read[0]);
        };
        const auto found = std::find_if(read.begin(), read.end(), isOwn);
        if (found != read.end()) {
            pick = static_cast<std::size_t>(found - read.begin());
        } else if (!std::all_of(read.begin(), read.end(), isFirst)) {
            GT::Report("the tone files " + asides.front() + " and others set aside for " + name
                       + " hold different tones, and which one a drum kit on the card plays cannot be told: they stay");
            return true;
        }
    }
    switch (GiveName(asides[pick], name)) {
    case EGive::eGiven:
        for (std::size_t i = 0; i < asides.size(); ++i) {
            if (i != pick) {
                ::unlinkat(mFolder, asides[i].c_str(), 0);
            }
        }
        return true;
    case EGive::eTaken:
        // Taken meanwhile: as above.
        if (IsToneFileAt(name)) {
            removeAll();
        }
        return true;
    case EGive::eNoRoom:
        // Renamed back, the tone would need no room, but a card pulled in the rename's moment
        // may lose it: it waits aside, whole, for a write that finds the room.
        GT::Report("the tone file " + asides[pick] + " set aside for " + name
                   + ", which a drum kit on the card plays, stays so until the card has room for a copy of it");
        mWaitingForRoom.push_back(slot);
        return true;
    case EGive::eUnflushed:
        // Given its name, but that is not known to be on the card (pulled or failing): nothing
        // more is deleted.
        return false;
    case EGive::eFailed:
        break;
    }
    // One that could not be given back at all waits for the next write.
    return true;
}

bool CToneSlotsOnCard::Tidy(const CSong::CToneFiles* ownFiles)
{
    mWaitingForRoom.clear();
    if (mFolder < 0) {
        return true;
    }
    // A file aside, or a copy, that may stand on a tone's clusters is neither given its name
    // nor deleted, and nor is anything else here, until the card has been checked.
    if (UDeviceFile::NeedsCardCheck(mFolder, Kind())) {
        return false;
    }
    UDeviceFile::RemoveLeftoverCopies(mFolder, Kind());
    std::vector<std::string> names = GT::ListFolderAt(mFolder);
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& name) { return SlotOfAside(name) < 0; }),
                names.end());
    if (names.empty()) {
        return true;
    }
    std::sort(names.begin(), names.end());
    // Under the kit file's lock, as the clean-up that set them aside held it: the kits looked
    // at stay as they are until each file has been dealt with.
    UDeviceFile::WithFileHeld(mFolder, CDrumKits::FileName(), UDeviceFile::kMaxFileSize,
                              [&](const std::vector<unsigned char>* kitImage, UDeviceFile::EHold) {
        SetKits(kitImage);
        // Kits that cannot be read may play any slot: such files wait for a kit file that reads.
        if (!mKitsKnown) {
            return;
        }
        // Each file is held until it is dealt with, the files of one slot together.
        std::vector<std::unique_ptr<StHeldFile>> held;
        std::map<long, std::vector<std::string>> played;
        for (const std::string& aside : names) {
            const long slot = SlotOfAside(aside);
            held.push_back(std::make_unique<StHeldFile>(mFolder, aside));
            if (held.back()->Get() < 0 || !UFileImage::IsNamed(mFolder, aside, held.back()->Get())) {
                continue;
            }
            if (CQXWriter::IsSongToneReferenced(mKits, slot)) {
                played[slot].push_back(aside);
            } else {
                ::unlinkat(mFolder, aside.c_str(), 0);
            }
        }
        for (const auto& [slot, asides] : played) {
            const std::size_t index = static_cast<std::size_t>(slot);
            const std::optional<CSong::SToneFile> own =
                ownFiles != nullptr && index < ownFiles->size() ? (*ownFiles)[index] : std::nullopt;
            if (!GiveBack(slot, asides, own)) {
                return;
            }
        }
    });
    return true;
}
