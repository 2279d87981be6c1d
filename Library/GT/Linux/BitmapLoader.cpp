/*
 * Decodes a BMP held wholly in memory. ReadFile loads the file's bytes under a size cap and hands
 * them to ReadData. ReadData parses the header into the loader's fields, creates the world, then
 * reads the colour table and the pixel rows through a CReader that bounds every access by the byte
 * count. LoadBitmapHeader must run first, since the table, pixel and row-size code all read the
 * fields it sets. It also checks that the table and every pixel row fit inside the data.
 */
#include "Library/GT/Linux/BitmapLoader.h"

#include <fstream>
#include <new>
#include <vector>

namespace GT {

bool CBitmapLoader::CReader::Seek(std::uint64_t position)
{
    // The position may equal the size, which leaves nothing to read; a later position is refused
    // and the position stays where it was.
    if (position > mSize)
        return false;
    mPosition = static_cast<std::size_t>(position);
    return true;
}

bool CBitmapLoader::CReader::Read8(std::uint8_t& value)
{
    const std::uint8_t* p = Take(1);
    if (p == nullptr)
        return false;
    value = p[0];
    return true;
}

bool CBitmapLoader::CReader::Read16(std::uint16_t& value)
{
    const std::uint8_t* p = Take(2);
    if (p == nullptr)
        return false;
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
    value = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    return true;
}

bool CBitmapLoader::CReader::Read32(std::uint32_t& value)
{
    const std::uint8_t* p = Take(4);
    if (p == nullptr)
        return false;
    value = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    return true;
}

const std::uint8_t* CBitmapLoader::CReader::Take(std::size_t count)
{
    // Left() cannot underflow, because Seek and Take keep the position at most the size.
    if (count > Left())
        return nullptr;
    const std::uint8_t* p = mData + mPosition;
    mPosition += count;
    return p;
}

bool CBitmapLoader::ReadFile(CGWorld& world, const std::string& path)
{
    // The world is emptied first, so every false return leaves it empty. The size check comes
    // before the buffer is allocated, and an allocation failure becomes a plain false.
    world.Destroy();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileSize)
        return false;
    file.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
        return false;
    return ReadData(world, bytes.data(), bytes.size());
}

bool CBitmapLoader::ReadData(CGWorld& world, const std::uint8_t* data, std::size_t size)
{
    world.Destroy();
    if (data == nullptr)
        return false;
    CReader reader(data, size);
    if (!LoadBitmapHeader(reader))
        return false;
    // Depth 24 becomes a 32-bit world; each indexed depth becomes an 8-bit world holding palette
    // indexes.
    if (!world.Create(mPixelDepth == 24 ? 32 : 8, CRectT<long>(0, 0, mSize.width, mSize.height)))
        return false;
    // Only 24-bit files have mNumColors 0 and skip the table. On failure the world is destroyed
    // again, so a half-filled picture is never returned.
    if ((mNumColors != 0 && !LoadColorTable(world, reader)) || !LoadPixels(world, reader)) {
        world.Destroy();
        return false;
    }
    return true;
}

std::uint64_t CBitmapLoader::FileRowBytes() const
{
    const std::uint64_t bits = std::uint64_t(mSize.width) * mPixelDepth;
    // Rows are padded to whole 32-bit words. Width 5 at 24 bits is 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes; width 10 at 1 bit is one word, 4 bytes. 64-bit arithmetic keeps width
    // times depth from overflowing.
    return (bits + 31) / 32 * 4;
}

