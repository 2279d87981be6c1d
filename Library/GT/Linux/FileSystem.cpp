#include "Library/GT/Linux/FileSystem.h"
#include "Library/GT/Linux/HiddenCopyRecords.h"

#include "Library/GT/Com/PathSplitter.h"
#include "Library/GT/Com/Report.h"
#include "Platform/Files/Folders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <new>
#include <random>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace GT {
namespace {

bool StatOf(const std::string& name, struct stat& info)
{
    return !name.empty() && ::stat(name.c_str(), &info) == 0;
}

std::string JoinPath(const std::string& folder, const char* item)
{
    return TerminateDirectoryName(folder, '/') + item;
}

// The owner may write the item; nothing else changes. No link is ever followed: a link
// given as the item fails, and links inside folders are left as they are, so the change
// never reaches outside the tree it was given.
bool GrantOwnerWrite(const std::string& path, bool topLevel)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode))
        return !topLevel;
    bool ok = true;
    if ((info.st_mode & S_IWUSR) == 0 &&
        ::fchmodat(AT_FDCWD, path.c_str(), (info.st_mode & 07777) | S_IWUSR, AT_SYMLINK_NOFOLLOW) != 0)
        ok = false;
    if (!S_ISDIR(info.st_mode))
        return ok;
    const int folderFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* folder = folderFd < 0 ? nullptr : ::fdopendir(folderFd);
    if (!folder) {
        if (folderFd >= 0)
            ::close(folderFd);
        return false;
    }
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (!entry) {
            if (errno != 0)
                ok = false;
            break;
        }
        const std::string itemName = entry->d_name;
        if (itemName == "." || itemName == "..")
            continue;
        if (!GrantOwnerWrite(JoinPath(path, entry->d_name), false))
            ok = false;
    }
    ::closedir(folder);
    return ok;
}

bool WriteAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<std::size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool CopyBytes(int from, int to)
{
    char buffer[64 * 1024];
    while (true) {
        const ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!WriteAll(to, buffer, count))
            return false;
    }
}

