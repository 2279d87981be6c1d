#pragma once
// An image the program owns: 8-bit indexed pixels with a 256-entry palette, or 32-bit
// pixels. It stands in for an offscreen graphics world; Draw::CCanvas turns it into
// something cairo can draw, so nothing here needs a toolkit header.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Draw {

// A palette entry with 16-bit components; an 8-bit component c is stored as c * 257.
struct SRgb16 {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    friend bool operator==(const SRgb16&, const SRgb16&) = default;
};

enum class EPixelFormat {
    Indexed8,  // one palette index per pixel
    Rgb32,     // one 32-bit word per pixel, 0x00RRGGBB; the top byte is spare
    Argb32,    // one 32-bit word per pixel, 0xAARRGGBB, alpha not premultiplied
};

using Palette = std::array<SRgb16, 256>;

class CImage {
public:
    // Limits that keep a hostile file from asking for absurd amounts of memory; far beyond
    // any picture the editor shows.
    static constexpr int kMaxSide = 32767;
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 24;

    CImage() = default;

    // Replaces the image by a new one of the given format and size, its pixels zero and its
    // palette the standard one. False (and the image empty) for a size outside the limits
    // or when the memory cannot be had.
    bool Create(EPixelFormat format, int width, int height);
    void Clear();

    bool IsEmpty() const { return mWidth == 0; }
    EPixelFormat Format() const { return mFormat; }
    int Depth() const { return mFormat == EPixelFormat::Indexed8 ? 8 : 32; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // Bytes from one row to the next, a multiple of 4.
    std::ptrdiff_t RowBytes() const { return mRowBytes; }

    std::uint8_t* Row(int y);
    const std::uint8_t* Row(int y) const;
    std::uint32_t* Row32(int y) { return reinterpret_cast<std::uint32_t*>(Row(y)); }
    const std::uint32_t* Row32(int y) const { return reinterpret_cast<const std::uint32_t*>(Row(y)); }

    Palette& ColorTable() { return mPalette; }
    const Palette& ColorTable() const { return mPalette; }

    // The colour of a pixel as 0xAARRGGBB, alpha 0xFF for the opaque formats; an indexed
    // pixel takes the high byte of each palette component.
    std::uint32_t PixelArgb(int x, int y) const;

    // The colours an indexed image starts with: the 6 x 6 x 6 colour cube from white to
    // black in entries 0 to 215, then a grey ramp from light to black in 216 to 255.
    static const Palette& StandardPalette();

private:
    EPixelFormat mFormat = EPixelFormat::Rgb32;
    int mWidth = 0;
    int mHeight = 0;
    std::ptrdiff_t mRowBytes = 0;
    std::vector<std::uint32_t> mWords;  // rows of mRowBytes / 4 words, so 32-bit rows stay aligned
    Palette mPalette{};
};

// Copies the source rectangle of one image onto the destination rectangle of another,
// nearest pixel when the sizes differ. Both images are of one format, or the destination
// is Rgb32 and an indexed source is resolved through its palette. Parts outside either
// image are left out. False when the formats cannot be combined.
bool CopyScaled(const CImage& source, int sx, int sy, int sw, int sh,
                CImage& destination, int dx, int dy, int dw, int dh);

}  // namespace Draw
