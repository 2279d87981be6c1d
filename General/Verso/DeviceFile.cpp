#include "General/Verso/DeviceFile.h"

#include "General/Com/Arrange.h"
#include "General/Com/DrumKit.h"
#include "General/Com/Pattern.h"
#include "General/Verso/DeviceVolume.h"
#include "General/Verso/FileImage.h"
#include "General/Verso/QxFile.h"
#include "General/Verso/ToneFile.h"
#include "General/Verso/ToneSlotsOnCard.h"
#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/GT/Com/Report.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <map>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct SWriteFault {
    int mPass = 0; // 0: no fault armed
    std::int64_t mBytes = 0;
    UDeviceFile::EFault mFault = UDeviceFile::EFault::eFail;
    bool mStopAtLockWait = false;
    bool mStopBeforeWrite = false;
    bool mCloseFails = false;
    std::map<UDeviceFile::ESeam, std::function<void()>> mSeams;
};

SWriteFault& Fault()
{
    static SWriteFault fault;
    return fault;
}

// Whether the last write of this thread that failed may have landed nonetheless.
thread_local bool sMayHaveLanded = false;
// Where this thread's card checks leave the items they refuse over: the write's own, begun last.
thread_local UDeviceFile::StCardCheckItems* sCardCheckItems = nullptr;


// Another copy of the editor holds a song file's lock for one write of it: a pattern file of
// 42 KB written, flushed and read back. This is many times that even on a slow card.
constexpr std::chrono::seconds kLockPatience{10};
constexpr std::chrono::milliseconds kLockRetry{20};
// On a volume without locks, how often an image is built again on another writer's bytes
// before the write gives up: each time another write landed within one build.
constexpr int kUnlockedBuilds = 5;

// Closes the descriptor on every path out of a function.
class StFileDescriptor {
public:
    explicit StFileDescriptor(int fd = -1) : mFd(fd) {}
    StFileDescriptor(const StFileDescriptor&) = delete;
    StFileDescriptor& operator=(const StFileDescriptor&) = delete;
    ~StFileDescriptor() { Close(); }
    int Get() const { return mFd; }
    void Reset(int fd)
    {
        Close();
        mFd = fd;
    }
    bool Close()
    {
        if (mFd < 0) {
            return true;
        }
        const int result = ::close(mFd);
        mFd = -1;
        return result == 0;
    }

private:
    int mFd;
};

// What asking for a file's lock came to.
enum class ELock {
    eHeld,    // this writer holds it
    eNoLocks, // the volume keeps no locks: written unlocked
    eRefused  // another writer held it past the wait, or the lock failed otherwise
};

// Takes the exclusive advisory lock on the open file for one write, waiting a bounded while
// for another writer to finish (errno EWOULDBLOCK when the wait ran out). A volume that keeps
// no locks at all (ENOLCK: a network volume without its lock service; EOPNOTSUPP, the same as
// ENOTSUP here) is written as before there were locks: refusing every write there would make
// the editor useless on such a card for the sake of two copies writing one song at the same
// moment. otherNoLocks: further answers that mean the same for this descriptor.
ELock LockForOneWrite(int fd, std::initializer_list<int> otherNoLocks = {},
                      std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kLockPatience)
{
    while (true) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return ELock::eHeld;
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS
            || std::find(otherNoLocks.begin(), otherNoLocks.end(), error) != otherNoLocks.end()) {
            return ELock::eNoLocks;
        }
        if (error != EWOULDBLOCK) {
            return ELock::eRefused;
        }
        if (Fault().mStopAtLockWait) {
            Fault().mStopAtLockWait = false;
            ::raise(SIGSTOP);
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            errno = EWOULDBLOCK;
            return ELock::eRefused;
        }
        std::this_thread::sleep_for(kLockRetry);
    }
}

// The lock of a folder held open, held for a moment through a descriptor of its own: unlike any
// file in the folder, the folder itself is always there. Every writer that gives a file a name
// in the folder takes it, and so does every writer that looks at whether a name still leads to
// the file it holds. A volume that keeps no locks (or none on a folder open for reading) is
// written without it.
class StFolderLock {
public:
    explicit StFolderLock(int folder,
                          std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kLockPatience)
        : mLock(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        errno = 0;
        mRefused = mLock.Get() < 0 || LockForOneWrite(mLock.Get(), {EBADF}, deadline) == ELock::eRefused;
        mError = mRefused ? (errno != 0 ? errno : EIO) : 0;
    }
    // 0, or the error that kept the lock from this writer (EWOULDBLOCK: another held it too long).
    int Error() const { return mError; }

private:
    StFileDescriptor mLock;
    bool mRefused = false;
    int mError = 0;
};

