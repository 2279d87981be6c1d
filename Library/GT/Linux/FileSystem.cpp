#include "Library/GT/Linux/FileSystem.h"

#include "Library/GT/Com/PathSplitter.h"
#include "Platform/Files/Folders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// Hidden copies in the making are named so; a copy cut off by a kill or a pulled card
// leaves one behind, which a later copy into the folder removes. The name alone does not make
// a file ours: a leftover must also begin with the head its kind of copy is made with.
constexpr char kCopyPrefix[] = ".qx-copy-";
// Thirteen characters in all: on a FAT card a name of up to 13 takes one long-name entry beside its
// short one, so a copy takes two of the folder's entries where a longer name takes three, and a
// write needs a new cluster for the folder less often (the moment at which a pulled card can leave
// the folder's chain running into a free cluster). Four random letters are plenty: a name is made
// only where none is, and one taken means another try.
constexpr std::size_t kCopyNameLength = sizeof kCopyPrefix - 1 + 4;
// Earlier versions gave their copies six random letters; what they left behind is ours too.
constexpr std::size_t kEarlierCopyNameLength = sizeof kCopyPrefix - 1 + 6;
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
        RemoveLeftoverCopiesAt(held, head);
        copy.mFd = CreateHiddenCopyAt(held, name, 0600, head);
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
        && std::strncmp(name, kCopyPrefix, sizeof kCopyPrefix - 1) == 0;
}

// What a folder's volume lets a sweep of leftovers do with a leftover's bytes.
//   eOther: read and remove any leftover.
//   eKernelFat: the kernel's FAT driver writes a new file's directory entry before its allocation
//     table, so a card pulled between the two keeps a file whose cluster chain runs into free
//     clusters. Reading such a file past its first cluster (read-ahead does) or removing it (the
//     chain is walked to free it) is a file-system error to that driver, which then sets the whole
//     volume read-only by default: every later write fails. Nothing short of the raw device tells
//     such a leftover from the sound one a kill leaves, except that a copy made under the mount
//     that is still there cannot have been cut by a pull (SMadeCopies): only those, and empty
//     leftovers, which have no chain, are taken; a card check mends the others.
//   eUnknown: the volume's kind cannot be had; taken for such a card, with no copy known as made.
enum class EVolume { eOther, eKernelFat, eUnknown };

EVolume VolumeOf(int folderFd)
{
    constexpr long kKernelFat = 0x4d44; // MSDOS_SUPER_MAGIC: vfat and msdos alike
    struct statfs volume {};
    if (::fstatfs(folderFd, &volume) != 0)
        return EVolume::eUnknown;
    return volume.f_type == kKernelFat ? EVolume::eKernelFat : EVolume::eOther;
}

// Copies made on the kernel's FAT driver are recorded, so that a later sweep knows which of the
// leftovers there a kill left rather than a pull. That driver numbers a file's inode from a counter
// of the running kernel's own (iunique), never from the card, and a file it reads afresh gets a new
// number: the same file under a new mount (after a pull, a remount, a reboot) has another one. So
// a file found under a copy's name with the very device and inode number its maker recorded in
// this boot is the file that copy was made as, under the mount it was made on, and the kernel's
// view of its chain is the one the kernel built: reading and removing it cannot meet a broken
// chain. Anything else stays for a card check.
//
// A record is an empty file named for the boot, the device, the folder's and the file's inode
// numbers and the copy's name, in a folder that only the user can write ($XDG_RUNTIME_DIR, else
// /tmp/qx-hidden-copies-UID): a record that anyone else could make would have a leftover with a
// broken chain taken for a sound one. Records of other boots, and those whose copy is no longer
// there as it was made, are dropped by the next sweep of their folder.
constexpr char kRecordFolder[] = "qx-hidden-copies";
// Records only ever let leftovers go, so dropping one is always safe: past this many, other
// folders' records are dropped, and a copy made where that many are still the folder's own is not
// recorded (a leftover of it then stays for a card check).
constexpr std::size_t kMostRecords = 64;

// The running kernel's boot id, as 32 hex digits; empty where it cannot be read.
std::string BootId()
{
    const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    char text[64];
    ssize_t got = 0;
    do
        got = ::read(fd, text, sizeof text);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    std::string id;
    for (ssize_t at = 0; at < got; ++at) {
        if (std::isxdigit(static_cast<unsigned char>(text[at])))
            id += text[at];
    }
    return id.size() == 32 ? id : std::string();
}

