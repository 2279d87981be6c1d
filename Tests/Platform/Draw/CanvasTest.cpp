// The canvas over an owned image: fills, clips, masked and blended copies, and the
// nearest-pixel copy between images.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Draw/Canvas.h"
#include "Platform/Draw/Image.h"

namespace {

// EXPECT is used rather than ASSERT, because gtest's fatal assertions can only appear in functions
// that return void.
Draw::CImage MakeTarget(int width, int height, std::uint32_t colour)
{
    Draw::CImage image;
    EXPECT_TRUE(image.Create(Draw::EPixelFormat::Rgb32, width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.Row32(y)[x] = colour;
    return image;
}

std::uint32_t At(const Draw::CImage& image, int x, int y)
{
    // Only the colour is compared; the unused top byte of an Rgb32 pixel is masked off.
    return image.Row32(y)[x] & 0xFFFFFF;
}

// A difference of up to 2 per colour channel is allowed for rounding in blends; the top byte is
// ignored.
bool NearRgb(std::uint32_t a, std::uint32_t b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 2)
            return false;
    return true;
}

}  // namespace

TEST(CanvasTest, FillsWithinTheClipAndRestoresIt)
{
    Draw::CImage target = MakeTarget(10, 10, 0x000000);
    {
        Draw::CCanvas canvas(target);
        ASSERT_TRUE(canvas.IsValid());
        // Save comes before the clip, so Restore brings back the whole-image clip for the second
        // fill.
        canvas.Save();
        // The clip covers x and y from 2 to 4: {4, 4, 5, 5} overlaps it at (4, 4), and {5, 0, 5,
        // 10} starts just past it.
        canvas.ClipToRect(Draw::SRect{2, 2, 3, 3});
        EXPECT_TRUE(canvas.IntersectsClip(Draw::SRect{4, 4, 5, 5}));
        EXPECT_FALSE(canvas.IntersectsClip(Draw::SRect{5, 0, 5, 10}));
        // A full-image fill reaches only the clipped 3 × 3 square; the 16-bit channel 0xFFFF lands
        // as 0xFF.
        canvas.FillRect(Draw::SRect{0, 0, 10, 10}, Draw::SRgb16{0xFFFF, 0, 0});
        canvas.Restore();
        EXPECT_TRUE(canvas.IntersectsClip(Draw::SRect{8, 8, 1, 1}));
        canvas.FillRect(Draw::SRect{9, 9, 1, 1}, Draw::SRgb16{0, 0, 0xFFFF});
    }
    int red = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            red += At(target, x, y) == 0xFF0000;
    // 3 × 3 pixels turned red; the blue pixel at (9, 9) lies outside the square.
    EXPECT_EQ(red, 9);
    EXPECT_EQ(At(target, 2, 2), 0xFF0000u);
    EXPECT_EQ(At(target, 9, 9), 0x0000FFu);
}

TEST(CanvasTest, MaskedAndBlendedCopies)
{
    Draw::CImage source = MakeTarget(3, 1, 0x336699);
    Draw::CImage mask;
    ASSERT_TRUE(mask.Create(Draw::EPixelFormat::Indexed8, 3, 1));
    // The mask palette: index 0 black, 1 white and 2 mid grey.
    mask.ColorTable()[0] = Draw::SRgb16{0, 0, 0};
    mask.ColorTable()[1] = Draw::SRgb16{0xFFFF, 0xFFFF, 0xFFFF};
    mask.ColorTable()[2] = Draw::SRgb16{0x8080, 0x8080, 0x8080};
    mask.Row(0)[0] = 0;
    mask.Row(0)[1] = 1;
    mask.Row(0)[2] = 2;
    Draw::CImage target = MakeTarget(4, 2, 0xFFFFFF);
    {
        Draw::CCanvas canvas(target);
        // The checks below show the three source pixels landing from (1, 1) to (3, 1), each
        // through the mask pixel at the same position.
        canvas.DrawImageMasked(source, Draw::SRect{0, 0, 3, 1}, mask, 0, 0, 1, 1);
    }
    EXPECT_EQ(At(target, 1, 1), 0x336699u);  // black lets the source through
    EXPECT_EQ(At(target, 2, 1), 0xFFFFFFu);  // white keeps what was there
    // Grey lets about half through: (0x33 + 0xFF) / 2 is 0x99, (0x66 + 0xFF) / 2 rounds to 0xB2,
    // and (0x99 + 0xFF) / 2 is 0xCC.
    EXPECT_TRUE(NearRgb(At(target, 3, 1), 0x99B2CC)) << std::hex << At(target, 3, 1);
    EXPECT_EQ(At(target, 0, 0), 0xFFFFFFu);

    Draw::CImage alpha;
    ASSERT_TRUE(alpha.Create(Draw::EPixelFormat::Argb32, 3, 1));
    // An opaque pixel, a fully transparent pixel of the same colour, and half-transparent black.
    alpha.Row32(0)[0] = 0xFF204060;
    alpha.Row32(0)[1] = 0x00204060;
    alpha.Row32(0)[2] = 0x80000000;
    Draw::CImage blended = MakeTarget(3, 1, 0xFFFFFF);
    {
        Draw::CCanvas canvas(blended);
        canvas.DrawImage(alpha, Draw::SRect{0, 0, 3, 1}, Draw::SRect{0, 0, 3, 1});
    }
    EXPECT_EQ(At(blended, 0, 0), 0x204060u);
    EXPECT_EQ(At(blended, 1, 0), 0xFFFFFFu);
    // Black at alpha 0x80 over white leaves 255 × (1 − 128/255), which is 127, or 0x7F.
    EXPECT_TRUE(NearRgb(At(blended, 2, 0), 0x7F7F7F)) << std::hex << At(blended, 2, 0);
}

TEST(CanvasTest, OnlyOpaqueWordImagesTakeACanvas)
{
    // Indexed and alpha images are both refused; the fill on the invalid canvas must leave the
    // zeroed pixel untouched.
    for (const auto format : {Draw::EPixelFormat::Indexed8, Draw::EPixelFormat::Argb32}) {
        Draw::CImage image;
        ASSERT_TRUE(image.Create(format, 2, 2));
        Draw::CCanvas canvas(image);
        EXPECT_FALSE(canvas.IsValid());
        canvas.FillRect(Draw::SRect{0, 0, 2, 2}, Draw::SRgb16{0xFFFF, 0xFFFF, 0xFFFF});
        EXPECT_EQ(image.Row(0)[0], 0);
    }
    Draw::CImage empty;
    EXPECT_FALSE(Draw::CCanvas(empty).IsValid());
    // A null cairo context gives an invalid canvas, just like an empty image.
    EXPECT_FALSE(Draw::CCanvas(static_cast<cairo_t*>(nullptr)).IsValid());
}

TEST(ImageTest, SizesOutsideTheLimitsAreRefused)
{
    struct Case {
        int width, height;
        bool ok;
    };
    // A side must be from 1 to 32767, and the area is also capped: 4096 × 4096 passes, but 4097 ×
    // 4096 does not.
    const Case cases[] = {
        {1, 1, true},         {0, 5, false},       {5, -1, false},
        {32767, 1, true},     {32768, 1, false},   {4096, 4096, true},
        {4097, 4096, false},  {-32768, -2, false},
    };
    for (const Case& c : cases) {
        Draw::CImage image;
        EXPECT_EQ(image.Create(Draw::EPixelFormat::Argb32, c.width, c.height), c.ok) << c.width << "x" << c.height;
        EXPECT_EQ(image.IsEmpty(), !c.ok);
    }
    Draw::CImage image;
    ASSERT_TRUE(image.Create(Draw::EPixelFormat::Indexed8, 5, 3));
    // A 5-pixel row of one byte per pixel is padded to 8 bytes.
    EXPECT_EQ(image.RowBytes(), 8);
    // A new indexed image gets the standard palette, with entry 0 white and entries 215 and 255
    // both black.
    EXPECT_EQ(image.ColorTable(), Draw::CImage::StandardPalette());
    EXPECT_EQ(image.ColorTable()[0], (Draw::SRgb16{0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(image.ColorTable()[215], (Draw::SRgb16{0, 0, 0}));
    EXPECT_EQ(image.ColorTable()[255], (Draw::SRgb16{0, 0, 0}));
}

TEST(ImageTest, CopyScaledResolvesIndexedPixels)
{
    Draw::CImage indexed;
    ASSERT_TRUE(indexed.Create(Draw::EPixelFormat::Indexed8, 2, 2));
    indexed.Row(0)[1] = 215;
    indexed.Row(1)[0] = 5;
    Draw::CImage words = MakeTarget(4, 4, 0x123456);
    // Doubling turns each source pixel into a 2 × 2 block: (0, 0) comes from index 0, (3, 1) from
    // source (1, 0), which is 215, and (1, 3) from source (0, 1), which is 5.
    ASSERT_TRUE(Draw::CopyScaled(indexed, 0, 0, 2, 2, words, 0, 0, 4, 4));
    EXPECT_EQ(At(words, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(At(words, 3, 1), 0x000000u);
    EXPECT_EQ(At(words, 1, 3), 0xFFFF00u);  // entry 5: full red and green, blue at zero
    Draw::CImage back;
    ASSERT_TRUE(back.Create(Draw::EPixelFormat::Indexed8, 4, 4));
    // A copy into an indexed image is refused.
    EXPECT_FALSE(Draw::CopyScaled(words, 0, 0, 4, 4, back, 0, 0, 4, 4));
    // Blocks partly outside either image copy what overlaps.
    Draw::CImage small = MakeTarget(2, 2, 0);
    // Both rectangles reach past their images, yet the copy succeeds for the part that overlaps.
    EXPECT_TRUE(Draw::CopyScaled(words, -3, -3, 10, 10, small, -1, 0, 5, 5));
}