std::string ParentFolder(const std::string& path)
{
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// A hidden copy's name (kHiddenCopyPrefix) alone does not make a file ours: a leftover must also
// begin with the head its kind of copy is made with.
// Thirteen characters in all: on a FAT card a name of up to 13 takes one long-name entry beside its
// short one, so a copy takes two of the folder's entries where a longer name takes three, and a
// write needs a new cluster for the folder less often (the moment at which a pulled card can leave
// the folder's chain running into a free cluster). Four random letters are plenty: a name is made
// only where none is, and one taken means another try.
constexpr std::size_t kCopyNameLength = sizeof kHiddenCopyPrefix - 1 + 4;
// Earlier versions gave their copies six random letters; what they left behind is ours too.
constexpr std::size_t kEarlierCopyNameLength = sizeof kHiddenCopyPrefix - 1 + 6;
// A plain copy's head: the first bytes of the file it copies.
constexpr std::size_t kCopyHeadSize = 48;

// A copy in the making, held locked from its creation until it has been renamed into place,
// so that no sweep takes it for a leftover.
struct SCopy {
    std::string mPath;
    int mFd = -1;
};

// The first bytes of the file open at fd (read from its start, not moving its position).
std::string HeadOf(int fd)
{
    std::string head(kCopyHeadSize, '\0');
    std::size_t done = 0;
    while (done < head.size()) {
        const ssize_t got = ::pread(fd, head.data() + done, head.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    head.resize(done);
    return head;
}

// Copies a file's bytes into a new hidden file in `folder`; an empty path on failure.
SCopy CopyToTemporary(const std::string& source, const std::string& folder, mode_t mode)
{
    // Never waits on a FIFO or device named as the source.
    const int from = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (from < 0)
        return SCopy();
    struct stat info {};
    if (::fstat(from, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(from);
        return SCopy();
    }
    ::fcntl(from, F_SETFL, ::fcntl(from, F_GETFL) & ~O_NONBLOCK);
    const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string name;
    SCopy copy;
    if (held >= 0) {
        // Leftovers of earlier copies of a file that begins as this one does go first.
        const std::string head = HeadOf(from);
        const EVolumeKind kind = AskVolumeAt(held).mKind;
        RemoveLeftoverCopiesAt(held, head, kind);
        copy.mFd = CreateHiddenCopyAt(held, name, 0600, head, kind);
        ::close(held);
    }
    if (copy.mFd < 0) {
        ::close(from);
        return SCopy();
    }
    copy.mPath = JoinPath(folder, name.c_str());
    bool ok = CopyBytes(from, copy.mFd);
    // Some volumes (FAT) keep no modes; a refused mode does not spoil the copy.
    (void)::fchmod(copy.mFd, mode);
    ok = ::fsync(copy.mFd) == 0 && ok;
    ::close(from);
    if (!ok) {
        ::unlink(copy.mPath.c_str());
        ::close(copy.mFd);
        return SCopy();
    }
    return copy;
}

bool IsCopyName(const char* name)
{
    const std::size_t length = std::strlen(name);
    return (length == kCopyNameLength || length == kEarlierCopyNameLength)
        && std::strncmp(name, kHiddenCopyPrefix, sizeof kHiddenCopyPrefix - 1) == 0;
}

// Whether the kernel writes every change of the folder held open as it makes it: the folder's own
// attribute, or the mount's (statfs tells `sync` alone, the mount table `dirsync` too).
bool FolderChangesSynchronous(int folder)
{
    int attributes = 0;
    if (::ioctl(folder, FS_IOC_GETFLAGS, &attributes) == 0 && (attributes & (FS_DIRSYNC_FL | FS_SYNC_FL)) != 0)
        return true;
    std::string mount;
    std::string fileSystem;
    return GetMountOptionsAt(folder, mount, fileSystem)
        && (HasMountOption(fileSystem, "dirsync") || HasMountOption(mount, "dirsync"));
}

std::string& ModuleFileName()
{
    static std::string sPath;
    return sPath;
}

} // namespace

SVolumeAnswer AskVolumeAt(int folderFd)
{
    // Whether the answer's flags are told at all (the kernel sets this bit with them).
    constexpr long kFlagsValid = 0x0020; // ST_VALID
    SVolumeAnswer answer;
    struct statfs volume {};
    if (::fstatfs(folderFd, &volume) != 0)
        return answer;
    answer.mKind = EVolumeKind::eOther;
    if (volume.f_type == MSDOS_SUPER_MAGIC) {
        const bool flagsTold = (volume.f_flags & kFlagsValid) != 0;
        answer.mKind = flagsTold && (volume.f_flags & ST_SYNCHRONOUS) != 0 ? EVolumeKind::eKernelFatSync
                     : FolderChangesSynchronous(folderFd)                 ? EVolumeKind::eKernelFatDirSync
                                                                          : EVolumeKind::eKernelFat;
    }
    const auto unit = static_cast<std::uint64_t>(volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize);
    if (unit != 0) {
        answer.mUnit = unit;
        answer.mFreeUnits = volume.f_bavail;
    }
    return answer;
}

EFileType GetFileType(const std::string& name)
{
    if (!IsFileValid(name))
        return FileTypeUnknown;
    return ToFileType(CPathSplitter(name, '/').GetExtensionName());
}

bool GetFileCreatorType(const std::string&, unsigned long&, unsigned long&)
{
    return false;
}

bool IsFileValid(const std::string& name)
{
    struct stat info {};
    return StatOf(name, info) && !S_ISDIR(info.st_mode);
}

bool IsDirectoryValid(const std::string& name)
{
    struct stat info {};
    return StatOf(name, info) && S_ISDIR(info.st_mode);
}

bool RemoveFile(const std::string& name)
{
    struct stat info {};
    if (!StatOf(name, info) || S_ISDIR(info.st_mode))
        return false;
    return ::unlink(name.c_str()) == 0;
}

bool RemoveDirectoryX(const std::string& name)
{
    struct stat info {};
    if (!StatOf(name, info) || !S_ISDIR(info.st_mode))
        return false;
    std::error_code error;
    fs::remove_all(name, error);
    return !error;
}

bool GetFileSize(const std::string& name, long long& size, bool)
{
    struct stat info {};
    if (!StatOf(name, info) || S_ISDIR(info.st_mode))
        return false;
    size = static_cast<long long>(info.st_size);
    return true;
}

bool GetFileSize(const std::string& name, long long& size)
{
    return GetFileSize(name, size, true);
}

bool GetFileSizeOnDisk(const std::string& name, long long& size, bool)
{
    struct stat info {};
    if (!StatOf(name, info) || S_ISDIR(info.st_mode))
        return false;
    size = static_cast<long long>(info.st_blocks) * 512;
    return true;
}

bool GetFileSizeOnDisk(const std::string& name, long long& size)
{
    return GetFileSizeOnDisk(name, size, true);
}

bool ScanDirectory(const std::string& directoryName, std::vector<std::string>& subDirNames,
                   std::vector<std::string>& fileNames)
{
    if (!IsDirectoryValid(directoryName))
        return false;
    DIR* folder = ::opendir(directoryName.c_str());
    if (!folder)
        return false;
    bool complete = true;
    try {
        while (true) {
            errno = 0;
            const dirent* entry = ::readdir(folder);
            if (!entry) {
                complete = errno == 0;
                break;
            }
            const std::string itemName = entry->d_name;
            if (itemName == "." || itemName == "..")
                continue;
            const std::string path = JoinPath(directoryName, entry->d_name);
            // The item itself, never a link's target: a link to a folder is no folder here, so
            // a listing never leads into a folder elsewhere.
            struct stat info {};
            if (::lstat(path.c_str(), &info) != 0)
                continue;
            (S_ISDIR(info.st_mode) ? subDirNames : fileNames).push_back(path);
        }
    } catch (const std::bad_alloc&) {
        complete = false;
    }
    ::closedir(folder);
    return complete;
}

bool AllowAccessAll(const std::string& name)
{
    return !name.empty() && GrantOwnerWrite(name, true);
}

bool MakeDirectory(const std::string& name, bool allowAccessAll)
{
    if (name.empty())
        return false;
    fs::path prefix;
    for (const fs::path& part : fs::path(name)) {
        prefix /= part;
        if (part.empty())
            continue;
        struct stat info {};
        if (::stat(prefix.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return false;
            continue;
        }
        if (::mkdir(prefix.c_str(), 0777) != 0) {
            if (errno != EEXIST || !IsDirectoryValid(prefix.string()))
                return false;
            continue;
        }
        if (allowAccessAll)
            GrantOwnerWrite(prefix.string(), false);
    }
    return IsDirectoryValid(name);
}

bool CopyFileX(const std::string& srcFileName, const std::string& copyFileName, bool allowAccessAll)
{
    struct stat source {};
    if (!StatOf(srcFileName, source) || S_ISDIR(source.st_mode) || copyFileName.empty())
        return false;
    const std::string folder = ParentFolder(copyFileName);
    if (!IsDirectoryValid(folder) || IsDirectoryValid(copyFileName))
        return false;
    mode_t mode = source.st_mode & 0777;
    if (allowAccessAll)
        mode |= S_IWUSR;
    const SCopy copy = CopyToTemporary(srcFileName, folder, mode);
    if (copy.mPath.empty())
        return false;
    const bool renamed = ::rename(copy.mPath.c_str(), copyFileName.c_str()) == 0;
    if (!renamed)
        ::unlink(copy.mPath.c_str());
    // The bytes reached the device before the rename (fsync); closing only drops the lock.
    ::close(copy.mFd);
    return renamed;
}

bool ReplaceFileContents(const std::string& path, const std::string& bytes)
{
    if (path.empty())
        return false;
    fs::path target = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(target, error)))
            break;
        const fs::path link = fs::read_symlink(target, error);
        if (error)
            return false;
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    struct stat existing {};
    const mode_t mode = StatOf(target.string(), existing) && S_ISREG(existing.st_mode) ? (existing.st_mode & 07777) : 0600;
    std::string temporary = target.string() + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool written = WriteAll(fd, bytes.data(), static_cast<ssize_t>(bytes.size()));
    written = ::fchmod(fd, mode) == 0 && written;
    written = written && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void RemoveLeftoverCopies(const std::string& folderPath, const std::string& head)
{
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    RemoveLeftoverCopiesAt(folder, head, AskVolumeAt(folder).mKind);
    ::close(folder);
}

namespace {

// What the writers here count as a leftover of their own that nothing a pull cut can stand in,
// for the sweep to take away and the look for a card check to pass over: the one rule of both.
//
// The leftovers are the hidden copies by their long names and, on the kernel's FAT driver, the
// short names it gives the hidden names, where a pull left one without its long name. Such a short
// name tells only its form, which a file the musician made may have too, and the records below know
// a copy by its long name alone: nothing speaks for one but its emptiness.
//
// What the folder's volume lets a writer do with a leftover's bytes:
//   eOther: read and remove any copy.
//   The kernel's FAT driver, however mounted: it writes a new file's directory entry before its
//     allocation table, so a card pulled between the two keeps a file whose cluster chain runs into
//     free clusters. Reading such a file past its first cluster (read-ahead does) or removing it (the
//     chain is walked to free it) is a file-system error to that driver, which then sets the whole
//     volume read-only by default: every later write fails. A pull inside a rename leaves the
//     leftover on the clusters of the file it was renamed onto, which removing it frees under that
//     file. Nothing short of the raw device tells such a leftover from the sound one a kill leaves,
//     except that a copy made under the mount that is still there cannot have been cut by a pull
//     (CHiddenCopyRecords): only those, and empty leftovers, which hold no cluster, are sound; a card
//     check mends the others, and the musician deletes what it leaves.
//   eUnknown: the volume's kind cannot be had; taken for such a card, with no copy known as made.
class CLeftoverRule {
public:
    CLeftoverRule(int folderFd, EVolumeKind kind) : mFolder(folderFd), mKind(kind) {}

    // Whether the item under name, held open as held, is sound so; alias: it is a short name with no
    // long name.
    bool IsSound(const std::string& name, const struct stat& held, bool alias)
    {
        if (held.st_size == 0)
            return true;
        if (alias || !IsCopyName(name.c_str()))
            return false;
        if (mKind == EVolumeKind::eOther)
            return true;
        if (!IsKernelFat(mKind))
            return false;
        if (!mAsked) {
            mRecordsRead = mMade.Read(mFolder);
            mAsked = true;
        }
        return mRecordsRead && mMade.Made(name, held);
    }
    // Drops the records of copies no longer in the folder, where they were read.
    void DropGone()
    {
        if (mAsked)
            mMade.DropGone(mFolder);
    }

private:
    int mFolder;
    EVolumeKind mKind;
    Implement::CHiddenCopyRecords mMade;
    bool mAsked = false;
    bool mRecordsRead = false;
};

bool Holds(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

// Removes the hidden copies of ours that nothing is making any more: sound leftovers
// (CLeftoverRule) of our naming that no living copy holds locked and that begin with the head
// their kind of copy is made with, or are empty. Nothing else in the folder is touched, a file of
// our naming that begins otherwise (the user's own) among them.
void RemoveLeftoverCopiesAt(int folderFd, const std::string& head, EVolumeKind kind, const std::vector<std::string>& aliasesOf)
{
    const std::string wanted = head.substr(0, kCopyHeadSize);
    if (wanted.empty())
        return;
    // A listing that failed names no alias to take.
    std::vector<std::string> aliases;
    if (HiddenAliasesAt(folderFd, aliasesOf, kind, aliases) != 0)
        aliases.clear();
    std::vector<std::string> names = ListFolderAt(folderFd);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name) { return !IsCopyName(name.c_str()) && !Holds(aliases, name); }),
                names.end());
    CLeftoverRule rule(folderFd, kind);
    for (const std::string& name : names) {
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        // One we made: sound, and beginning with the head, or empty, as a copy cut off before its
        // head was written is. Only a sound one is read.
        const auto ours = [&] {
            if (!rule.IsSound(name, held, Holds(aliases, name)))
                return false;
            if (held.st_size == 0)
                return true;
            // A copy cut off once its room was taken and before its first bytes were written
            // begins with the zeros the room holds.
            const std::string begins = HeadOf(fd);
            return !begins.empty()
                && (begins.compare(0, wanted.size(), wanted) == 0
                    || (begins.size() >= wanted.size() && begins.find_first_not_of('\0') == std::string::npos));
        };
        // Still the same regular file under that name once we hold its lock, and one we made.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstat(fd, &held) == 0 && ours() && ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_dev == held.st_dev && named.st_ino == held.st_ino && ::unlinkat(folderFd, name.c_str(), 0) != 0
            && errno != ENOENT)
            Report("the leftover " + name + " could not be removed from its folder: " + std::strerror(errno));
        ::close(fd);
    }
    rule.DropGone();
}

std::vector<std::string> ListFolderAt(int folderFd, int* error)
{
    std::vector<std::string> names;
    const int listed = ::dup(folderFd);
    DIR* folder = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!folder) {
        const int failed = errno;
        if (listed >= 0)
            ::close(listed);
        if (error)
            *error = failed;
        return names;
    }
    int failed = 0;
    // The listing's descriptor shares its position with the caller's: from the start.
    ::rewinddir(folder);
    try {
        while (true) {
            errno = 0;
            const dirent* entry = ::readdir(folder);
            if (!entry) {
                failed = errno;
                break;
            }
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        }
    } catch (const std::bad_alloc&) {
        names.clear();
        failed = ENOMEM;
    }
    ::closedir(folder);
    if (error)
        *error = failed;
    return names;
}