// The records' folder, made when missing: a real folder (no link) of the user's alone, in a parent
// where no one else can rename or replace it. -1 where there is none such.
int OpenRecordFolder()
{
    std::string parent = "/tmp";
    std::string name = std::string(kRecordFolder) + "-" + std::to_string(::geteuid());
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        parent = runtime;
        name = kRecordFolder;
    }
    const int held = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held < 0)
        return -1;
    struct stat info {};
    const bool parentSafe = ::fstat(held, &info) == 0 && (info.st_uid == ::geteuid() || info.st_uid == 0)
        && ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0);
    int records = -1;
    if (parentSafe) {
        (void)::mkdirat(held, name.c_str(), 0700);
        records = ::openat(held, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (records >= 0
            && (::fstat(records, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
                || (info.st_mode & 077) != 0)) {
            ::close(records);
            records = -1;
        }
    }
    ::close(held);
    return records;
}

struct SCopyRecord {
    dev_t mDevice = 0;
    ino_t mFolder = 0;
    ino_t mFile = 0;
    std::string mName;
};

std::string RecordName(const std::string& boot, const SCopyRecord& record)
{
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "-%llx-%llx-%llx", static_cast<unsigned long long>(record.mDevice),
                  static_cast<unsigned long long>(record.mFolder), static_cast<unsigned long long>(record.mFile));
    return boot + numbers + record.mName;
}

// The record a record's name stands for, where it is one of this boot's.
bool ParseRecord(const std::string& text, const std::string& boot, SCopyRecord& record)
{
    if (text.size() <= boot.size() || text.compare(0, boot.size(), boot) != 0 || text[boot.size()] != '-')
        return false;
    const char* at = text.c_str() + boot.size();
    unsigned long long numbers[3] = {};
    for (unsigned long long& number : numbers) {
        if (*at != '-' || !std::isxdigit(static_cast<unsigned char>(at[1])))
            return false;
        char* end = nullptr;
        errno = 0;
        number = std::strtoull(at + 1, &end, 16);
        if (errno != 0)
            return false;
        at = end;
    }
    record.mDevice = static_cast<dev_t>(numbers[0]);
    record.mFolder = static_cast<ino_t>(numbers[1]);
    record.mFile = static_cast<ino_t>(numbers[2]);
    record.mName = at;
    return IsCopyName(record.mName.c_str()) && RecordName(boot, record) == text;
}

// Whether the kernel numbers the inodes of the FAT volume on the device from its counter, as by
// default. Not where it was mounted with "nfs": with nfs=nostale_ro the number a file shows is its
// entry's place on the card, which a new mount gives again; nothing is trusted on such a volume,
// nor where the mount table does not tell.
bool NumbersInodesAfresh(dev_t device)
{
    std::ifstream table("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    bool found = false;
    std::string line;
    while (std::getline(table, line)) {
        // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [TAGS...] - TYPE SOURCE SUPER-OPTIONS
        std::istringstream fields(line);
        std::string id;
        std::string parent;
        std::string numbers;
        fields >> id >> parent >> numbers;
        if (numbers != wanted)
            continue;
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            return false;
        std::istringstream rest(line.substr(dash + 3));
        std::string type;
        std::string source;
        std::string options;
        rest >> type >> source >> options;
        std::istringstream list(options);
        std::string option;
        while (std::getline(list, option, ',')) {
            if (option == "nfs" || option.rfind("nfs=", 0) == 0)
                return false;
        }
        found = true;
    }
    return found;
}

// This boot's records of copies made in one folder on the kernel's FAT driver.
class CMadeCopies {
public:
    CMadeCopies() = default;
    CMadeCopies(const CMadeCopies&) = delete;
    CMadeCopies& operator=(const CMadeCopies&) = delete;
    ~CMadeCopies()
    {
        if (mRecords >= 0)
            ::close(mRecords);
    }

    // Reads the folder's records; records of other boots go.
    void Read(int folderFd)
    {
        struct stat folder {};
        mBoot = BootId();
        if (mBoot.empty() || ::fstat(folderFd, &folder) != 0 || (mRecords = OpenRecordFolder()) < 0)
            return;
        for (const std::string& text : ListFolderAt(mRecords)) {
            SCopyRecord record;
            if (!ParseRecord(text, mBoot, record)) {
                ::unlinkat(mRecords, text.c_str(), 0);
            } else if (record.mDevice == folder.st_dev && record.mFolder == folder.st_ino) {
                mMine.push_back(record);
            }
        }
        mTrusted = !mMine.empty() && NumbersInodesAfresh(folder.st_dev);
    }

    // Whether the file open as held, found in the folder under name, is the copy a record names.
    bool Made(const std::string& name, const struct stat& held) const
    {
        return mTrusted && std::any_of(mMine.begin(), mMine.end(), [&](const SCopyRecord& record) {
                   return record.mName == name && record.mDevice == held.st_dev && record.mFile == held.st_ino;
               });
    }

    // Drops the records whose copy is no longer in the folder as the file it was made as: renamed
    // into place, removed, or read afresh under another number (which never comes back).
    void DropGone(int folderFd) const
    {
        for (const SCopyRecord& record : mMine) {
            struct stat named {};
            const bool there = ::fstatat(folderFd, record.mName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
            if ((there && (named.st_dev != record.mDevice || named.st_ino != record.mFile)) || (!there && errno == ENOENT))
                ::unlinkat(mRecords, RecordName(mBoot, record).c_str(), 0);
        }
    }

private:
    std::string mBoot;
    int mRecords = -1;
    std::vector<SCopyRecord> mMine;
    bool mTrusted = false;
};

// Records a copy just made in a folder on the kernel's FAT driver; a copy that cannot be recorded
// is not, and a leftover of it stays for a card check.
void RecordCopy(int folderFd, const struct stat& file, const std::string& name)
{
    SCopyRecord record;
    struct stat folder {};
    const std::string boot = BootId();
    if (boot.empty() || ::fstat(folderFd, &folder) != 0)
        return;
    record.mDevice = file.st_dev;
    record.mFolder = folder.st_ino;
    record.mFile = file.st_ino;
    record.mName = name;
    const int records = OpenRecordFolder();
    if (records < 0)
        return;
    std::vector<std::string> texts = ListFolderAt(records);
    if (texts.size() >= kMostRecords) {
        // Other boots' and other folders' first; a folder's own are dropped by its sweeps.
        std::size_t left = texts.size();
        for (const std::string& text : texts) {
            SCopyRecord other;
            if (!ParseRecord(text, boot, other) || other.mDevice != record.mDevice || other.mFolder != record.mFolder)
                left -= ::unlinkat(records, text.c_str(), 0) == 0 ? 1 : 0;
        }
        if (left >= kMostRecords) {
            ::close(records);
            return;
        }
    }
    const int made = ::openat(records, RecordName(boot, record).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made >= 0)
        ::close(made);
    ::close(records);
}

std::string& ModuleFileName()
{
    static std::string sPath;
    return sPath;
}

} // namespace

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
    RemoveLeftoverCopiesAt(folder, head);
    ::close(folder);
}

