#include "General/Verso/ToneSlotsOnCard.h"

#include "General/Verso/FileImage.h"
#include "General/Verso/QXReader.h"
#include "General/Verso/QXWriter.h"
#include "General/Verso/ToneFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string NameOf(long slot)
{
    return CToneFile::ToBaseName(slot) + AQxFile::GetExtensionName();
}

// Only a regular file is ever a tone file of this copy's: a link, a folder or a special file
// at a slot's name is never deleted.
std::optional<CSong::SToneFile> ToneFileOf(const struct stat& status)
{
    if (!S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    CSong::SToneFile file;
    file.mDevice = static_cast<std::uint64_t>(status.st_dev);
    file.mInode = static_cast<std::uint64_t>(status.st_ino);
    file.mSize = static_cast<std::int64_t>(status.st_size);
    file.mModified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return file;
}

} // namespace

CToneSlotsOnCard::CToneSlotsOnCard(const std::string& folderPath)
{
    mFolder = UFileImage::OpenFolder(folderPath);
    mKitsKnown = mFolder >= 0 && CQXReader::ReadFolderDrumKits(mFolder, mKits);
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

bool CToneSlotsOnCard::IsTaken(long slot, const std::optional<CSong::SToneFile>& own) const
{
    if (mFolder < 0 || CQXWriter::IsSongToneReferenced(mKits, slot)) {
        return true;
    }
    struct stat status {};
    if (::fstatat(mFolder, NameOf(slot).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno != ENOENT;
    }
    return !own || ToneFileOf(status) != own;
}

std::optional<CSong::SToneFile> CToneSlotsOnCard::FileAt(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return ToneFileOf(status);
}

bool CToneSlotsOnCard::Remove(long slot) const
{
    return mFolder >= 0 && (::unlinkat(mFolder, NameOf(slot).c_str(), 0) == 0 || errno == ENOENT);
}
