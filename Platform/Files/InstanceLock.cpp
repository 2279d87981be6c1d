#include "Platform/Files/InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform::Files {

CInstanceLock::~CInstanceLock()
{
    if (mFd >= 0)
        ::close(mFd);
}

CInstanceLock::EAcquire CInstanceLock::Acquire(const std::string& path)
{
    if (mFd >= 0)
        return EAcquire::Acquired;
    // Read access is all a lock needs: a lock file left read-only still serves.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return EAcquire::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return error == EWOULDBLOCK ? EAcquire::HeldByAnother : EAcquire::Failed;
    }
    mFd = fd;
    return EAcquire::Acquired;
}

}  // namespace Platform::Files
