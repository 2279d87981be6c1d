#include "General/Verso/DeviceFile.h"

#include "General/Verso/FileImage.h"
#include "Library/GT/Com/FileSystemAbstract.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct SWriteFault {
    int mPass = 0; // 0: no fault armed
    std::int64_t mBytes = 0;
    bool mKill = false;
};

SWriteFault& Fault()
{
    static SWriteFault fault;
    return fault;
}

// Closes the descriptor on every path out of a function.
class StFileDescriptor {
public:
    explicit StFileDescriptor(int fd) : mFd(fd) {}
    StFileDescriptor(const StFileDescriptor&) = delete;
    StFileDescriptor& operator=(const StFileDescriptor&) = delete;
    ~StFileDescriptor() { Close(); }
    int Get() const { return mFd; }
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

bool WriteAll(int fd, const std::vector<unsigned char>& bytes)
{
    std::int64_t limit = static_cast<std::int64_t>(bytes.size());
    bool failAtLimit = false;
    bool killAtLimit = false;
    SWriteFault& fault = Fault();
    if (fault.mPass > 0 && --fault.mPass == 0) {
        limit = std::min(limit, fault.mBytes);
        failAtLimit = true;
        killAtLimit = fault.mKill;
    }
    std::int64_t done = 0;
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
    if (failAtLimit) {
        ::fsync(fd); // the partial image really reaches the device, as with a pulled cable
        if (killAtLimit) {
            ::raise(SIGKILL);
        }
        errno = EIO;
        return false;
    }
    return true;
}

bool ReadBackEquals(int fd, const std::vector<unsigned char>& expected)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_size != static_cast<off_t>(expected.size())) {
        return false;
    }
    std::vector<unsigned char> read(expected.size());
    std::size_t done = 0;
    while (done < read.size()) {
        const ssize_t got = ::pread(fd, read.data() + done, read.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return read == expected;
}

// One complete pass: content, size, flush to the device, and a read-back.
bool WriteImage(int fd, const std::vector<unsigned char>& image)
{
    return WriteAll(fd, image) && ::ftruncate(fd, static_cast<off_t>(image.size())) == 0 && ::fsync(fd) == 0
        && ReadBackEquals(fd, image);
}

// What a copy written beside the file came to.
enum class EBeside { eWritten, eNoRoom, eFailed };

bool IsNoRoom(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// Writes the image into a hidden copy beside the file named name and renames the copy over it
// once the copy is whole on the device, so that a kill, a crash or a pulled card leaves the old
// file or the new one, never a torn one; a copy cut off so is removed by a later write into the
// folder. The copy takes the mode of the file it replaces (existing), owner write added.
EBeside WriteBeside(int folder, const std::string& name, const std::vector<unsigned char>& image,
                    const struct stat* existing)
{
    std::string copyName;
    StFileDescriptor copy(GT::CreateHiddenCopyAt(folder, copyName, existing != nullptr ? 0600 : 0666));
    if (copy.Get() < 0) {
        return IsNoRoom(errno) ? EBeside::eNoRoom : EBeside::eFailed;
    }
    // The room first where the file system can reserve it, so that a full card is known
    // before anything is written.
    int error = ::posix_fallocate(copy.Get(), 0, static_cast<off_t>(image.size()));
    if (error == EOPNOTSUPP || error == EINVAL) {
        error = 0;
    }
    errno = 0;
    if (error == 0 && !WriteImage(copy.Get(), image)) {
        error = errno != 0 ? errno : EIO;
    }
    if (error == 0 && existing != nullptr) {
        // Some volumes (FAT) keep no modes; a refused mode does not spoil the copy.
        (void)::fchmod(copy.Get(), (existing->st_mode & 07777) | S_IWUSR);
    }
    // A new file never replaces one that came meanwhile.
    const unsigned int renaming = existing != nullptr ? 0 : RENAME_NOREPLACE;
    if (error == 0 && ::renameat2(folder, copyName.c_str(), folder, name.c_str(), renaming) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlinkat(folder, copyName.c_str(), 0);
        return IsNoRoom(error) ? EBeside::eNoRoom : EBeside::eFailed;
    }
    // The new name reaches the device too.
    ::fsync(folder);
    return EBeside::eWritten;
}

// Rewrites the existing file at path in place with the image, its previous bytes kept in memory
// and put back when the write fails.
bool ReplaceInPlace(const std::string& path, const std::vector<unsigned char>& image)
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
    bool ok = true;
    if (image.size() > previous.size()) {
        // Reserve the room first where the file system can, so that a full device fails
        // before any byte of the previous file is overwritten.
        const int reserved = ::posix_fallocate(file.Get(), 0, static_cast<off_t>(image.size()));
        ok = reserved == 0 || reserved == EOPNOTSUPP || reserved == EINVAL;
    }
    ok = ok && WriteImage(file.Get(), image);
    if (ok) {
        // The owner may write the copy, as everywhere in the file layer; nobody else gains.
        if ((status.st_mode & S_IWUSR) == 0) {
            ::fchmod(file.Get(), (status.st_mode & 07777) | S_IWUSR);
        }
        if (file.Close()) {
            return true;
        }
    }
    if (file.Get() >= 0) {
        WriteImage(file.Get(), previous);
    } else {
        StFileDescriptor again(UFileImage::OpenRegular(path, O_RDWR));
        if (again.Get() >= 0) {
            WriteImage(again.Get(), previous);
        }
    }
    return false;
}

} // namespace

void UDeviceFile::InjectWriteFault(int pass, std::int64_t bytesBeforeFailure, bool kill)
{
    Fault() = SWriteFault{pass, bytesBeforeFailure, kill};
}

void UDeviceFile::ClearWriteFault()
{
    Fault() = SWriteFault{};
}

bool UDeviceFile::RewriteInPlace(const std::string& path, const std::vector<unsigned char>& original,
                                 const std::vector<unsigned char>& image)
{
    if (image.size() != original.size()) {
        return false;
    }
    StFileDescriptor file(UFileImage::OpenRegular(path, O_RDWR));
    if (file.Get() < 0) {
        return false;
    }
    // The file must still be the one the image was built from.
    if (!ReadBackEquals(file.Get(), original)) {
        return false;
    }
    if (image == original) {
        return file.Close();
    }
    if (WriteImage(file.Get(), image) && file.Close()) {
        return true;
    }
    if (file.Get() >= 0) {
        WriteImage(file.Get(), original);
        return false;
    }
    // Closing reported an error: look again through a new descriptor.
    StFileDescriptor again(UFileImage::OpenRegular(path, O_RDWR));
    if (again.Get() >= 0 && !ReadBackEquals(again.Get(), image)) {
        WriteImage(again.Get(), original);
    }
    return false;
}

bool UDeviceFile::ReplaceWithCopy(const std::string& source, const std::string& destination)
{
    std::vector<unsigned char> image;
    if (!UFileImage::Read(source, image, kMaxFileSize)) {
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
    struct stat status {};
    const bool existed = ::fstatat(folder.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (existed && !S_ISREG(status.st_mode)) {
        return false;
    }
    GT::RemoveLeftoverCopiesAt(folder.Get());
    switch (WriteBeside(folder.Get(), name, image, existed ? &status : nullptr)) {
    case EBeside::eWritten:
        return true;
    case EBeside::eFailed:
        return false;
    case EBeside::eNoRoom:
        break;
    }
    // No room for a second whole copy: the file is rewritten in place, needing room only for
    // what it grows by, and its old bytes are put back when the write fails.
    return existed && ReplaceInPlace(destination, image);
}
