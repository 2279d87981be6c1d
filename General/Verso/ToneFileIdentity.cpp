#include "General/Verso/ToneFileIdentity.h"

#include "General/Verso/FileImage.h"

#include <fcntl.h>
#include <functional>
#include <string_view>
#include <sys/stat.h>

namespace {

// A digest held only by this run of the program, never stored: the library's own hash of the
// bytes serves, which a changed sample anywhere changes all but surely.
std::uint64_t Digest(const std::vector<unsigned char>& bytes)
{
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace

CSong::SToneFile UToneFileIdentity::Of(const struct stat& status, const std::vector<unsigned char>& bytes)
{
    CSong::SToneFile file;
    file.mSize = static_cast<std::int64_t>(status.st_size);
    file.mModified = UFileImage::ModifiedOf(status);
    file.mDigest = Digest(bytes);
    return file;
}

CSong::SToneFile UToneFileIdentity::Of(const std::vector<unsigned char>& image, std::int64_t modified)
{
    CSong::SToneFile file;
    file.mSize = static_cast<std::int64_t>(image.size());
    file.mModified = modified;
    file.mDigest = Digest(image);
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

bool UToneFileIdentity::HasBytesOf(const CSong::SToneFile& file, const CSong::SToneFile& own)
{
    return file.mSize == own.mSize && file.mDigest == own.mDigest;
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
