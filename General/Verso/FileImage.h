#pragma once
// Whole-file images of the song files: reading one with a size bound, and looking at its fields.

#include <cstdint>
#include <string>
#include <vector>

class UFileImage {
public:
    // Reads the whole file; false when it cannot be read or holds more than maxSize bytes.
    static bool Read(const std::string& path, std::vector<unsigned char>& bytes, std::int64_t maxSize);
    // The family text "VELT QX0 Format " at the start.
    static bool HasFamilyText(const std::vector<unsigned char>& image);
    // A little-endian signed 32-bit field; 0 when the image is too short.
    static long Long32At(const std::vector<unsigned char>& image, std::size_t offset);
};
