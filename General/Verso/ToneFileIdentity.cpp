#include "General/Verso/ToneFileIdentity.h"

#include "General/Verso/FileImage.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;

std::uint64_t RotateLeft(std::uint64_t value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

std::uint64_t Word(const unsigned char* at)
{
    // Little-endian whatever the machine, so a digest means the same everywhere.
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | at[i];
    }
    return value;
}

} // namespace

std::uint64_t UToneFileIdentity::Digest(const unsigned char* bytes, std::size_t size)
{
    // Each word is mixed into the running value and every bit of the result depends on every bit
    // of the input: a changed sample anywhere changes the digest.
    std::uint64_t digest = kPrime4 ^ (static_cast<std::uint64_t>(size) * kPrime1);
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        const std::uint64_t word = RotateLeft(Word(bytes + at) * kPrime2, 31) * kPrime1;
        digest = RotateLeft(digest ^ word, 27) * kPrime1 + kPrime4;
    }
    for (; at < size; ++at) {
        digest = RotateLeft(digest ^ (bytes[at] * kPrime3), 11) * kPrime1;
    }
    digest ^= digest >> 33;
    digest *= kPrime2;
    digest ^= digest >> 29;
    digest *= kPrime3;
    digest ^= digest >> 32;
    return digest;
}

CSong::SToneFile UToneFileIdentity::Of(const struct stat& status, const std::vector<unsigned char>& bytes)
{
    CSong::SToneFile file;
    file.mSize = static_cast<std::int64_t>(status.st_size);
    file.mModified = UFileImage::ModifiedOf(status);
    file.mDigest = Digest(bytes.data(), bytes.size());
    return file;
}

CSong::SToneFile UToneFileIdentity::Of(const std::vector<unsigned char>& image, std::int64_t modified)
{
    CSong::SToneFile file;
    file.mSize = static_cast<std::int64_t>(image.size());
    file.mModified = modified;
    file.mDigest = Digest(image.data(), image.size());
    return file;
}

std::optional<CSong::SToneFile> UToneFileIdentity::Read(int folder, const std::string& name,
                                                        std::vector<unsigned char>& bytes, std::int64_t maxSize)
{
    struct stat status {};
    if (!UFileImage::ReadAt(folder, name, bytes, maxSize, &status)) {
        return std::nullopt;
    }
    return Of(status, bytes);
}

bool UToneFileIdentity::HasSizeAndTimeOf(const struct stat& status, const CSong::SToneFile& own)
{
    return S_ISREG(status.st_mode) && static_cast<std::int64_t>(status.st_size) == own.mSize
        && UFileImage::ModifiedOf(status) == own.mModified;
}

bool UToneFileIdentity::Is(int folder, const std::string& name, const CSong::SToneFile& own, std::int64_t maxSize)
{
    // The size and time first: most files that are not own's differ there, and are not read.
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !HasSizeAndTimeOf(status, own)) {
        return false;
    }
    std::vector<unsigned char> bytes;
    const std::optional<CSong::SToneFile> file = Read(folder, name, bytes, maxSize);
    return file && *file == own;
}