// The bytes from offset `from` on (those before it are on the device already), each at its own
// offset of the file.
bool WriteAll(int fd, const std::vector<unsigned char>& bytes, std::size_t from)
{
    std::int64_t limit = static_cast<std::int64_t>(bytes.size());
    bool faultAtLimit = false;
    SWriteFault& fault = Fault();
    const UDeviceFile::EFault kind = fault.mFault;
    if (fault.mPass > 0 && --fault.mPass == 0) {
        limit = std::min(limit, fault.mBytes);
        faultAtLimit = true;
    }
    std::int64_t done = std::min(static_cast<std::int64_t>(from), limit);
    while (true) {
        while (done < limit) {
            const ssize_t written = ::pwrite(fd, bytes.data() + done, static_cast<std::size_t>(limit - done), static_cast<off_t>(done));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            done += written;
        }
        if (!faultAtLimit) {
            return true;
        }
        faultAtLimit = false;
        switch (kind) {
        case UDeviceFile::EFault::eStop:
            // The rest of the image once the process is continued.
            ::raise(SIGSTOP);
            limit = static_cast<std::int64_t>(bytes.size());
            break;
        case UDeviceFile::EFault::eKill:
            ::fsync(fd); // the partial image really reaches the device, as with a pulled cable
            ::raise(SIGKILL);
            [[fallthrough]];
        case UDeviceFile::EFault::eFail:
            ::fsync(fd);
            errno = EIO;
            return false;
        }
    }
}

// Reads exactly size bytes from the start of the file.
bool ReadAt(int fd, std::vector<unsigned char>& bytes, std::size_t size)
{
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The whole file, at most maxSize bytes.
bool ReadWhole(int fd, std::int64_t maxSize, std::vector<unsigned char>& bytes)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_size > maxSize || !ReadAt(fd, bytes, static_cast<std::size_t>(status.st_size))) {
        return false;
    }
    // One byte more than measured: a file that grew since is not the one measured.
    unsigned char extra = 0;
    ssize_t got = 0;
    do {
        got = ::pread(fd, &extra, 1, status.st_size);
    } while (got < 0 && errno == EINTR);
    return got == 0;
}

// What reading a written file back came to.
enum class EReadBack { eEqual, eDiffers, eFailed };

// Whether the file open at fd holds exactly the bytes expected, as a reader that opens it anew
// finds it: read through a descriptor of its own, since a user-space FAT driver answers a read
// through the writing descriptor from what the file held when it was opened.
EReadBack ReadBack(int fd, const std::vector<unsigned char>& expected)
{
    const StFileDescriptor fresh(::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC));
    const int reader = fresh.Get() >= 0 ? fresh.Get() : fd;
    struct stat status {};
    std::vector<unsigned char> read;
    if (::fstat(reader, &status) != 0) {
        return EReadBack::eFailed;
    }
    if (status.st_size != static_cast<off_t>(expected.size())) {
        return EReadBack::eDiffers;
    }
    errno = 0;
    if (!ReadAt(reader, read, expected.size())) {
        // A file shorter than its size is not the one written; an error says nothing of its bytes.
        return errno != 0 ? EReadBack::eFailed : EReadBack::eDiffers;
    }
    return read == expected ? EReadBack::eEqual : EReadBack::eDiffers;
}

// What one pass of an image came to.
enum class EPass {
    eWritten,        // whole on the device and read back so
    eCutOff,          // a write, the size or the flush failed: what was written is ours
    eReadBackDiffers, // written and flushed, but the file does not read back as the image
    eReadBackFailed   // written and flushed, but reading it back failed: its bytes are not known
};

// Cuts the file to size where it is longer. A file of that size already is not truncated: a
// user-space FAT driver refuses a truncation that changes nothing (EPERM).
bool CutTo(int fd, std::size_t size)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return false;
    }
    return status.st_size <= static_cast<off_t>(size) || ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

// One complete pass: content, size, flush to the device (in the order the volume needs: see
// CDeviceVolume), and a read-back. The first `from` bytes of the image are on the device already
// and not written again: a user-space FAT driver garbles a write that both overwrites a file's
// first bytes and grows it.
EPass WriteImage(int fd, const std::vector<unsigned char>& image, std::size_t from, const std::function<bool()>& flush)
{
    if (!WriteAll(fd, image, from) || !CutTo(fd, image.size()) || !flush()) {
        return EPass::eCutOff;
    }
    switch (ReadBack(fd, image)) {
    case EReadBack::eEqual:
        return EPass::eWritten;
    case EReadBack::eDiffers:
        return EPass::eReadBackDiffers;
    case EReadBack::eFailed:
        break;
    }
    return EPass::eReadBackFailed;
}

