#include "General/Verso/FileImage.h"

#include "General/Verso/QxFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The stream reopens the checked descriptor's own file through /proc, so a name swapped for a
// link or a FIFO after the check is never what it opens.
template <class TStream>
bool OpenChecked(TStream& stream, const std::string& path, int flags, std::ios::openmode mode)
{
    const int fd = UFileImage::OpenRegular(path, flags);
    if (fd >= 0) {
        stream.open("/proc/self/fd/" + std::to_string(fd), mode);
        ::close(fd);
    }
    if (!stream.is_open()) {
        stream.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

} // namespace

int UFileImage::OpenRegular(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Reads and writes of a regular file then block as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool UFileImage::OpenStream(std::ifstream& stream, const std::string& path)
{
    return OpenChecked(stream, path, O_RDONLY, std::ios::in | std::ios::binary);
}

bool UFileImage::OpenStream(std::ofstream& stream, const std::string& path)
{
    // For update: an existing file, never truncated, from its start.
    return OpenChecked(stream, path, O_RDWR, std::ios::in | std::ios::out | std::ios::binary);
}

bool UFileImage::Read(const std::string& path, std::vector<unsigned char>& bytes, std::int64_t maxSize)
{
    const int fd = OpenRegular(path, O_RDONLY);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    bool ok = ::fstat(fd, &status) == 0 && status.st_size <= maxSize;
    std::vector<unsigned char> read;
    if (ok) {
        read.resize(static_cast<std::size_t>(status.st_size));
        std::size_t done = 0;
        // One byte more than measured: a file that grew since is not the one we measured.
        unsigned char extra = 0;
        while (ok) {
            const bool inImage = done < read.size();
            const ssize_t got = inImage ? ::read(fd, read.data() + done, read.size() - done) : ::read(fd, &extra, 1);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 || (!inImage && got > 0) || (inImage && got == 0)) {
                ok = false;
            } else if (!inImage) {
                break;
            } else {
                done += static_cast<std::size_t>(got);
            }
        }
    }
    ::close(fd);
    if (!ok) {
        return false;
    }
    bytes = std::move(read);
    return true;
}

bool UFileImage::HasFamilyText(const std::vector<unsigned char>& image)
{
    const std::string& family = AQxFile::GetKeyword0();
    return image.size() >= family.size() && std::memcmp(image.data(), family.data(), family.size()) == 0;
}

long UFileImage::Long32At(const std::vector<unsigned char>& image, std::size_t offset)
{
    if (offset + 4 > image.size()) {
        return 0;
    }
    const std::uint32_t value = static_cast<std::uint32_t>(image[offset]) | static_cast<std::uint32_t>(image[offset + 1]) << 8
                              | static_cast<std::uint32_t>(image[offset + 2]) << 16
                              | static_cast<std::uint32_t>(image[offset + 3]) << 24;
    return static_cast<long>(static_cast<std::int32_t>(value));
}
