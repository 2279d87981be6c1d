/*
 * Opens the device's files and folders by descriptor: OpenFolder walks each name below the device
 * folder with openat and no link following, OpenParentFolder splits off the last name, and
 * OpenRegular opens that name in its parent and keeps it only if it is a regular file. Streams get
 * the checked file through /proc/self/fd rather than by its path, and ReadOpen reads a whole image
 * only if it is no larger than asked and neither grows nor shrinks while being read. Small helpers
 * compare a held file with a name, turn a modification time into nanoseconds and read
 * little-endian fields out of an image.
 */
#include "General/Verso/FileImage.h"

#include "General/Com/QXCollection.h"
#include "General/Verso/QxFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A descriptor opened without blocking is kept only for a regular file, whose reads and writes
// then block as usual; anything else (a FIFO, a device) is closed and refused.
int KeepRegular(int fd)
{
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Follows links in every part of the path, the last name included; only OpenChosen opens this way.
int OpenRegularFollowing(const std::string& path, int flags)
{
    return KeepRegular(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
}

// The stream reopens the checked descriptor's own file through /proc, so a name swapped for a
// link or a FIFO after the check is never what it opens. fd -1 leaves errno as the open set it.
template <class TStream>
bool OpenOn(TStream& stream, int fd, std::ios::openmode mode)
{
    if (fd >= 0) {
        // The stream opens its own descriptor, so fd is closed whether or not this succeeded.
        stream.open("/proc/self/fd/" + std::to_string(fd), mode);
        ::close(fd);
        if (!stream.is_open()) {
            errno = EIO;
        }
    }
    if (!stream.is_open()) {
        // The failbit also covers fd -1, so any read or write on the stream fails at once.
        stream.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

template <class TStream>
bool OpenChecked(TStream& stream, const std::string& path, int flags, std::ios::openmode mode, bool followLink = false)
{
    return OpenOn(stream, followLink ? OpenRegularFollowing(path, flags) : UFileImage::OpenRegular(path, flags), mode);
}

} // namespace

int UFileImage::OpenFolder(const std::string& path)
{
    std::string folder = path;
    // Trailing slashes go, but a lone "/" stays: "/a/b//" becomes "/a/b", and only an empty path
    // ends up empty.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (folder.empty()) {
        errno = ENOENT;
        return -1;
    }
    // The volume's root is the user's to place (a mount point may well lie under a link); what
    // lies below it is the card's. A folder outside the device folders (the data folder the
    // tones are staged in) is the user's as a whole.
    const std::string& device = CQXCollection::QXPath(); // "/CORVAN/QX0/"
    const std::string deviceFolder = device.substr(0, device.size() - 1);
    std::size_t below = std::string::npos;
    // Searches from the end for the device folder as a whole part of the path, so in
    // "/m/CORVAN/QX0x" the match is skipped because no slash or end follows it.
    for (std::size_t at = folder.rfind(deviceFolder); at != std::string::npos;
         at = at == 0 ? std::string::npos : folder.rfind(deviceFolder, at - 1)) {
        const std::size_t end = at + deviceFolder.size();
        if (end == folder.size() || folder[end] == '/') {
            below = at;
            break;
        }
    }
    // Example: "/media/card/CORVAN/QX0/SONG1" gives root "/media/card" and rest
    // "CORVAN/QX0/SONG1"; a path that starts with the device folder gets the root "/".
    std::string root = below == std::string::npos ? folder : folder.substr(0, below);
    if (root.empty()) {
        root = "/";
    }
    const std::string rest = below == std::string::npos ? std::string() : folder.substr(below + 1);
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::size_t start = 0;
    // Testing start <= size lets the last name be taken, since its slash is set to size; empty
    // names and "." are skipped.
    while (fd >= 0 && start <= rest.size()) {
        const std::size_t slash = std::min(rest.find('/', start), rest.size());
        const std::string name = rest.substr(start, slash - start);
        start = slash + 1;
        if (name.empty() || name == ".") {
            continue;
        }
        int next = -1;
        // ".." is refused with EINVAL, and each step closes the folder before it while keeping the
        // errno of the openat, so -1 ends the walk.
        if (name == "..") {
            errno = EINVAL;
        } else {
            next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        const int error = errno;
        ::close(fd);
        errno = error;
        fd = next;
    }
    return fd;
}

int UFileImage::OpenParentFolder(const std::string& path, std::string& name)
{
    // The name is what follows the last slash; a path without one is taken in the current folder,
    // and "/x" opens "/".
    const std::size_t slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        errno = EINVAL;
        return -1;
    }
    if (slash == std::string::npos) {
        return ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    return OpenFolder(slash == 0 ? std::string("/") : path.substr(0, slash));
}

bool UFileImage::GrantOwnerWrite(const std::string& path)
{
    std::string name;
    const int folder = OpenParentFolder(path, name);
    if (folder < 0) {
        return false;
    }
    struct stat status {};
    bool ok = true;
    // Not following links, a link at name fails S_ISREG and is refused.
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        ok = S_ISREG(status.st_mode)
            && ((status.st_mode & S_IWUSR) != 0
                || ::fchmodat(folder, name.c_str(), (status.st_mode & 07777) | S_IWUSR, 0) == 0);
    } else {
        // A file that does not exist yet counts as granted.
        ok = errno == ENOENT;
    }
    ::close(folder);
    return ok;
}

int UFileImage::OpenRegular(const std::string& path, int flags)
{
    std::string name;
    const int folder = OpenParentFolder(path, name);
    if (folder < 0) {
        return -1;
    }
    // O_NOFOLLOW refuses a link in the last name, and errno is kept across the folder's close.
    const int fd = ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int error = errno;
    ::close(folder);
    if (fd < 0) {
        errno = error;
        return -1;
    }
    return KeepRegular(fd);
}

bool UFileImage::OpenStream(std::ifstream& stream, const std::string& path)
{
    return OpenChecked(stream, path, O_RDONLY, std::ios::in | std::ios::binary);
}

bool UFileImage::OpenStreamAt(std::ifstream& stream, int folder, const std::string& name)
{
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    return OpenOn(stream, KeepRegular(fd), std::ios::in | std::ios::binary);
}

bool UFileImage::OpenChosen(std::ifstream& stream, const std::string& path)
{
    return OpenChecked(stream, path, O_RDONLY, std::ios::in | std::ios::binary, true);
}

bool UFileImage::OpenStream(std::ofstream& stream, const std::string& path)
{
    // For update: an existing file, never truncated, from its start.
    return OpenChecked(stream, path, O_RDWR, std::ios::in | std::ios::out | std::ios::binary);
}

namespace {

// The whole file open at fd, at most maxSize bytes, and its status as it was read; closes fd.
bool ReadOpen(int fd, std::vector<unsigned char>& bytes, std::int64_t maxSize, struct stat* measured)
{
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    // A file larger than maxSize is refused unread.
    bool ok = ::fstat(fd, &status) == 0 && status.st_size <= maxSize;
    std::vector<unsigned char> read;
    if (ok) {
        read.resize(static_cast<std::size_t>(status.st_size));
        std::size_t done = 0;
        // One byte more than measured: a file that grew since is not the one we measured.
        unsigned char extra = 0;
        while (ok) {
            const bool inImage = done < read.size();
            // Once the measured bytes are in, one more byte is asked for, and it must come back as
            // end of file.
            const ssize_t got = inImage ? ::read(fd, read.data() + done, read.size() - done) : ::read(fd, &extra, 1);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // Example: measured at 100 bytes, a file that has grown to 101 returns the extra byte
            // and fails, and one that has shrunk to 90 hits end of file early and fails.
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
    // bytes and measured are set only on success, so a failed read leaves them as they were.
    bytes = std::move(read);
    if (measured != nullptr) {
        *measured = status;
    }
    return true;
}

} // namespace

bool UFileImage::Read(const std::string& path, std::vector<unsigned char>& bytes, std::int64_t maxSize)
{
    return ReadOpen(OpenRegular(path, O_RDONLY), bytes, maxSize, nullptr);
}

bool UFileImage::ReadAt(int folder, const std::string& name, std::vector<unsigned char>& bytes, std::int64_t maxSize,
                        struct stat* status)
{
    return ReadOpen(KeepRegular(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)), bytes,
                    maxSize, status);
}

bool UFileImage::IsNamed(int folder, const std::string& name, int fd)
{
    struct stat held {};
    struct stat named {};
    // Compares device and inode, not following a link at name, so true means the entry now at name
    // is the very file held open at fd.
    return ::fstat(fd, &held) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

std::int64_t UFileImage::ModifiedOf(const struct stat& status)
{
    // Nanoseconds since the epoch: 2 seconds and 5 nanoseconds give 2000000005.
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

bool UFileImage::HasFamilyText(const std::vector<unsigned char>& image)
{
    const std::string& family = AQxFile::GetKeyword0();
    return image.size() >= family.size() && std::memcmp(image.data(), family.data(), family.size()) == 0;
}

long UFileImage::Long32At(const std::vector<unsigned char>& image, std::size_t offset)
{
    // A field that would run past the image reads as 0.
    if (offset + 4 > image.size()) {
        return 0;
    }
    const std::uint32_t value = static_cast<std::uint32_t>(image[offset]) | static_cast<std::uint32_t>(image[offset + 1]) << 8
                              | static_cast<std::uint32_t>(image[offset + 2]) << 16
                              | static_cast<std::uint32_t>(image[offset + 3]) << 24;
    // Little-endian and signed: the bytes 01 00 00 00 give 1, and FF FF FF FF give -1.
    return static_cast<long>(static_cast<std::int32_t>(value));
}
