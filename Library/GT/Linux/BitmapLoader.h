#pragma once
// Reader of uncompressed Windows BMP files (1, 4, 8 or 24 bits per pixel; core, info and
// later info headers; bottom-up or top-down rows) into an offscreen world: 8-bit worlds
// for the indexed depths, 32-bit worlds for 24-bit files.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Library/GT/Com/Geometry.h"
#include "Library/GT/Linux/GWorld.h"

namespace GT {

class CBitmapLoader {
public:
    // A bounded view of the file's bytes; every read checks what is left.
    class CReader {
    public:
        CReader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
        std::size_t Size() const { return mSize; }
        std::size_t Position() const { return mPosition; }
        std::size_t Left() const { return mSize - mPosition; }
        bool Seek(std::uint64_t position);
        bool Skip(std::uint64_t count) { return Seek(mPosition + count); }
        bool Read8(std::uint8_t& value);
        bool Read16(std::uint16_t& value);
        bool Read32(std::uint32_t& value);
        // The next count bytes, or null when fewer are left; the position moves past them.
        const std::uint8_t* Take(std::size_t count);

    private:
        const std::uint8_t* mData;
        std::size_t mSize;
        std::size_t mPosition = 0;
    };

    virtual ~CBitmapLoader() = default;

    // Reads the file into the world; false when the file cannot be read or is no BMP this
    // reader takes, and then the world is empty.
    virtual bool ReadFile(CGWorld& world, const std::string& path);
    // The same from the bytes of a file already in memory.
    bool ReadData(CGWorld& world, const std::uint8_t* data, std::size_t size);

    // Files larger than this are refused before they are read; no picture the reader accepts
    // comes near it.
    static constexpr std::uint64_t kMaxFileSize = std::uint64_t{160} << 20;

protected:
    virtual bool LoadBitmapHeader(CReader& reader);
    virtual bool LoadColorTable(CGWorld& world, CReader& reader);
    virtual bool LoadPixels(CGWorld& world, CReader& reader);
    virtual bool Load1bitPixels(CGWorld& world, CReader& reader);
    virtual bool Load4bitPixels(CGWorld& world, CReader& reader);
    virtual bool Load8bitPixels(CGWorld& world, CReader& reader);
    virtual bool Load24bitPixels(CGWorld& world, CReader& reader);

    // Bytes of one stored row for the current bit count and width.
    std::uint64_t FileRowBytes() const;
    // The world row that stored row y goes to.
    int WorldRow(long y) const { return static_cast<int>(mIsTopDownFormat ? y : mSize.height - 1 - y); }

    bool mIsOS2Format = false;
    bool mIsTopDownFormat = false;
    CSizeT<long> mSize;
    std::uint16_t mPixelDepth = 0;
    std::uint16_t mNumColors = 0;
    std::uint32_t mOffsetToPixels = 0;
    std::uint32_t mRleCompression = 0;
    std::uint32_t mInfoHeaderSize = 0;
};

}  // namespace GT