int CreateHiddenCopyAt(int folderFd, std::string& name, unsigned int mode, const std::string& head, EVolumeKind kind)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = kHiddenCopyPrefix;
        while (name.size() < kCopyNameLength)
            name += letters[pick(random)];
        const int fd = ::openat(folderFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno != EEXIST)
                return -1;
            continue;
        }
        ::flock(fd, LOCK_EX);
        // A removal of leftovers may have taken the new file for an empty one cut off, between its
        // making and its lock: then another is made.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) != 0 || ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0
            || held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        if (IsKernelFat(kind))
            Implement::CHiddenCopyRecords::Record(folderFd, held, name);
        // The head first, so that a copy cut off at any later moment is known as ours.
        std::size_t done = 0;
        while (done < head.size()) {
            const ssize_t written = ::pwrite(fd, head.data() + done, head.size() - done, static_cast<off_t>(done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                const int error = written < 0 ? errno : EIO;
                ::unlinkat(folderFd, name.c_str(), 0);
                ::close(fd);
                errno = error;
                return -1;
            }
            done += static_cast<std::size_t>(written);
        }
        return fd;
    }
    return -1;
}

namespace {

// An item of a folder, looked at without following a link.
struct SFolderItem {
    std::string mName;
    struct stat mStatus {};
};

// The device block the file open at fd begins at, where the volume tells it; 0 where it does not
// (FIBMAP needs the right to read the raw device), or where the file has no bytes. Only the first
// block is asked: the kernel's FAT driver finds it in the file's entry.
int FirstBlockOf(int fd)
{
    int block = 0;
    return ::ioctl(fd, FIBMAP, &block) == 0 && block > 0 ? block : 0;
}

// The first size bytes of the file open at fd (fewer where it is shorter); false, with errno,
// where reading fails.
bool ReadFront(int fd, std::size_t size, std::string& bytes)
{
    bytes.assign(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return true;
}

// No item of the hidden naming is ever larger: one that is is no writer's of ours.
constexpr off_t kMostHiddenBytes = 256LL * 1024 * 1024;

} // namespace

bool IsShortAliasOf(const std::string& name, const std::string& prefix, bool orHashed)
{
    const auto upper = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    // The letters the driver keeps of the long name: those after its leading dots and spaces.
    const std::size_t start = prefix.find_first_not_of(". ");
    const std::string kept = upper(start == std::string::npos ? std::string() : prefix.substr(start));
    const std::string shown = upper(name);
    if (kept.size() < 8 || shown.size() != 8 || shown.find('.') != std::string::npos)
        return false;
    const char tail = shown[7];
    const bool numbered = shown.compare(0, 6, kept, 0, 6) == 0 && shown[6] == '~' && tail >= '1' && tail <= '9';
    const bool untailed = shown.compare(0, 8, kept, 0, 8) == 0;
    const bool hashed = orHashed && shown.compare(0, 2, kept, 0, 2) == 0
        && std::all_of(shown.begin() + 2, shown.begin() + 6, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })
        && shown[6] == '~' && tail >= '1' && tail <= '8';
    return numbered || untailed || hashed;
}