bool CBitmapLoader::LoadBitmapHeader(CReader& reader)
{
    // Every field is reset first, so nothing from an earlier file survives a failed parse.
    mIsOS2Format = false;
    mIsTopDownFormat = false;
    mSize = CSizeT<long>();
    mPixelDepth = 0;
    mNumColors = 0;
    mOffsetToPixels = 0;
    mRleCompression = 0;
    mInfoHeaderSize = 0;

    std::uint8_t b = 0, m = 0;
    std::uint32_t fileSize = 0, reserved = 0;
    // The 14-byte file header: signature, file size and reserved word (both unused), and the pixel
    // offset; then the info header's size, which picks the layout.
    if (!reader.Read8(b) || !reader.Read8(m) || b != 'B' || m != 'M')
        return false;
    if (!reader.Read32(fileSize) || !reader.Read32(reserved) || !reader.Read32(mOffsetToPixels)
        || !reader.Read32(mInfoHeaderSize))
        return false;

    std::uint32_t colorsUsed = 0;
    // The 12-byte core header has unsigned 16-bit width and height, so these files are always
    // bottom-up.
    if (mInfoHeaderSize == 12) {
        mIsOS2Format = true;
        std::uint16_t width = 0, height = 0, planes = 0;
        if (!reader.Read16(width) || !reader.Read16(height) || !reader.Read16(planes) || !reader.Read16(mPixelDepth))
            return false;
        mSize = CSizeT<long>(width, height);
    } else {
        // Later headers (108 and 124 bytes) begin with the 40-byte layout; shorter ones other
        // than the core header do not carry it.
        if (mInfoHeaderSize < 40)
            return false;
        std::uint32_t width = 0, height = 0, imageSize = 0, xResolution = 0, yResolution = 0, important = 0;
        std::uint16_t planes = 0;
        if (!reader.Read32(width) || !reader.Read32(height) || !reader.Read16(planes) || !reader.Read16(mPixelDepth)
            || !reader.Read32(mRleCompression) || !reader.Read32(imageSize) || !reader.Read32(xResolution)
            || !reader.Read32(yResolution) || !reader.Read32(colorsUsed) || !reader.Read32(important))
            return false;
        // Width is read as signed, so a width with the top bit set turns negative and fails the
        // positive-size check below.
        const auto signedWidth = static_cast<std::int32_t>(width);
        // Height is widened to 64 bits before negating, so even the most negative 32-bit value
        // negates without overflow; a negative height means rows are stored top to bottom.
        auto signedHeight = static_cast<std::int64_t>(static_cast<std::int32_t>(height));
        if (signedHeight < 0) {
            mIsTopDownFormat = true;
            signedHeight = -signedHeight;
        }
        mSize = CSizeT<long>(signedWidth, static_cast<long>(signedHeight));
    }

    if (mPixelDepth != 1 && mPixelDepth != 4 && mPixelDepth != 8 && mPixelDepth != 24)
        return false;
    // Run-length and bit-field files are not read.
    if (mRleCompression != 0)
        return false;
    if (mSize.width <= 0 || mSize.height <= 0 || mSize.width > Draw::CImage::kMaxSide
        || mSize.height > Draw::CImage::kMaxSide
        || std::int64_t{mSize.width} * mSize.height > Draw::CImage::kMaxPixels)
        return false;

    if (mPixelDepth != 24) {
        // A zero colour count means the full table for the depth, for example 16 entries at 4
        // bits; a declared count above 256 is refused.
        const std::uint32_t count = colorsUsed != 0 ? colorsUsed : std::uint32_t{1} << mPixelDepth;
        if (count > 256)
            return false;
        mNumColors = static_cast<std::uint16_t>(count);
        // The table follows the info header whatever its declared size.
        const std::uint64_t tableEnd = 14 + std::uint64_t{mInfoHeaderSize} + std::uint64_t{count} * (mIsOS2Format ? 3 : 4);
        if (tableEnd > reader.Size())
            return false;
    }
    // Every padded row must fit between the pixel offset and the end of the data.
    const std::uint64_t pixelsEnd = std::uint64_t{mOffsetToPixels} + FileRowBytes() * std::uint64_t(mSize.height);
    if (pixelsEnd > reader.Size())
        return false;
    return true;
}

