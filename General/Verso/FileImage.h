#pragma once
// Whole-file images of the song files: reading one with a size bound, and looking at its fields.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class UFileImage {
public:
    // Opens the file at path (open flags O_RDONLY or O_RDWR) only when it is a regular file
    // itself: a link in its place is not followed, and a FIFO or device is never waited on.
    // The descriptor, or -1 with errno set (ELOOP for a link, EINVAL for anything not a file).
    static int OpenRegular(const std::string& path, int flags);
    // A stream on the file at path under the same rule; false (and the stream failed) else.
    static bool OpenStream(std::ifstream& stream, const std::string& path);
    static bool OpenStream(std::ofstream& stream, const std::string& path);

    // Reads the whole file; false when it cannot be read or holds more than maxSize bytes.
    static bool Read(const std::string& path, std::vector<unsigned char>& bytes, std::int64_t maxSize);
    // The family text "VELT QX0 Format " at the start.
    static bool HasFamilyText(const std::vector<unsigned char>& image);
    // A little-endian signed 32-bit field; 0 when the image is too short.
    static long Long32At(const std::vector<unsigned char>& image, std::size_t offset);
};