int HiddenAliasesAt(int folderFd, const std::vector<std::string>& prefixes, EVolumeKind kind, std::vector<std::string>& aliases)
{
    aliases.clear();
    if (kind == EVolumeKind::eOther || prefixes.empty())
        return 0;
    // A descriptor of its own: the listing moves its position.
    const int listed = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return errno;
    // Each call gives one item: its short name, and its long name where it has one (else an empty
    // second record); 0 at the end.
    struct __fat_dirent names[2] {};
    int error = 0;
    for (bool first = true;; first = false) {
        const int got = ::ioctl(listed, VFAT_IOCTL_READDIR_BOTH, names);
        if (got < 0) {
            // A volume that has no such listing at all (its kind not told) has no such names either.
            error = first && errno == ENOTTY ? 0 : errno;
            break;
        }
        if (got == 0)
            break;
        names[0].d_name[sizeof names[0].d_name - 1] = '\0';
        const std::string shortName = names[0].d_name;
        if (names[1].d_reclen == 0 && std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
                return IsShortAliasOf(shortName, prefix);
            }))
            aliases.push_back(shortName);
    }
    ::close(listed);
    if (error != 0)
        aliases.clear();
    return error;
}

SLeftovers LeftoversAt(int folderFd, const std::string& hiddenPrefix, const std::vector<std::string>& aliasesOf,
                       EVolumeKind kind, const FMayShare& mayShare)
{
    SLeftovers found;
    if (kind == EVolumeKind::eOther || hiddenPrefix.empty())
        return found;
    std::vector<std::string> aliases;
    found.mError = HiddenAliasesAt(folderFd, aliasesOf, kind, aliases);
    if (found.mError != 0)
        return found;
    const std::vector<std::string> names = ListFolderAt(folderFd, &found.mError);
    if (found.mError != 0)
        return found;
    std::vector<SFolderItem> hidden;
    std::vector<SFolderItem> others;
    for (const std::string& name : names) {
        SFolderItem item{name, {}};
        if (::fstatat(folderFd, name.c_str(), &item.mStatus, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(item.mStatus.st_mode))
            continue;
        if (name.compare(0, hiddenPrefix.size(), hiddenPrefix) != 0 && !Holds(aliases, name))
            others.push_back(std::move(item));
        else if (item.mStatus.st_size > 0 && item.mStatus.st_size <= kMostHiddenBytes)
            hidden.push_back(std::move(item));
    }
    if (hidden.empty())
        return found;
    CLeftoverRule rule(folderFd, kind);
    const auto openItem = [&](const std::string& name) {
        return ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    };
    for (const SFolderItem& item : hidden) {
        const int fd = openItem(item.mName);
        struct stat held {};
        if (fd < 0 || ::fstat(fd, &held) != 0) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        if (rule.IsSound(item.mName, held, Holds(aliases, item.mName))) {
            ::close(fd);
            continue;
        }
        // Read whole: a chain a pull cut short, which runs into clusters the table calls free, is
        // an error to the kernel's FAT driver here, before a write could give those clusters to a
        // file of its own (and a card check then empty one of the two). Such an item counts.
        const std::size_t size = static_cast<std::size_t>(held.st_size);
        std::string bytes;
        const bool read = ReadFront(fd, size, bytes) && bytes.size() == size;
        const int first = read ? FirstBlockOf(fd) : 0;
        ::close(fd);
        const bool shares = !read || std::any_of(others.begin(), others.end(), [&](const SFolderItem& other) {
            const int otherFd = openItem(other.mName);
            if (otherFd < 0)
                return false;
            const int otherFirst = first != 0 ? FirstBlockOf(otherFd) : 0;
            // Else what one chain under two entries shows, by the bytes alone, never the times (see
            // SLeftovers). Only a file the item can have been renamed onto or from counts (mayShare).
            std::string front;
            const bool alike = otherFirst != 0
                ? otherFirst == first
                : (!mayShare || mayShare(item.mName, other.mName)) && held.st_size <= other.mStatus.st_size
                      && ReadFront(otherFd, size, front) && front == bytes;
            ::close(otherFd);
            return alike;
        });
        if (shares)
            found.mSharing.push_back(item.mName);
    }
    return found;
}

bool CopyDirectory(const std::string& sourceName, const std::string& copyName, bool allowAccessAll)
{
    if (!IsDirectoryValid(sourceName) || copyName.empty())
        return false;
    const std::string folder = ParentFolder(copyName);
    if (!IsDirectoryValid(folder))
        return false;
    std::error_code error;
    // A copy placed inside its own source would copy itself without end.
    const fs::path source = fs::canonical(sourceName, error);
    const fs::path target = fs::canonical(folder, error);
    if (error)
        return false;
    const auto [sourceEnd, targetAt] = std::mismatch(source.begin(), source.end(), target.begin(), target.end());
    if (sourceEnd == source.end())
        return false;

    std::string temporary = JoinPath(folder, ".qx-copy-XXXXXX");
    if (!::mkdtemp(temporary.data()))
        return false;
    fs::copy(sourceName, temporary, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        fs::remove_all(temporary, error);
        return false;
    }
    std::string aside;
    if (::access(copyName.c_str(), F_OK) == 0 || errno != ENOENT) {
        aside = JoinPath(folder, ".qx-old-XXXXXX");
        if (!::mkdtemp(aside.data()) || ::rename(copyName.c_str(), (aside + "/item").c_str()) != 0) {
            fs::remove_all(temporary, error);
            if (!aside.empty())
                ::rmdir(aside.c_str());
            return false;
        }
    }
    if (::rename(temporary.c_str(), copyName.c_str()) != 0) {
        if (!aside.empty())
            ::rename((aside + "/item").c_str(), copyName.c_str());
        fs::remove_all(temporary, error);
        if (!aside.empty())
            fs::remove_all(aside, error);
        return false;
    }
    if (!aside.empty())
        fs::remove_all(aside, error);
    if (allowAccessAll)
        GrantOwnerWrite(copyName, false);
    return true;
}

void OpenByShell(const std::string& name)
{
    struct stat info {};
    if (!StatOf(name, info))
        return;
    std::error_code error;
    const fs::path absolute = fs::absolute(name, error);
    if (!error)
        Platform::Files::OpenWithDefaultApplication(absolute.string());
}

std::string GetSpecialFolderName(short, unsigned long folderType)
{
    std::string folder;
    switch (folderType) {
    case kApplicationSupportFolderType: folder = Platform::Files::UserDataFolder(); break;
    case kPreferencesFolderType: folder = Platform::Files::UserConfigFolder(); break;
    case kTemporaryFolderType: folder = Platform::Files::TemporaryFolder(); break;
    default: return std::string();
    }
    if (folder.empty() || !MakeDirectory(folder, false))
        return std::string();
    return folder == "/" ? folder : UnterminateDirectoryName(folder, '/');
}

std::string GetTemporaryDirectoryName()
{
    const std::string folder = GetSpecialFolderName(kUserDomain, kTemporaryFolderType);
    return folder.empty() ? GetModuleDirectoryNameX() : folder;
}

const std::string& GetModuleFileNameA()
{
    std::string& path = ModuleFileName();
    char buffer[PATH_MAX + 1];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length > 0)
        path.assign(buffer, static_cast<std::size_t>(length));
    return path;
}

