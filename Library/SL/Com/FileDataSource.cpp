#include "Library/SL/Com/FileDataSource.h"

#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace SL {

namespace {

template <class Base, class Stream>
std::shared_ptr<Base> Open(const std::string& path, std::ios_base::openmode mode)
{
    auto stream = std::make_shared<Stream>();
    stream->open(path, mode);
    if (stream->fail() || !stream->is_open()) {
        return nullptr;
    }
    return stream;
}

} // namespace

CFileDataSource::CFileDataSource(const std::string& path, bool update) : mPath(path), mUpdate(update) {}

CFileDataSource& CFileDataSource::operator=(const CFileDataSource& other)
{
    CFileDataSource copy(other);
    Swap(copy);
    return *this;
}

void CFileDataSource::Swap(CFileDataSource& other) noexcept
{
    mPath.swap(other.mPath);
    std::swap(mUpdate, other.mUpdate);
}

bool CFileDataSource::operator==(const CFileDataSource& other) const
{
    return mPath == other.mPath && mUpdate == other.mUpdate;
}

std::shared_ptr<std::istream> CFileDataSource::CreateInputStream()
{
    // Sample data is read from regular files only: a FIFO or a device named by the path would
    // block the open (or the reads) for good. The stream reopens the checked descriptor's own
    // file, so a name swapped after the check is never what it reads.
    const int fd = ::open(mPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    std::shared_ptr<std::istream> stream;
    if (regular) {
        stream = Open<std::istream, std::ifstream>("/proc/self/fd/" + std::to_string(fd),
                                                   std::ios_base::in | std::ios_base::binary);
    }
    ::close(fd);
    return stream;
}

std::shared_ptr<std::ostream> CFileDataSource::CreateOutputStream()
{
    if (mUpdate) {
        return Open<std::ostream, std::fstream>(mPath, std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    }
    return Open<std::ostream, std::ofstream>(mPath,
                                             std::ios_base::out | std::ios_base::trunc | std::ios_base::binary);
}

} // namespace SL