bool CBitmapLoader::LoadColorTable(CGWorld& world, CReader& reader)
{
    Draw::CImage* image = world.PixMap();
    if (image == nullptr || !reader.Seek(14 + std::uint64_t{mInfoHeaderSize}))
        return false;
    // Entries are blue, green, red, plus a reserved byte outside the core format. 8-bit components
    // are multiplied by 257, so 255 becomes 65535. Only as many entries as the world's table holds
    // are filled.
    Draw::Palette& table = image->ColorTable();
    for (std::size_t i = 0; i < mNumColors && i < table.size(); ++i) {
        std::uint8_t blue = 0, green = 0, red = 0, reserved = 0;
        if (!reader.Read8(blue) || !reader.Read8(green) || !reader.Read8(red))
            return false;
        if (!mIsOS2Format && !reader.Read8(reserved))
            return false;
        table[i] = Draw::SRgb16{static_cast<std::uint16_t>(red * 257), static_cast<std::uint16_t>(green * 257),
                                static_cast<std::uint16_t>(blue * 257)};
    }
    return true;
}

bool CBitmapLoader::LoadPixels(CGWorld& world, CReader& reader)
{
    // Reading starts at the stored pixel offset, not where the table ended.
    if (world.PixMap() == nullptr || !reader.Seek(mOffsetToPixels))
        return false;
    switch (mPixelDepth) {
    case 1: return Load1bitPixels(world, reader);
    case 4: return Load4bitPixels(world, reader);
    case 8: return Load8bitPixels(world, reader);
    case 24: return Load24bitPixels(world, reader);
    default: return true;
    }
}

namespace {

// Hands each file row, bottom-up or top-down as the file stores it, to
// convertRow together with its row number; false when the data ends early.
template <class F>
bool ForEachFileRow(CBitmapLoader::CReader& reader, std::uint64_t rowBytes, long height, F&& convertRow)
{
    for (long y = 0; y < height; ++y) {
        // Each row is taken whole, padding included, so the next row starts at its word-aligned
        // place.
        const std::uint8_t* in = reader.Take(static_cast<std::size_t>(rowBytes));
        if (in == nullptr)
            return false;
        convertRow(y, in);
    }
    return true;
}

}  // namespace

bool CBitmapLoader::Load1bitPixels(CGWorld& world, CReader& reader)
{
    Draw::CImage& image = *world.PixMap();
    return ForEachFileRow(reader, FileRowBytes(), mSize.height, [&](long y, const std::uint8_t* in) {
        std::uint8_t* out = image.Row(WorldRow(y));
        for (long x = 0; x < mSize.width; ++x)
            out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
    });
}

bool CBitmapLoader::Load4bitPixels(CGWorld& world, CReader& reader)
{
    Draw::CImage& image = *world.PixMap();
    return ForEachFileRow(reader, FileRowBytes(), mSize.height, [&](long y, const std::uint8_t* in) {
        std::uint8_t* out = image.Row(WorldRow(y));
        for (long x = 0; x < mSize.width; ++x)
            out[x] = (x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4);
    });
}

bool CBitmapLoader::Load8bitPixels(CGWorld& world, CReader& reader)
{
    Draw::CImage& image = *world.PixMap();
    return ForEachFileRow(reader, FileRowBytes(), mSize.height, [&](long y, const std::uint8_t* in) {
        std::uint8_t* out = image.Row(WorldRow(y));
        for (long x = 0; x < mSize.width; ++x)
            out[x] = in[x];
    });
}

bool CBitmapLoader::Load24bitPixels(CGWorld& world, CReader& reader)
{
    Draw::CImage& image = *world.PixMap();
    return ForEachFileRow(reader, FileRowBytes(), mSize.height, [&](long y, const std::uint8_t* in) {
        std::uint32_t* out = image.Row32(WorldRow(y));
        for (long x = 0; x < mSize.width; ++x, in += 3)
            out[x] = std::uint32_t{in[2]} << 16 | std::uint32_t{in[1]} << 8 | in[0];
    });
}

}  // namespace GT
