#include "General/Verso/QXWriter.h"

#include "General/Verso/ArrangeFile.h"
#include "General/Verso/DeviceFile.h"
#include "General/Verso/DrumKitFile.h"
#include "General/Verso/FileImage.h"
#include "General/Verso/PatternFile.h"
#include "General/Verso/QXReader.h"
#include "General/Verso/ToneFile.h"
#include "General/Verso/ToneSlotsOnCard.h"
#include "Library/GT/Com/FileSystemAbstract.h"

#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The list the file holds now, with the item in slot index and whatever else `also` changes:
// its complete new image is built over the very image the list was read from, which must have
// the device's layout, and replaces the file whole. The file is held locked from that read until
// the new file stands at its name, so that a slot another copy of the editor writes at the same
// moment lands before this one is built or after it is written, and stays.
template <class TFile, class TList, class TItem, class FAlso>
bool RewriteSlot(const std::string& path, std::int64_t fileSize, int index, const TItem& item, FAlso also,
                 std::optional<GT::EVolumeKind> kind, const UDeviceFile::FBeforeReplace& before = nullptr,
                 const UDeviceFile::FAfterReplace& after = nullptr, std::int64_t roomForBefore = 0)
{
    return UDeviceFile::Rewrite(path, fileSize, [&](const std::vector<unsigned char>& original,
                                                           std::vector<unsigned char>& image) {
        if (!TFile::IsDeviceImage(original)) {
            return false;
        }
        const std::string bytes(original.begin(), original.end());
        std::istringstream read(bytes, std::ios::in | std::ios::binary);
        TList list;
        if (!TFile().Read(read, list) || index < 0 || static_cast<std::size_t>(index) >= list.size() || !also(list)) {
            return false;
        }
        list[static_cast<std::size_t>(index)] = item;
        std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
        if (!TFile().Write(stream, list) || !stream) {
            return false;
        }
        const std::string built = stream.str();
        image.assign(built.begin(), built.end());
        return image.size() == original.size();
    }, before, after, roomForBefore, kind);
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

bool CQXWriter::RewriteSongPattern(const std::string& path, int index, const CPattern& pattern,
                                   std::optional<GT::EVolumeKind> kind)
{
    // The other patterns' notes are packed anew around the slot's, as the card holds them.
    return RewriteSlot<CPatternFile, CPatterns>(path, CPatterns::GetFileSize(), index, pattern,
                                                [](CPatterns&) { return true; }, kind);
}

bool CQXWriter::RewriteSongArrange(const std::string& path, int index, const CArrange& arrange,
                                   std::optional<GT::EVolumeKind> kind)
{
    return RewriteSlot<CArrangeFile, CArranges>(path, CArranges::GetFileSize(), index, arrange,
                                                [](CArranges&) { return true; }, kind);
}

bool CQXWriter::RewriteSongDrumKit(const std::string& path, int index, const CDrumKit& kit, const CDrumKits& names,
                                   const UDeviceFile::FBeforeReplace& before, const UDeviceFile::FAfterReplace& after,
                                   std::int64_t roomForBefore, std::optional<GT::EVolumeKind> kind)
{
    return RewriteSlot<CDrumKitFile, CDrumKits>(path, CDrumKits::GetFileSize(), index, kit, [&](CDrumKits& kits) {
        if (names.size() != kits.size()) {
            return false;
        }
        for (std::size_t k = 0; k < kits.size(); ++k) {
            kits[k].SetName(names[k].GetName());
        }
        return true;
    }, kind, before, after, roomForBefore);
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

namespace {

// The clean-up proper, the card's kits known while its kit file is held as hold says. Unlocked,
// another copy may write a kit that plays a tone at any moment: the kit file is read again right
// before each delete, as a slot write reads its file again.
bool CleanHeld(const CToneSlotsOnCard& card, UDeviceFile::EHold hold, const CTones& tones, const CDrumKits& kits,
               CSong::CToneFiles& ownFiles)
{
    // Kits that cannot be read may play any tone: every file stays, which costs only room.
    if (!card.AreKitsKnown()) {
        return true;
    }
    bool cleaned = true;
    for (std::size_t slot = 0; slot < tones.size() && slot < ownFiles.size(); ++slot) {
        std::optional<CSong::SToneFile>& own = ownFiles[slot];
        if (!own || !tones[slot].mToneId.empty() || CQXWriter::IsSongToneReferenced(kits, static_cast<long>(slot))
            || CQXWriter::IsSongToneReferenced(card.GetKits(), static_cast<long>(slot))) {
            continue;
        }
        const auto unplayed = [&] {
            CDrumKits now;
            return CQXReader::ReadFolderDrumKits(card.GetFolder(), now)
                && !CQXWriter::IsSongToneReferenced(now, static_cast<long>(slot));
        };
        switch (card.RemoveOwn(static_cast<long>(slot), *own,
                               hold == UDeviceFile::EHold::eUnlocked ? std::function<bool()>(unplayed) : nullptr)) {
        case CToneSlotsOnCard::ERemove::eRemoved:
            own.reset();
            break;
        case CToneSlotsOnCard::ERemove::eNotOwn:
        case CToneSlotsOnCard::ERemove::ePlayed:
            break;
        case CToneSlotsOnCard::ERemove::eFailed:
            cleaned = false;
            break;
        case CToneSlotsOnCard::ERemove::eUnflushed:
            // The card may be gone: nothing more is deleted on it.
            return false;
        }
    }
    return cleaned;
}

} // namespace

bool CQXWriter::CleanSongToneFiles(const std::string& folderPath, const CTones& tones, const CDrumKits& kits,
                                   CSong::CToneFiles& ownFiles)
{
    // Removed relative to the song folder held open: a song folder that is a link is not
    // entered, so no file off the card is removed.
    CToneSlotsOnCard card(folderPath, false);
    if (!card.IsFolderOpen() || !card.Tidy(&ownFiles)) {
        return false;
    }
    bool cleaned = true;
    const bool held = UDeviceFile::WithFileHeld(card.GetFolder(), CDrumKits::FileName(), UDeviceFile::kMaxFileSize,
                                                [&](const std::vector<unsigned char>* kitImage, UDeviceFile::EHold hold) {
                                                    card.SetKits(kitImage);
                                                    cleaned = CleanHeld(card, hold, tones, kits, ownFiles);
                                                });
    // A kit file that could not be held or read may play any tone: every file stays.
    return !held || cleaned;
}

bool CQXWriter::CleanSongToneFiles(const std::string& folderPath, const std::vector<unsigned char>& kitImage,
                                   UDeviceFile::EHold hold, const CTones& tones, const CDrumKits& kits,
                                   CSong::CToneFiles& ownFiles, std::optional<GT::EVolumeKind> kind)
{
    CToneSlotsOnCard card(folderPath, false, kind);
    if (!card.IsFolderOpen()) {
        return false;
    }
    card.SetKits(&kitImage);
    return CleanHeld(card, hold, tones, kits, ownFiles);
}