// Writes the image over the open file's previous bytes, for a file rewritten in place. A pass cut
// off puts them back: every byte written over was this write's own. One that reads back otherwise
// is left as it is: someone who takes no lock wrote too, or the device keeps other bytes, and
// what is there now is not ours to overwrite. One whose read-back fails was written whole and
// flushed, so the file may well hold the new image: the write is not known to have landed or
// not (EIO), and nothing is written over what may be it. folder: the file's, held open.
bool WriteOver(int fd, const std::vector<unsigned char>& image, const std::vector<unsigned char>& previous,
               const CDeviceVolume& volume, int folder)
{
    const bool grows = image.size() > previous.size();
    switch (WriteImage(fd, image, 0, [&] { return volume.FlushInPlace(fd, folder, grows); })) {
    case EPass::eWritten:
        return true;
    case EPass::eCutOff:
        WriteImage(fd, previous, 0, [&] { return volume.FlushInPlace(fd, folder, false); });
        return false;
    case EPass::eReadBackDiffers:
        break;
    case EPass::eReadBackFailed:
        sMayHaveLanded = true;
        errno = EIO;
        break;
    }
    return false;
}

// Closes a file after a pass that read back whole; false when closing reported an error.
bool CloseWritten(StFileDescriptor& file)
{
    const bool closed = file.Close();
    const bool faulted = Fault().mCloseFails;
    Fault().mCloseFails = false;
    return closed && !faulted;
}

// The modification time of the open file, in nanoseconds since the epoch; 0 when it cannot be had.
std::int64_t ModifiedOf(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? UFileImage::ModifiedOf(status) : 0;
}

// The first bytes of an image: its file header, with which its hidden copy begins.
std::string HeadOf(const std::vector<unsigned char>& image)
{
    return std::string(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(image.size(), AQxFile::kHeaderSize)));
}

