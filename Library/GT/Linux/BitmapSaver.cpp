/*
 * Builds the whole BMP in memory and writes it in one go. It puts a 14-byte file header, a 40-byte
 * info header, the colour table for 8-bit worlds, and then the rows from the world's bottom up,
 * each padded to a multiple of 4 bytes.
 */
#include "Library/GT/Linux/BitmapSaver.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace GT {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Little-endian, low byte first: 0x1234 is written as 0x34 0x12.
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// 72 pixels per inch, in pixels per metre.
constexpr std::uint32_t kResolution = 2835;

}  // namespace

bool CBitmapSaver::WriteFile(const CGWorld& world, const std::string& path) const
{
    const Draw::CImage* image = world.PixMap();
    if (image == nullptr)
        return false;
    const bool indexed = image->Format() == Draw::EPixelFormat::Indexed8;
    const std::uint32_t width = static_cast<std::uint32_t>(image->Width());
    const std::uint32_t height = static_cast<std::uint32_t>(image->Height());
    // For width 5, 8-bit rows take 8 bytes, and 24-bit rows take 15 bytes padded to 16.
    const std::uint32_t rowBytes = indexed ? (width + 3) & ~3u : (width * 3 + 3) & ~3u;
    const std::uint32_t tableBytes = indexed ? 256 * 4 : 0;
    // Pixel data starts after both headers and, for 8-bit worlds, the 1024-byte table: offset
    // 1078.
    const std::uint32_t offset = 14 + 40 + tableBytes;
    const std::uint32_t imageBytes = rowBytes * height;

    std::vector<std::uint8_t> out;
    out.reserve(offset + imageBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + imageBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height);
    Put16(out, 1);
    Put16(out, indexed ? 8 : 24);
    Put32(out, 0);
    Put32(out, imageBytes);
    Put32(out, kResolution);
    Put32(out, kResolution);
    // The colour count is the full 256 for indexed worlds and 0 for 24-bit files.
    Put32(out, indexed ? 256 : 0);
    Put32(out, 0);
    if (indexed)
        for (const Draw::SRgb16& c : image->ColorTable()) {
            // Keeps the top byte of each 16-bit component, so 65535 becomes 255; each entry is
            // written as blue, green, red, reserved.
            out.push_back(static_cast<std::uint8_t>(c.blue >> 8));
            out.push_back(static_cast<std::uint8_t>(c.green >> 8));
            out.push_back(static_cast<std::uint8_t>(c.red >> 8));
            out.push_back(0);
        }
    // y counts down from height - 1 to 0, so the world's bottom row is written first.
    for (std::uint32_t y = height; y-- > 0;) {
        const std::size_t rowStart = out.size();
        if (indexed) {
            const std::uint8_t* row = image->Row(static_cast<int>(y));
            out.insert(out.end(), row, row + width);
        } else {
            const std::uint32_t* row = image->Row32(static_cast<int>(y));
            for (std::uint32_t x = 0; x < width; ++x) {
                // Writes blue, green, red from 0x00RRGGBB; the top byte is dropped.
                out.push_back(static_cast<std::uint8_t>(row[x]));
                out.push_back(static_cast<std::uint8_t>(row[x] >> 8));
                out.push_back(static_cast<std::uint8_t>(row[x] >> 16));
            }
        }
        // Zero bytes pad each row out to rowBytes.
        out.resize(rowStart + rowBytes, 0);
    }

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file && file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()))
        && file.flush())
        return true;
    file.close();
    std::remove(path.c_str());
    return false;
}

}  // namespace GT
