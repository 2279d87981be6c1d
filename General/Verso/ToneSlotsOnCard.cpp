#include "General/Verso/ToneSlotsOnCard.h"

#include "General/Verso/DeviceFile.h"
#include "General/Verso/FileImage.h"
#include "General/Verso/QXReader.h"
#include "General/Verso/QXWriter.h"
#include "General/Verso/ToneFile.h"
#include "General/Verso/ToneFileIdentity.h"

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A tone file on its way out is named so between its check and its deletion. Not the hidden
// copies' naming: a file left so (a crash in between, or a name taken meanwhile) is never swept
// away as a leftover copy, since it may be a tone that was not this copy's to delete.
constexpr char kAsidePrefix[] = ".qx-gone-";

std::string AsideName()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string name = kAsidePrefix;
    for (int i = 0; i < 6; ++i) {
        name += letters[pick(random)];
    }
    return name;
}

} // namespace

CToneSlotsOnCard::CToneSlotsOnCard(const std::string& folderPath, bool readKits)
{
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

CToneSlotsOnCard::ERemove CToneSlotsOnCard::RemoveOwn(long slot, const CSong::SToneFile& own) const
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
    std::string aside;
    int error = EEXIST;
    for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
        aside = AsideName();
        error = UDeviceFile::RenameWithoutReplacing(mFolder, name, aside);
    }
    if (error == ENOENT) {
        return ERemove::eNotOwn;
    }
    if (error != 0) {
        return ERemove::eFailed;
    }
    // Under its private name nobody else reaches the file: what is read there is what goes.
    std::vector<unsigned char> bytes;
    struct stat moved {};
    const bool isOwn = UFileImage::ReadAt(mFolder, aside, bytes, UDeviceFile::kMaxFileSize, &moved)
                    && UToneFileIdentity::HasBytesOf(UToneFileIdentity::Of(moved, bytes), own);
    if (isOwn && ::unlinkat(mFolder, aside.c_str(), 0) == 0) {
        return ERemove::eRemoved;
    }
    // Not own after all (another writer put it there between the look and the move), or it would
    // not go: it gets its name back.
    const int back = UDeviceFile::RenameWithoutReplacing(mFolder, aside, name);
    if (back != 0) {
        std::cerr << "A tone file could not get its name " << name << " back and stays in the song folder as " << aside
                  << " (error " << back << ")." << std::endl;
        return ERemove::eFailed;
    }
    return isOwn ? ERemove::eFailed : ERemove::eNotOwn;
}
