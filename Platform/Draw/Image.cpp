/*
 * Holds an image's pixels as rows of 32-bit words whatever the format, and gives each new image a
 * palette built once. Create sizes and zeroes the rows, Row and Row32 address them, PixelArgb
 * reads one pixel as a colour, and CopyScaled moves a rectangle between two images by
 * nearest-pixel sampling.
 */
#include "Platform/Draw/Image.h"

#include <new>

namespace Draw {

namespace {

Palette MakeStandardPalette()
{
    Palette palette{};
    int index = 0;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                // Step 0 gives 65535 and step 5 gives 0, so entry r * 36 + g * 6 + b runs from
                // white at 0 to black at 215.
                auto level = [](int step) { return static_cast<std::uint16_t>((255 - 51 * step) * 257); };
                palette[index++] = SRgb16{level(r), level(g), level(b)};
            }
    // The 40 entries left take i from 0 to 39: i = 0 gives 65535, i = 20 gives 19 * 255 / 39 =
    // 124, so 31868, and i = 39 gives 0.
    for (int i = 0; index < 256; ++i, ++index) {
        const auto grey = static_cast<std::uint16_t>((39 - i) * 255 / 39 * 257);
        palette[index] = SRgb16{grey, grey, grey};
    }
    return palette;
}

}  // namespace

const Palette& CImage::StandardPalette()
{
    static const Palette sPalette = MakeStandardPalette();
    return sPalette;
}

bool CImage::Create(EPixelFormat format, int width, int height)
{
    // Cleared first, so each failing return leaves the image empty.
    Clear();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide
        || std::int64_t{width} * height > kMaxPixels)
        return false;
    const std::ptrdiff_t bytesPerPixel = format == EPixelFormat::Indexed8 ? 1 : 4;
    // Rounded up to whole words: an indexed row 5 pixels wide takes 8 bytes.
    const std::ptrdiff_t rowBytes = (width * bytesPerPixel + 3) & ~std::ptrdiff_t{3};
    try {
        mWords.assign(static_cast<std::size_t>(rowBytes / 4 * height), 0u);
    } catch (const std::bad_alloc&) {
        mWords.clear();
        return false;
    }
    mFormat = format;
    mWidth = width;
    mHeight = height;
    mRowBytes = rowBytes;
    mPalette = StandardPalette();
    return true;
}

void CImage::Clear()
{
    mWords.clear();
    mWords.shrink_to_fit();
    mWidth = mHeight = 0;
    mRowBytes = 0;
}

std::uint8_t* CImage::Row(int y)
{
    return reinterpret_cast<std::uint8_t*>(mWords.data()) + y * mRowBytes;
}

const std::uint8_t* CImage::Row(int y) const
{
    return reinterpret_cast<const std::uint8_t*>(mWords.data()) + y * mRowBytes;
}

std::uint32_t CImage::PixelArgb(int x, int y) const
{
    switch (mFormat) {
    case EPixelFormat::Indexed8: {
        const SRgb16& c = mPalette[Row(y)[x]];
        return 0xFF000000u | std::uint32_t(c.red >> 8) << 16 | std::uint32_t(c.green >> 8) << 8
               | std::uint32_t(c.blue >> 8);
    }
    case EPixelFormat::Rgb32:
        return 0xFF000000u | (Row32(y)[x] & 0x00FFFFFFu);
    case EPixelFormat::Argb32:
        return Row32(y)[x];
    }
    return 0;
}

bool CopyScaled(const CImage& source, int sx, int sy, int sw, int sh,
                CImage& destination, int dx, int dy, int dw, int dh)
{
    const bool sameFormat = source.Format() == destination.Format();
    // An indexed or Argb32 source goes into Rgb32 through PixelArgb, losing any alpha; any other
    // pair of differing formats is refused.
    const bool resolve = !sameFormat && destination.Format() == EPixelFormat::Rgb32;
    if (!sameFormat && !resolve)
        return false;
    if (source.IsEmpty() || destination.IsEmpty() || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return true;
    for (int j = 0; j < dh; ++j) {
        const std::int64_t ty = std::int64_t{dy} + j;
        // Each target pixel samples the source at its centre: 4 rows shrunk to 2 read sy + 1 and
        // sy + 3, and 2 stretched to 4 read sy, sy, sy + 1, sy + 1.
        const std::int64_t fy = sy + (std::int64_t{2} * j + 1) * sh / (std::int64_t{2} * dh);
        if (ty < 0 || ty >= destination.Height() || fy < 0 || fy >= source.Height())
            continue;
        for (int i = 0; i < dw; ++i) {
            const std::int64_t tx = std::int64_t{dx} + i;
            const std::int64_t fx = sx + (std::int64_t{2} * i + 1) * sw / (std::int64_t{2} * dw);
            if (tx < 0 || tx >= destination.Width() || fx < 0 || fx >= source.Width())
                continue;
            const int x = static_cast<int>(fx), y = static_cast<int>(fy);
            const int tX = static_cast<int>(tx), tY = static_cast<int>(ty);
            if (resolve)
                destination.Row32(tY)[tX] = source.PixelArgb(x, y) & 0x00FFFFFFu;
            else if (source.Format() == EPixelFormat::Indexed8)
                destination.Row(tY)[tX] = source.Row(y)[x];
            else
                destination.Row32(tY)[tX] = source.Row32(y)[x];
        }
    }
    return true;
}

}  // namespace Draw