// The file name in the folder held open, for its lock: for writing where it may be written (a
// network volume grants an exclusive lock only then), else for reading; only a regular file.
int OpenForLock(int folder, const std::string& name)
{
    int fd = ::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    struct stat status {};
    if (fd >= 0 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool IsOpenForWriting(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// What a copy written beside the file came to.
enum class EBeside { eWritten, eInPlace, eFailed };

bool IsNoRoom(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// The FAT attribute byte of the file open at fd; false where the volume keeps none.
bool FatAttributesOf(int fd, std::uint32_t& attributes)
{
    return fd >= 0 && ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0;
}

// Gives the new copy open at copy the FAT attribute bits of the file open at existing (hidden,
// system) where the volume keeps them; false when the copy cannot have them: the kernel's FAT
// driver lets only the owner of the volume's files (the mount's uid=, else who mounted it) set
// either bit, so a user writing on a card root mounted for all users (umask=000, no uid=)
// cannot, while the card's user on a desktop's mount can. The bits that a write in place
// changes as well are the copy's own: read-only, which follows the mode, and archive, which
// every write sets.
bool CarryFatAttributes(int copy, int existing)
{
    std::uint32_t kept = 0;
    if (!FatAttributesOf(existing, kept)) {
        return true;
    }
    constexpr std::uint32_t kWriteChanges = ATTR_RO | ATTR_ARCH | ATTR_DIR | ATTR_VOLUME;
    std::uint32_t made = 0;
    if (!FatAttributesOf(copy, made)) {
        return false;
    }
    std::uint32_t wanted = (kept & ~kWriteChanges) | (made & kWriteChanges);
    if (wanted != made && ::ioctl(copy, FAT_IOCTL_SET_ATTRIBUTES, &wanted) != 0) {
        return false;
    }
    return FatAttributesOf(copy, made) && (made & ~kWriteChanges) == (kept & ~kWriteChanges);
}

// Gives the new copy open at copy the owner, group and mode of the file existing (open at
// existingFd), the owner's write added to the owner's own file, and its FAT attribute bits;
// false when the volume keeps other ones for the copy than the file has (another user's file,
// where only its owner may give a file to them). A volume that keeps no owners or modes of its
// own (FAT) shows the copy as it shows the file, and refuses to change what it shows: only what
// it shows counts.
bool CarryIdentity(int copy, const struct stat& existing, int existingFd)
{
    const mode_t wanted = (existing.st_mode & 07777) | (existing.st_uid == ::geteuid() ? S_IWUSR : 0);
    struct stat made {};
    if (::fstat(copy, &made) != 0) {
        return false;
    }
    if (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) {
        (void)::fchown(copy, existing.st_uid, existing.st_gid);
    }
    if ((made.st_mode & 07777) != wanted) {
        (void)::fchmod(copy, wanted);
    }
    return ::fstat(copy, &made) == 0 && made.st_uid == existing.st_uid && made.st_gid == existing.st_gid
        && (made.st_mode & 07777) == wanted && CarryFatAttributes(copy, existingFd);
}

// A hidden copy beside a file, made whole before it takes the file's name, so that a kill, a
// crash or a pulled card leaves the old file or the new one, never a torn one; a copy cut off
// so is removed by a later write into the folder. It is held under its lock from its creation,
// which it keeps as it takes the name: a writer waiting for the file's lock then waits for it.
// Removed on every way out unless it has taken its name.
class StHiddenCopy {
public:
    StHiddenCopy(int folder, const CDeviceVolume& volume) : mFolder(folder), mVolume(volume), mAhead(folder, volume) {}
    StHiddenCopy(const StHiddenCopy&) = delete;
    StHiddenCopy& operator=(const StHiddenCopy&) = delete;
    ~StHiddenCopy() { Remove(); }

    StFileDescriptor& File() { return mFile; }
    const std::string& Name() const { return mName; }

    // What writing a copy came to.
    enum class EWrite {
        eWritten, // whole, flushed and read back
        eInPlace, // no copy can stand in the file's place: the file is to be written in place
        eFailed   // the copy could not be written: errno says why
    };
    // Writes image into a new copy whole, flushed to the device and read back, for the file
    // existing (null for a new file) to be replaced by it. A file replaced keeps what a write in
    // place would have kept: its owner, group and mode, the owner's write added to the owner's
    // own file as everywhere in the file layer. Where the copy cannot be given them, or the
    // folder takes no new file, or the volume has no room for it, or its entry cannot be placed
    // behind the file's where the volume needs that (see CDeviceVolume::MakeCopy), the result is
    // eInPlace.
    // existingFd: the file to be replaced, open (-1 for a new file).
    // name: the file's, in the folder.
    EWrite Write(const std::vector<unsigned char>& image, const struct stat* existing, int existingFd, const std::string& name)
    {
        Remove();
        const unsigned int mode = existing != nullptr ? 0600 : 0666;
        // The copy holds the image's head from its creation, or is empty until its room is taken
        // and then holds zeros until it is written: a copy cut off at any moment is known as ours.
        std::size_t from = 0;
        const int fd = mVolume.MakeCopy(mFolder, name, existing != nullptr, mode, HeadOf(image), mAhead, mName, from);
        if (fd < 0) {
            const int error = errno;
            mName.clear();
            errno = error;
            return existing != nullptr && (error == EACCES || error == EPERM || IsNoRoom(error)) ? EWrite::eInPlace
                                                                                             : EWrite::eFailed;
        }
        mFile.Reset(fd);
        if (existing != nullptr && !CarryIdentity(fd, *existing, existingFd)) {
            Remove();
            return EWrite::eInPlace;
        }
        int error = mVolume.ReserveCopy(fd, mFolder, image.size());
        errno = 0;
        if (error == 0 && WriteImage(fd, image, from, [&] { return mVolume.FlushCopy(fd, mFolder); }) != EPass::eWritten) {
            error = errno != 0 ? errno : EIO;
        }
        if (error != 0) {
            Remove();
            errno = error;
            return existing != nullptr && IsNoRoom(error) ? EWrite::eInPlace : EWrite::eFailed;
        }
        return EWrite::eWritten;
    }
    // Right before the copy takes a new name: frees the entries held for it (see
    // CDeviceVolume::MakeCopy).
    void FreeRoomForName() { mAhead.Release(); }
    // The copy has taken the file's name: there is nothing left to remove.
    void Named() { mName.clear(); }
    void Remove()
    {
        mAhead.Release();
        if (!mName.empty()) {
            ::unlinkat(mFolder, mName.c_str(), 0);
            mName.clear();
        }
        mFile.Close();
    }

private:
    int mFolder;
    const CDeviceVolume& mVolume;
    CDeviceVolume::StEntriesAhead mAhead;
    std::string mName;
    StFileDescriptor mFile;
};

// The rename of UDeviceFile::RenameWithoutReplacing, not yet flushed: 0, or the error.
int RenameNotReplacing(int folder, const std::string& from, const std::string& to)
{
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // The volume takes no rename flags (NFS, FUSE without them): a second name made for the item
    // fails in the same way when the name is taken; then the first name goes.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
        // A first name left behind names the item too and goes with a later write.
        ::unlinkat(folder, from.c_str(), 0);
        return 0;
    }
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP && errno != EMLINK) {
        return errno;
    }
    // Nor hard links (FAT): a plain rename, made only while the name is free and under the lock
    // every writer of a new name in the folder takes, so that no other copy of the editor puts a
    // file there between the look and the rename.
    const StFolderLock lock(folder);
    if (lock.Error() != 0) {
        return lock.Error();
    }
    struct stat status {};
    if (::fstatat(folder, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    if (errno != ENOENT) {
        return errno;
    }
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

// Writes the image beside the file named name and renames it over the file once whole. A new
// file (no existing) never replaces one another writer put at the name meanwhile.
EBeside WriteBeside(int folder, const CDeviceVolume& volume, const std::string& name, const std::vector<unsigned char>& image,
                    const struct stat* existing, std::int64_t* modified)
{
    StHiddenCopy copy(folder, volume);
    // The file replaced is looked at, and held across the rename where the volume needs it; only a regular file: a FIFO put at the name meanwhile is never waited on.
    StFileDescriptor replaced;
    if (existing != nullptr) {
        replaced.Reset(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    }
    const StHiddenCopy::EWrite written = copy.Write(image, existing, replaced.Get(), name);
    if (!volume.HoldsReplacedAcrossRename()) {
        replaced.Close();
    }
    switch (written) {
    case StHiddenCopy::EWrite::eWritten:
        break;
    case StHiddenCopy::EWrite::eInPlace:
        return EBeside::eInPlace;
    case StHiddenCopy::EWrite::eFailed:
        return EBeside::eFailed;
    }
    int error = 0;
    if (existing != nullptr) {
        error = ::renameat(folder, copy.Name().c_str(), folder, name.c_str()) == 0 ? 0 : errno;
    } else {
        copy.FreeRoomForName();
        error = RenameNotReplacing(folder, copy.Name(), name);
    }
    if (error != 0) {
        copy.Remove();
        errno = error;
        return EBeside::eFailed;
    }
    copy.Named();
    error = volume.FlushCopyRenamed(folder, copy.File().Get());
    if (error != 0) {
        sMayHaveLanded = true;
        errno = error;
        return EBeside::eFailed;
    }
    if (modified != nullptr) {
        *modified = ModifiedOf(copy.File().Get());
    }
    return EBeside::eWritten;
}

// Opens the file name in the folder held open (as OpenForLock does) and takes its lock for one
// write. The lock that counts is that of the file standing at the name once it is held: a writer
// that replaced the file while this one waited renamed its copy over the name with the copy's
// lock held, so the lock is then taken anew on the file there now. errno ENOENT when there is
// no file of that name.
ELock OpenLocked(int folder, const std::string& name, StFileDescriptor& file, std::initializer_list<int> otherNoLocks = {})
{
    const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    while (true) {
        const int fd = OpenForLock(folder, name);
        const int error = errno;
        file.Reset(fd);
        if (fd < 0) {
            errno = error;
            return ELock::eRefused;
        }
        const ELock lock = LockForOneWrite(fd, otherNoLocks, deadline);
        if (lock != ELock::eHeld) {
            return lock;
        }
        // A writer that replaces the file lets it go right before it renames its copy over the
        // name, holding the folder's lock from before it lets go until the copy has the name:
        // under that lock the name leads to the file held here, or already to the copy.
        const StFolderLock folderLock(folder, deadline);
        if (folderLock.Error() != 0) {
            errno = folderLock.Error();
            return ELock::eRefused;
        }
        if (UFileImage::IsNamed(folder, name, fd)) {
            return lock;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            errno = EWOULDBLOCK;
            return ELock::eRefused;
        }
    }
}

// Looks at the file once more right before its new image replaces it: the bytes at the name
// now. Locked, another writer of ours cannot have changed them, so bytes that differ (or a
// file no longer at the name) are one that takes no lock; unlocked, the name is opened anew,
// since another writer may have renamed a file of its own there.
bool LookAgain(int folder, const std::string& name, StFileDescriptor& file, UDeviceFile::EHold hold,
               std::int64_t maxSize, std::vector<unsigned char>& now)
{
    now.clear();
    if (hold == UDeviceFile::EHold::eUnlocked) {
        file.Reset(OpenForLock(folder, name));
    } else if (!UFileImage::IsNamed(folder, name, file.Get())) {
        return true;
    }
    return file.Get() >= 0 && ReadWhole(file.Get(), maxSize, now);
}

// Rewrites the held file in place, for a card without room for a second whole copy: under the
// lock every byte written over since the read is this write's own, and a cut-off pass puts the
// read bytes back.
bool RewriteHeld(int folder, const CDeviceVolume& volume, const std::string& name, StFileDescriptor& file, UDeviceFile::EHold hold,
                 std::int64_t maxSize, const std::vector<unsigned char>& original, const std::vector<unsigned char>& image,
                 const UDeviceFile::FBeforeReplace& before, const UDeviceFile::FAfterReplace& after)
{
    std::vector<unsigned char> now;
    if (!LookAgain(folder, name, file, hold, maxSize, now)) {
        return false;
    }
    if (now != original) {
        errno = EBUSY;
        return false;
    }
    // Only a file open for writing is written in place: one the user may not write, or the
    // owner's own read-only file in a folder that takes no copy, stays as it is.
    if (!IsOpenForWriting(file.Get())) {
        errno = EACCES;
        return false;
    }
    if (before && !before(image, hold)) {
        sMayHaveLanded = false;
        return false;
    }
    if (!WriteOver(file.Get(), image, original, volume, folder)) {
        return false;
    }
    if (after) {
        after(image, hold);
    }
    // Flushed and read back whole, the bytes are on the device: an error closing the file (which
    // also drops the lock) changes nothing of that.
    (void)CloseWritten(file);
    return true;
}

// Rewrites the existing file at path (in the folder held open) in place with the image, its
// previous bytes kept in memory and put back when the write is cut off.
bool ReplaceInPlace(int folder, const CDeviceVolume& volume, const std::string& path,
                    const std::vector<unsigned char>& image, std::int64_t* modified)
{
    std::vector<unsigned char> previous;
    if (!UFileImage::Read(path, previous, UDeviceFile::kMaxFileSize)) {
        return false;
    }
    StFileDescriptor file(UFileImage::OpenRegular(path, O_RDWR));
    struct stat status {};
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0) {
        return false;
    }
    if (image.size() > previous.size()) {
        // The room first, so that a full device fails before any byte of the previous file is
        // overwritten, and the clusters on the card before the file's size changes.
        const int reserved = volume.ReserveInPlace(file.Get(), image.size());
        if (reserved != 0) {
            errno = reserved;
            return false;
        }
    }
    if (!WriteOver(file.Get(), image, previous, volume, folder)) {
        return false;
    }
    // The owner may write the copy, as everywhere in the file layer; nobody else gains.
    if ((status.st_mode & S_IWUSR) == 0) {
        ::fchmod(file.Get(), (status.st_mode & 07777) | S_IWUSR);
    }
    if (modified != nullptr) {
        *modified = ModifiedOf(file.Get());
    }
    // Flushed and read back whole, the bytes are on the device: an error closing the file
    // changes nothing of that.
    (void)CloseWritten(file);
    return true;
}

} // namespace

void UDeviceFile::InjectWriteFault(int pass, std::int64_t bytesBeforeFailure, EFault fault)
{
    SWriteFault& armed = Fault();
    armed.mPass = pass;
    armed.mBytes = bytesBeforeFailure;
    armed.mFault = fault;
}

void UDeviceFile::InjectStopAtLockWait()
{
    Fault().mStopAtLockWait = true;
}

void UDeviceFile::InjectStopBeforeWrite()
{
    Fault().mStopBeforeWrite = true;
}

void UDeviceFile::InjectAt(ESeam seam, std::function<void()> other)
{
    Fault().mSeams[seam] = std::move(other);
}

void UDeviceFile::RunSeam(ESeam seam)
{
    const auto found = Fault().mSeams.find(seam);
    if (found != Fault().mSeams.end() && found->second) {
        // Once: what the test's writer does may call back into the file layer.
        const std::function<void()> other = std::move(found->second);
        Fault().mSeams.erase(found);
        other();
    }
}

void UDeviceFile::InjectCloseFault()
{
    Fault().mCloseFails = true;
}

void UDeviceFile::ClearWriteFault()
{
    Fault() = SWriteFault{};
}

bool UDeviceFile::Rewrite(const std::string& path, std::int64_t maxSize, const FBuild& build,
                          const FBeforeReplace& before, const FAfterReplace& after, std::int64_t roomForBefore,
                          std::optional<GT::EVolumeKind> kind)
{
    sMayHaveLanded = false;
    // A link or any other item in the file's place is left alone, and the folder is held open
    // so that the copy is made in it and nowhere a link would lead.
    std::string name;
    const StFileDescriptor folder(UFileImage::OpenParentFolder(path, name));
    if (folder.Get() < 0) {
        return false;
    }
    // Asked once for the whole write, or by the write this is a step of.
    const CDeviceVolume volume = kind ? CDeviceVolume(*kind) : CDeviceVolume(folder.Get());
    if (NeedsCardCheck(folder.Get(), volume.Kind())) {
        return false;
    }
    // Locked before the bytes are read: a write of another copy lands wholly before them or
    // wholly after this one.
    StFileDescriptor file;
    const ELock lock = OpenLocked(folder.Get(), name, file);
    if (lock == ELock::eRefused) {
        return false;
    }
    const EHold hold = lock == ELock::eHeld ? EHold::eLocked : EHold::eUnlocked;
    struct stat status {};
    std::vector<unsigned char> original;
    std::vector<unsigned char> image;
    const auto buildFrom = [&](const std::vector<unsigned char>& bytes) {
        const bool built = build(bytes, image) && image.size() == bytes.size();
        if (built) {
            RunSeam(ESeam::eEachBuild);
        }
        return built;
    };
    if (::fstat(file.Get(), &status) != 0 || !ReadWhole(file.Get(), maxSize, original) || !buildFrom(original)) {
        return false;
    }
    // Copies of this file that earlier writes cut off begin as it does.
    GT::RemoveLeftoverCopiesAt(folder.Get(), HeadOf(original), volume.Kind(), OwnHiddenNamings());
    if (Fault().mStopBeforeWrite) {
        Fault().mStopBeforeWrite = false;
        ::raise(SIGSTOP);
    }
    StHiddenCopy copy(folder.Get(), volume);
    for (int built = 1;; ++built) {
        if (image == original) {
            if (before && !before(original, hold)) {
                sMayHaveLanded = false;
                return false;
            }
            if (after) {
                after(original, hold);
            }
            return true;
        }
        // A file the user may not write is not replaced by one of the user's own either. The
        // owner's own read-only file is written, as everywhere in the file layer.
        if (!IsOpenForWriting(file.Get()) && status.st_uid != ::geteuid()) {
            errno = EACCES;
            return false;
        }
        // No room for a second whole copy (and what before puts on the volume): the file itself
        // is rewritten, needing no room. So is a file of more than one name, which every name
        // shows written only so.
        if (status.st_nlink > 1 || !volume.HasRoomForCopy(folder.Get(), image.size(), roomForBefore)) {
            return RewriteHeld(folder.Get(), volume, name, file, hold, maxSize, original, image, before, after);
        }
        switch (copy.Write(image, &status, file.Get(), name)) {
        case StHiddenCopy::EWrite::eWritten:
            break;
        case StHiddenCopy::EWrite::eInPlace:
            return RewriteHeld(folder.Get(), volume, name, file, hold, maxSize, original, image, before, after);
        case StHiddenCopy::EWrite::eFailed:
            return false;
        }
        // The file must still hold the bytes the image was built from. Unlocked, nothing keeps
        // another writer out, so an image built on bytes it has changed since is built again on
        // what it wrote, so that its write stands too; a file that keeps changing is busy.
        std::vector<unsigned char> now;
        if (!LookAgain(folder.Get(), name, file, hold, maxSize, now)) {
            return false;
        }
        if (now == original) {
            break;
        }
        if (hold == EHold::eLocked || built == kUnlockedBuilds || !buildFrom(now)) {
            errno = EBUSY;
            return false;
        }
        original.swap(now);
    }
    if (before && !before(image, hold)) {
        sMayHaveLanded = false;
        return false;
    }
    {
        // The old file is let go first where the volume lets it go (see CDeviceVolume). A writer
        // waiting for its lock takes it then, but looks at the name only under the folder's
        // lock, by then leading to the copy, whose lock this writer still holds.
        const StFolderLock folderLock(folder.Get());
        if (folderLock.Error() != 0) {
            errno = folderLock.Error();
            return false;
        }
        if (!volume.HoldsReplacedAcrossRename()) {
            file.Close();
        }
        if (::renameat(folder.Get(), copy.Name().c_str(), folder.Get(), name.c_str()) != 0) {
            return false;
        }
    }
    copy.Named();
    // Until the new name is on the device the write has not landed: nothing that counts on it
    // (the tone clean-up) runs.
    const int flushed = volume.FlushCopyRenamed(folder.Get(), copy.File().Get());
    if (flushed != 0) {
        sMayHaveLanded = true;
        errno = flushed;
        return false;
    }
    if (after) {
        after(image, hold);
    }
    // Flushed and read back whole, the bytes are on the device: an error closing the file
    // (which also drops the lock) changes nothing of that.
    (void)CloseWritten(copy.File());
    return true;
}

bool UDeviceFile::WithFileHeld(int folder, const std::string& name, std::int64_t maxSize, const FLook& look)
{
    // A file open only for reading takes no exclusive lock on a network volume (EBADF): there it
    // is looked at unlocked, as on a volume without locks.
    StFileDescriptor file;
    const ELock lock = OpenLocked(folder, name, file, {EBADF});
    if (lock == ELock::eRefused) {
        if (errno != ENOENT) {
            return false;
        }
        // The song files are never made anew, only replaced: none stays none.
        look(nullptr, EHold::eLocked);
        return true;
    }
    std::vector<unsigned char> bytes;
    if (!ReadWhole(file.Get(), maxSize, bytes)) {
        return false;
    }
    look(&bytes, lock == ELock::eHeld ? EHold::eLocked : EHold::eUnlocked);
    return true;
}

int UDeviceFile::RenameWithoutReplacing(int folder, const std::string& from, const std::string& to, int file)
{
    const int error = RenameNotReplacing(folder, from, to);
    if (error != 0) {
        return error;
    }
    StFileDescriptor named;
    if (file < 0) {
        // Only a regular file is flushed through its name: a FIFO put there meanwhile is never
        // waited on.
        named.Reset(::openat(folder, to.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (named.Get() < 0) {
            return errno;
        }
        file = named.Get();
    }
    return CDeviceVolume::FlushRenamed(folder, file);
}

bool UDeviceFile::MayHaveLanded()
{
    return sMayHaveLanded;
}

bool UDeviceFile::ReplaceWithImage(const std::string& destination, const std::vector<unsigned char>& image,
                                   std::int64_t* modified, bool onlyNew, std::optional<GT::EVolumeKind> kind)
{
    sMayHaveLanded = false;
    RunSeam(ESeam::eBeforeReplacement);
    if (static_cast<std::int64_t>(image.size()) > kMaxFileSize) {
        return false;
    }
    // A link or any other item in the destination's place is left alone: only a regular file
    // of the folder's own is replaced, and the folder is held open so that the new file is made
    // in it and nowhere a link would lead.
    std::string name;
    const StFileDescriptor folder(UFileImage::OpenParentFolder(destination, name));
    if (folder.Get() < 0) {
        return false;
    }
    // Asked once for the whole write, or by the write this is a step of.
    const CDeviceVolume volume = kind ? CDeviceVolume(*kind) : CDeviceVolume(folder.Get());
    if (NeedsCardCheck(folder.Get(), volume.Kind())) {
        return false;
    }
    struct stat status {};
    const bool existed = ::fstatat(folder.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (existed && (onlyNew || !S_ISREG(status.st_mode))) {
        errno = EEXIST;
        return false;
    }
    GT::RemoveLeftoverCopiesAt(folder.Get(), HeadOf(image), volume.Kind(), OwnHiddenNamings());
    // Another name of the file shows the write only where the file itself is written.
    if (existed && (status.st_nlink > 1 || !volume.HasRoomForCopy(folder.Get(), image.size(), 0))) {
        return ReplaceInPlace(folder.Get(), volume, destination, image, modified);
    }
    switch (WriteBeside(folder.Get(), volume, name, image, existed ? &status : nullptr, modified)) {
    case EBeside::eWritten:
        return true;
    case EBeside::eFailed:
        return false;
    case EBeside::eInPlace:
        break;
    }
    // No copy can stand in the file's place (no room for a second whole copy, say): the file is
    // rewritten in place, needing room only for what it grows by, and its old bytes are put back
    // when the write fails.
    return existed && ReplaceInPlace(folder.Get(), volume, destination, image, modified);
}

const std::vector<std::string>& UDeviceFile::OwnHiddenNamings()
{
    static const std::vector<std::string> sNamings{GT::kHiddenCopyPrefix, CToneSlotsOnCard::kAsidePrefix};
    return sNamings;
}

bool UDeviceFile::NeedsCardCheck(int folder, GT::EVolumeKind kind)
{
    const GT::SLeftovers found = GT::LeftoversAt(folder, kHiddenPrefix, OwnHiddenNamings(), kind, MayShareClusters);
    if (found.mError != 0) {
        GT::Report(std::string("the song folder could not be listed whole to look for leftovers of a pulled card: ")
                   + std::strerror(found.mError));
        errno = found.mError;
        return true;
    }
    const std::vector<std::string>& sharing = found.mSharing;
    if (sharing.empty()) {
        return false;
    }
    if (sCardCheckItems != nullptr) {
        sCardCheckItems->mItems = sharing;
    }
    std::string names;
    for (const std::string& name : sharing) {
        names += (names.empty() ? "" : ", ") + name;
    }
    GT::Report("the song folder holds " + names + ", which may stand on the clusters of a song file as a card pulled in a"
               " rename leaves them: nothing is written into the folder until the card has been checked");
    errno = EUCLEAN;
    return true;
}

bool UDeviceFile::MayShareClusters(const std::string& hidden, const std::string& other)
{
    const long tone = CToneFile::SlotOfFileName(other);
    const long aside = CToneSlotsOnCard::SlotOfAside(hidden);
    if (aside >= 0) {
        return tone == aside;
    }
    // A short name without its long name that was a tone set aside: of which slot, it does not say.
    // One of the hashed form may have been any hidden name.
    if (GT::IsShortAliasOf(hidden, CToneSlotsOnCard::kAsidePrefix, false)) {
        return tone >= 0;
    }
    return tone >= 0 || other == CPatterns::FileName() || other == CArranges::FileName() || other == CDrumKits::FileName();
}

UDeviceFile::StCardCheckItems::StCardCheckItems() : mOuter(sCardCheckItems)
{
    sCardCheckItems = this;
}

UDeviceFile::StCardCheckItems::~StCardCheckItems()
{
    // Ended out of turn, it would hand the thread back to a collector that may be gone already,
    // and a later check would write its items into freed memory. Stopped in every build: the
    // editor a musician runs is built without asserts.
    if (sCardCheckItems != this) {
        GT::Report("a card check collector ended while one begun after it on its thread still lives");
        std::abort();
    }
    sCardCheckItems = mOuter;
}

void UDeviceFile::RemoveLeftoverCopies(int folder, GT::EVolumeKind kind)
{
    GT::RemoveLeftoverCopiesAt(folder, AQxFile::GetKeyword0(), kind, OwnHiddenNamings());
}
