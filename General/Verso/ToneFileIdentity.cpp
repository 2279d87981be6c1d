#include "General/Verso/ToneFileIdentity.h"

#include "General/Verso/FileImage.h"
#include "General/Verso/ToneFile.h"

#include <algorithm>
#include <utility>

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

// The head's bytes that the reader keeps nothing of: the kind and product texts, and the fields
// it steps over. A head written anew holds the writer's fixed values there.
constexpr std::pair<std::size_t, std::size_t> kIgnoredInHead[] = {{16, 48}, {52, 56}, {62, 69}, {71, 72}};

// Where the head holds the loop code.
constexpr std::size_t kLoopCodeAt = 69;

// The most bytes after the samples kept for a tone to be put back byte for byte.
constexpr std::size_t kKeptTail = 4096;

// Where a tone file's samples end: after the head, as many as its frame fields say; the whole
// file when they say nothing sensible.
std::size_t SamplesEnd(const std::vector<unsigned char>& bytes)
{
    if (bytes.size() < static_cast<std::size_t>(CToneFile::kHeadSize)) {
        return bytes.size();
    }
    const std::int64_t start = UFileImage::Long32At(bytes, 72);
    const std::int64_t end = UFileImage::Long32At(bytes, 80);
    const std::int64_t frames = end - start + 1;
    const std::int64_t samplesEnd = CToneFile::kHeadSize + 2 * frames;
    return frames <= 0 || samplesEnd > static_cast<std::int64_t>(bytes.size()) ? bytes.size()
                                                                               : static_cast<std::size_t>(samplesEnd);
}

// The file's identity, with what a file made anew from its tone would not hold.
CSong::SToneFile IdentityOf(const std::vector<unsigned char>& bytes, std::int64_t size, std::int64_t modified)
{
    CSong::SToneFile file;
    file.mSize = size;
    file.mModified = modified;
    file.mDigest = Digest(bytes);
    const std::size_t head = std::min(bytes.size(), static_cast<std::size_t>(CToneFile::kHeadSize));
    file.mHead.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head));
    // Bytes after the samples are kept only as many as a file's head: a card's file with a tail
    // of megabytes is not held in memory for every slot for the sake of them.
    const std::size_t samplesEnd = SamplesEnd(bytes);
    if (bytes.size() - samplesEnd <= kKeptTail) {
        file.mTail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(samplesEnd), bytes.end());
    }
    return file;
}

} // namespace

CSong::SToneFile UToneFileIdentity::Of(const struct stat& status, const std::vector<unsigned char>& bytes)
{
    return IdentityOf(bytes, static_cast<std::int64_t>(status.st_size), UFileImage::ModifiedOf(status));
}

CSong::SToneFile UToneFileIdentity::Of(const std::vector<unsigned char>& image, std::int64_t modified)
{
    return IdentityOf(image, static_cast<std::int64_t>(image.size()), modified);
}

bool UToneFileIdentity::Restore(std::vector<unsigned char>& image, const CSong::SToneFile& own,
                                const std::vector<double>& samples)
{
    const std::size_t head = static_cast<std::size_t>(CToneFile::kHeadSize);
    if (own.mHead.size() != head || image.size() != head + 2 * samples.size()) {
        return false;
    }
    for (const auto& [from, to] : kIgnoredInHead) {
        std::copy(own.mHead.begin() + static_cast<std::ptrdiff_t>(from), own.mHead.begin() + static_cast<std::ptrdiff_t>(to),
                  image.begin() + static_cast<std::ptrdiff_t>(from));
    }
    // Every code the reader knows no loop of reads as the same loop, which is written with a code
    // of its own: the file's code is the one it had.
    const auto& loops = CToneFile::LoopTypeTable();
    if (loops.ToSecond(own.mHead[kLoopCodeAt]) == loops.ToSecond(image[kLoopCodeAt])) {
        image[kLoopCodeAt] = own.mHead[kLoopCodeAt];
    }
    // The value the reader makes of a stored -32768, and that alone.
    const double lowest = -32768.0 / 32767.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] == lowest) {
            image[head + 2 * i] = 0x00;
            image[head + 2 * i + 1] = 0x80;
        }
    }
    image.insert(image.end(), own.mTail.begin(), own.mTail.end());
    return HasBytesOf(Of(image, 0), own);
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
