#include "Platform/Files/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform::Files {

CInstanceLock::~CInstanceLock()
{
    if (mFd >= 0)
        ::close(mFd);
}

bool CInstanceLock::Acquire(const std::string& path)
{
    if (mFd >= 0)
        return true;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    mFd = fd;
    return true;
}

}  // namespace Platform::Files
