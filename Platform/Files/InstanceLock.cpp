#include "Platform/Files/InstanceLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Platform::Files {

namespace {

std::string KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a named pipe (FIFO)";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    return "no regular file";
}

std::string LinkTarget(const std::string& path)
{
    std::vector<char> target(4096);
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return std::string();
    return std::string(target.data(), static_cast<std::size_t>(length));
}

std::string NotARegularFile(const std::string& path, mode_t mode)
{
    std::string reason = "is " + KindOf(mode);
    if (S_ISLNK(mode)) {
        const std::string target = LinkTarget(path);
        if (!target.empty())
            reason += " to " + target;
    }
    return reason + ", not a regular file; it is left as it is";
}

}  // namespace

CInstanceLock::~CInstanceLock()
{
    if (mFd >= 0)
        ::close(mFd);
}

CInstanceLock::EAcquire CInstanceLock::Acquire(const std::string& path)
{
    if (mFd >= 0)
        return EAcquire::Acquired;
    mFailureReason.clear();
    // Only a regular file serves. Whatever else stands there is not opened at all: a named pipe
    // would hold the start before any window, and a link could make a file outside the folder.
    struct stat seen {};
    if (::lstat(path.c_str(), &seen) == 0 && !S_ISREG(seen.st_mode)) {
        mFailureReason = NotARegularFile(path, seen.st_mode);
        return EAcquire::Failed;
    }
    // The same holds should something be put there meanwhile: no wait, no link followed.
    const int safely = O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    // Open for writing: a network volume (NFS) grants an exclusive lock only on a file open for
    // writing. Reading alone is the fallback for a lock file that may not be written, which
    // still locks on a local disk.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | safely, 0644);
    bool readOnly = false;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        const int writeError = errno;
        fd = ::open(path.c_str(), O_RDONLY | safely);
        readOnly = fd >= 0;
        if (fd < 0 && errno == ENOENT)
            errno = writeError;  // the file could not be made
    }
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP && ::lstat(path.c_str(), &seen) == 0 && S_ISLNK(seen.st_mode))
            mFailureReason = NotARegularFile(path, seen.st_mode);
        else
            mFailureReason = std::string("cannot be opened: ") + std::strerror(error);
        return EAcquire::Failed;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        mFailureReason = std::string("cannot be examined: ") + std::strerror(errno);
        ::close(fd);
        return EAcquire::Failed;
    }
    if (!S_ISREG(opened.st_mode)) {
        mFailureReason = NotARegularFile(path, opened.st_mode);
        ::close(fd);
        return EAcquire::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return EAcquire::HeldByAnother;
        mFailureReason = std::string(readOnly ? "is read-only and cannot be locked (a network volume locks only a "
                                                "file open for writing): "
                                              : "cannot be locked: ") +
                         std::strerror(error);
        return EAcquire::Failed;
    }
    mFd = fd;
    return EAcquire::Acquired;
}

}  // namespace Platform::Files