const std::string& GetModuleDirectoryNameX()
{
    static std::string sFolder;
    const std::string& file = GetModuleFileNameA();
    const auto slash = file.rfind('/');
    if (slash != std::string::npos)
        sFolder = slash == 0 ? std::string("/") : file.substr(0, slash);
    return sFolder;
}

int ToFSRef(const std::string& name, FSRef& fsRef)
{
    if (name.empty())
        return kStatusFileNotFound;
    char resolved[PATH_MAX];
    if (!::realpath(name.c_str(), resolved))
        return errno == ENOENT || errno == ENOTDIR ? kStatusFileNotFound : kStatusIoError;
    fsRef.mPath = resolved;
    return kStatusNoError;
}

int ToFSSpec(const std::string& name, FSSpec& fsSpec)
{
    FSRef ref;
    const int status = ToFSRef(name, ref);
    if (status == kStatusNoError)
        fsSpec.mPath = ref.mPath;
    return status;
}

int ToPathName(const FSRef& fsRef, std::string& name)
{
    name.clear();
    struct stat info {};
    if (fsRef.mPath.empty() || ::lstat(fsRef.mPath.c_str(), &info) != 0)
        return kStatusNoPath;
    name = fsRef.mPath;
    return kStatusNoError;
}

int ToPathName(const FSSpec& fsSpec, std::string& name)
{
    return ToPathName(FSRef{fsSpec.mPath}, name);
}

int FSRefGetPath(const FSRef& fsRef, std::string& name)
{
    return ToPathName(fsRef, name);
}

int FSSpecGetPath(const FSSpec& fsSpec, std::string& name)
{
    return ToPathName(fsSpec, name);
}

} // namespace GT