// Removes the hidden copies of ours that nothing is making any more: regular files of our
// naming that begin with the head their kind of copy is made with and that no living copy
// holds locked. Nothing else in the folder is touched, a file of our naming that begins
// otherwise (the user's own) among them.
void RemoveLeftoverCopiesAt(int folderFd, const std::string& head)
{
    const std::string wanted = head.substr(0, kCopyHeadSize);
    if (wanted.empty())
        return;
    const EVolume volume = VolumeOf(folderFd);
    std::vector<std::string> names = ListFolderAt(folderFd);
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& name) { return !IsCopyName(name.c_str()); }),
                names.end());
    CMadeCopies made;
    if (volume == EVolume::eKernelFat)
        made.Read(folderFd);
    for (const std::string& name : names) {
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        // One we made: it begins with the head, or is empty, as a copy cut off before its head
        // was written is. An empty file is never read, nor one whose chain may be broken.
        const auto ours = [&] {
            if (held.st_size == 0)
                return true;
            if (volume != EVolume::eOther && !made.Made(name, held))
                return false;
            const std::string begins = HeadOf(fd);
            return !begins.empty() && begins.compare(0, wanted.size(), wanted) == 0;
        };
        // Still the same regular file under that name once we hold its lock, and one we made.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstat(fd, &held) == 0 && ours() && ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlinkat(folderFd, name.c_str(), 0);
        ::close(fd);
    }
    if (volume == EVolume::eKernelFat)
        made.DropGone(folderFd);
}

std::vector<std::string> ListFolderAt(int folderFd)
{
    std::vector<std::string> names;
    const int listed = ::dup(folderFd);
    DIR* folder = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!folder) {
        if (listed >= 0)
            ::close(listed);
        return names;
    }
    // The listing's descriptor shares its position with the caller's: from the start.
    ::rewinddir(folder);
    try {
        while (const dirent* entry = ::readdir(folder)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        }
    } catch (const std::bad_alloc&) {
        names.clear();
    }
    ::closedir(folder);
    return names;
}

int CreateHiddenCopyAt(int folderFd, std::string& name, unsigned int mode, const std::string& head)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = kCopyPrefix;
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
        if (VolumeOf(folderFd) == EVolume::eKernelFat)
            RecordCopy(folderFd, held, name);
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
