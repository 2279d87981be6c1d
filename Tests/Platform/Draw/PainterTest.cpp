// The vector painter the picture tool draws with: filled shapes, gradients, the clip stack,
// the copy out with straight alpha, and the PNG it writes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Draw/Painter.h"
#include "Platform/Draw/PngFile.h"

namespace {

using Draw::CPainter;
using Draw::SColour;

std::uint32_t Argb(const Draw::CImage& image, int x, int y)
{
    return image.PixelArgb(x, y);
}

// Unlike the canvas check, alpha is compared too, with the same per-channel tolerance.
bool NearArgb(std::uint32_t a, std::uint32_t b, int tolerance = 2)
{
    for (int shift : {0, 8, 16, 24})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

}  // namespace

TEST(PainterTest, RefusesSizesAnImageCannotHold)
{
    // Each size is refused; drawing on the invalid painter afterwards must simply do nothing.
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-1, 5}, {Draw::CImage::kMaxSide + 1, 1}, {8192, 8192}}) {
        CPainter painter(w, h);
        EXPECT_FALSE(painter.IsValid()) << w << "x" << h;
        Draw::CImage image;
        EXPECT_FALSE(painter.CopyTo(image, Draw::EPixelFormat::Rgb32));
        painter.Rect(0, 0, 1, 1);  // drawing on an invalid painter does nothing
        painter.Fill(SColour::Hex(0xff0000));
    }
}

TEST(PainterTest, FillsShapesAndKeepsTheRestTransparent)
{
    CPainter painter(20, 20);
    ASSERT_TRUE(painter.IsValid());
    painter.Rect(0, 0, 10, 20);
    painter.Fill(SColour::Hex(0x102030));
    painter.Circle(15, 15, 3);
    painter.Fill(SColour::Hex(0xffffff));
    Draw::CImage image;
    ASSERT_TRUE(painter.CopyTo(image, Draw::EPixelFormat::Argb32));
    EXPECT_EQ(Argb(image, 5, 5), 0xFF102030u);
    EXPECT_EQ(Argb(image, 15, 15), 0xFFFFFFFFu);
    // Only alpha is checked where nothing was drawn, since its colour does not matter.
    EXPECT_EQ(Argb(image, 15, 2) >> 24, 0u);

    // The opaque copy drops alpha; what nothing covered is black.
    ASSERT_TRUE(painter.CopyTo(image, Draw::EPixelFormat::Rgb32));
    EXPECT_EQ(image.Row32(5)[5] & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(image.Row32(2)[15] & 0xFFFFFF, 0u);
    // The painter copies out only to the two 32-bit formats.
    EXPECT_FALSE(painter.CopyTo(image, Draw::EPixelFormat::Indexed8));
}

TEST(PainterTest, HalfTransparentColoursComeOutStraight)
{
    CPainter painter(4, 4);
    painter.Rect(0, 0, 4, 4);
    // Alpha 0.5 comes out as 0x80, and the colour stays at full strength; a premultiplied copy
    // would read 0x60, 0x40, 0x20.
    painter.Fill(SColour::Hex(0xc08040, 0.5));
    Draw::CImage image;
    ASSERT_TRUE(painter.CopyTo(image, Draw::EPixelFormat::Argb32));
    EXPECT_TRUE(NearArgb(Argb(image, 1, 1), 0x80C08040u)) << std::hex << Argb(image, 1, 1);
}

TEST(PainterTest, GradientRunsFromTopToBottomWithinTheClip)
{
    CPainter painter(10, 100);
    // Save and Restore bracket the clip, so it is gone again before the copy.
    painter.Save();
    painter.Rect(0, 0, 5, 100);
    painter.Clip();
    painter.Rect(0, 0, 10, 100);
    painter.FillVertical(0, 100, SColour::Hex(0x000000), SColour::Hex(0xffffff));
    painter.Restore();
    Draw::CImage image;
    ASSERT_TRUE(painter.CopyTo(image, Draw::EPixelFormat::Argb32));
    // Each row takes the gradient at its centre: row 0 at 0.5/100 × 255 ≈ 1, row 50 at 50.5/100 ×
    // 255 ≈ 0x80, row 99 at 99.5/100 × 255 ≈ 0xFD.
    EXPECT_TRUE(NearArgb(Argb(image, 2, 0), 0xFF010101u));
    EXPECT_TRUE(NearArgb(Argb(image, 2, 50), 0xFF808080u));
    EXPECT_TRUE(NearArgb(Argb(image, 2, 99), 0xFFFDFDFDu));
    EXPECT_EQ(Argb(image, 7, 50) >> 24, 0u) << "outside the clip";
}

TEST(PainterTest, WritesAPngThatReadsBackTheSame)
{
    CPainter painter(16, 8);
    // The shifted origin moves the rectangle to columns 8 to 15, so (12, 4) is filled and (3, 4)
    // stays transparent.
    painter.Translate(8, 0);
    painter.Rect(0, 0, 8, 8);
    painter.Fill(SColour::Hex(0x3c4452));
    // The file is written to the temporary folder and removed once it has been read back.
    const std::string path = (std::filesystem::temp_directory_path() / "qx-painter-test.png").string();
    ASSERT_TRUE(painter.WritePng(path));
    Draw::CImage image;
    ASSERT_TRUE(Draw::ReadPngFile(path, image));
    std::filesystem::remove(path);
    EXPECT_EQ(image.Width(), 16);
    EXPECT_EQ(Argb(image, 12, 4), 0xFF3C4452u);
    EXPECT_EQ(Argb(image, 3, 4) >> 24, 0u);
    // A path in a folder that does not exist makes WritePng answer false.
    EXPECT_FALSE(painter.WritePng("/nonexistent-folder/x.png"));
}
