#include "Library/GT/Linux/HiddenCopyRecords.h"

#include "Library/GT/Com/FileSystemAbstract.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace GT {
namespace Implement {
namespace {

constexpr char kRecordFolder[] = "qx-hidden-copies";
constexpr std::size_t kMostRecords = 64;

// The running kernel's boot id, as 32 hex digits; empty where it cannot be read. Read once: it is
// the same for as long as the process lives.
const std::string& BootId()
{
    static const std::string sId = [] {
        std::string id;
        const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return id;
        char text[64];
        ssize_t got = 0;
        do
            got = ::read(fd, text, sizeof text);
        while (got < 0 && errno == EINTR);
        ::close(fd);
        for (ssize_t at = 0; at < got; ++at) {
            if (std::isxdigit(static_cast<unsigned char>(text[at])))
                id += text[at];
        }
        return id.size() == 32 ? id : std::string();
    }();
    return sId;
}

// The records' folder in parent, made when missing: a real folder (no link) of the user's alone, in
// a parent where no one else can rename or replace it. -1 where there is none such.
int OpenRecordFolderIn(const char* parent, const std::string& name, uid_t user)
{
    const int held = ::open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held < 0)
        return -1;
    struct stat info {};
    const bool parentSafe = ::fstat(held, &info) == 0 && (info.st_uid == user || info.st_uid == 0)
        && ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0);
    int records = -1;
    if (parentSafe) {
        constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        records = ::openat(held, name.c_str(), kFlags);
        if (records < 0 && errno == ENOENT && ::mkdirat(held, name.c_str(), 0700) == 0)
            records = ::openat(held, name.c_str(), kFlags);
        if (records >= 0
            && (::fstat(records, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user || (info.st_mode & 077) != 0)) {
            ::close(records);
            records = -1;
        }
    }
    ::close(held);
    return records;
}

// The user's records' folder: in the user's runtime folder, or where that is not the user's own
// (a program run through sudo keeps the caller's), in /tmp under the user's number.
int OpenRecordFolder()
{
    const uid_t user = ::geteuid();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    int records = runtime != nullptr && runtime[0] == '/' ? OpenRecordFolderIn(runtime, kRecordFolder, user) : -1;
    if (records < 0)
        records = OpenRecordFolderIn("/tmp", std::string(kRecordFolder) + "-" + std::to_string(user), user);
    return records;
}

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
    return record.mName.size() > 1 && record.mName[0] == '.' && record.mName.find('/') == std::string::npos
        && RecordName(boot, record) == text;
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

} // namespace

CHiddenCopyRecords::~CHiddenCopyRecords()
{
    if (mRecords >= 0)
        ::close(mRecords);
}

void CHiddenCopyRecords::Record(int folderFd, const struct stat& file, const std::string& name)
{
    CHiddenCopyRecords records;
    if (!records.Read(folderFd))
        return;
    records.DropGone(folderFd);
    records.Add(file, name);
}

bool CHiddenCopyRecords::Read(int folderFd)
{
    if (BootId().empty() || ::fstat(folderFd, &mFolder) != 0 || (mRecords = OpenRecordFolder()) < 0)
        return false;
    for (const std::string& text : ListFolderAt(mRecords)) {
        SCopyRecord record;
        if (!ParseRecord(text, BootId(), record))
            ::unlinkat(mRecords, text.c_str(), 0);
        else if (record.mDevice == mFolder.st_dev && record.mFolder == mFolder.st_ino)
            mMine.push_back(record);
        else
            mOthers.push_back(text);
    }
    return true;
}

bool CHiddenCopyRecords::Made(const std::string& name, const struct stat& held)
{
    const bool recorded = std::any_of(mMine.begin(), mMine.end(), [&](const SCopyRecord& record) {
        return record.mName == name && record.mDevice == held.st_dev && record.mFile == held.st_ino;
    });
    if (recorded && !mNumberingAsked) {
        mNumberingAsked = true;
        mNumberedAfresh = NumbersInodesAfresh(mFolder.st_dev);
    }
    return recorded && mNumberedAfresh;
}

void CHiddenCopyRecords::DropGone(int folderFd)
{
    if (mRecords < 0)
        return;
    mMine.erase(std::remove_if(mMine.begin(), mMine.end(),
                               [&](const SCopyRecord& record) {
                                   struct stat named {};
                                   const bool there = ::fstatat(folderFd, record.mName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
                                   const bool gone = there ? named.st_dev != record.mDevice || named.st_ino != record.mFile
                                                           : errno == ENOENT;
                                   return gone && ::unlinkat(mRecords, RecordName(BootId(), record).c_str(), 0) == 0;
                               }),
                mMine.end());
}

// Records only ever let leftovers go, so dropping one is always safe: past kMostRecords, other
// folders' records are dropped, and where that many are still the folder's own the copy is not
// recorded.
void CHiddenCopyRecords::Add(const struct stat& file, const std::string& name)
{
    if (mMine.size() + mOthers.size() >= kMostRecords) {
        for (const std::string& text : mOthers)
            ::unlinkat(mRecords, text.c_str(), 0);
        mOthers.clear();
    }
    if (mMine.size() >= kMostRecords)
        return;
    SCopyRecord record;
    record.mDevice = file.st_dev;
    record.mFolder = mFolder.st_ino;
    record.mFile = file.st_ino;
    record.mName = name;
    const int made = ::openat(mRecords, RecordName(BootId(), record).c_str(),
                              O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made >= 0) {
        ::close(made);
        mMine.push_back(record);
    }
}

} // namespace Implement
} // namespace GT
