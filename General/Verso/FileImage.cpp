#include "General/Verso/FileImage.h"

#include "General/Verso/QxFile.h"

#include <cstring>
#include <fstream>

bool UFileImage::Read(const std::string& path, std::vector<unsigned char>& bytes, std::int64_t maxSize)
{
    std::ifstream stream(path, std::ios::in | std::ios::binary);
    if (!stream.is_open()) {
        return false;
    }
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    stream.seekg(0, std::ios::beg);
    if (end == std::istream::pos_type(-1) || !stream || static_cast<std::int64_t>(end) > maxSize) {
        return false;
    }
    std::vector<unsigned char> read(static_cast<std::size_t>(end));
    if (!read.empty() && !stream.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(read.size()))) {
        return false;
    }
    // Nothing may follow: a file that grew since its size was taken is not the one we measured.
    if (stream.peek() != std::char_traits<char>::eof()) {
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
