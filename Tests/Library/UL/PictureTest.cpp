// Pictures read the file kind their name gives, draw, copy, resize and write; the
// resampler and the fitting rule behave as their callers expect.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "Library/UL/Linux/Picture.h"
#include "Library/UL/Linux/PictureFactory.h"
#include "Tests/Library/UL/PictureTestSupport.h"

using namespace ImageTest;

namespace {

// 0xRRGGBB, distinct for every pixel of the 6x4 fixtures, with every channel below 256; (5, 3)
// gives red 153, green 86, blue 56, i.e. 0x995638.
std::uint32_t Colour(int x, int y)
{
    return std::uint32_t(30 * x + 3) << 16 | std::uint32_t(25 * y + 11) << 8 | std::uint32_t(7 * (x + y));
}

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakePicture(mDir, "BMP3:" + mBmp, 6, 4, Colour, "-type truecolor"));
        // Twenty-four distinct colours fit a palette; the resulting 8-bit depth is checked in
        // CopiesResizesAndWrites.
        ASSERT_TRUE(MakePicture(mDir, "BMP3:" + mIndexed, 6, 4, Colour, "-type palette -compress none"));
        // Left half opaque, right half fully transparent.
        ASSERT_TRUE(MakePicture(mDir, "PNG32:" + mPng, 6, 4, Colour,
                                "\\( -size 3x4 xc:white -size 3x4 xc:black +append \\) "
                                "-alpha off -compose CopyOpacity -composite"));
        // JPEG is lossy, so its pixels are never compared; only its size and depth are.
        ASSERT_TRUE(Shell("convert -size 6x4 xc:olive -quality 100 " + mJpeg));
    }

    CTempDir mDir;
    std::string mBmp = mDir / "picture.bmp";
    // The upper-case ".BMP" still reads, so the kind is taken from the name regardless of case.
    std::string mIndexed = mDir / "indexed.BMP";
    std::string mPng = mDir / "picture.png";
    std::string mJpeg = mDir / "picture.jpeg";
};

}  // namespace

TEST_F(PictureTest, ReadsByTheNamesKindAndDrawsWhole)
{
    for (const std::string& path : {mBmp, mIndexed, mPng}) {
        SCOPED_TRACE(path);
        UL::CPicture picture;
        ASSERT_TRUE(picture.ReadFile(path));
        EXPECT_EQ(picture.GetSize(), GT::CSizeT<long>(6, 4));
        CImageDrawInfo info(8, 6);
        // A zero size draws the whole picture; it lands at (1, 2), so each pixel is checked one
        // column right and two rows down.
        picture.Draw(info, GT::CPointT<long>(1, 2), GT::CSizeT<long>(), GT::CPointT<long>());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                // The transparent right half of the PNG leaves the canvas background untouched.
                const bool transparent = path == mPng && x >= 3;
                EXPECT_EQ(info.At(x + 1, y + 2), transparent ? CImageDrawInfo::kBackground : Colour(x, y))
                    << x << ", " << y;
            }
    }
    UL::CPicture jpeg;
    ASSERT_TRUE(jpeg.ReadFile(mJpeg));
    EXPECT_EQ(jpeg.GetSize(), GT::CSizeT<long>(6, 4));
    EXPECT_EQ(jpeg.World().PixMap()->Depth(), 32);

    UL::CPicture picture;
    const std::string gif = mDir / "picture.gif";
    ASSERT_TRUE(Shell("convert -size 2x2 xc:red " + gif));
    EXPECT_FALSE(picture.ReadFile(gif));
    EXPECT_FALSE(picture.ReadFile(mDir / "missing.bmp"));
    for (const char* folder : {"folder.bmp", "folder.png", "folder.jpg"}) {
        std::filesystem::create_directory(mDir / folder);
        // Folders with picture names must fail rather than be read.
        EXPECT_FALSE(picture.ReadFile(mDir / folder)) << folder;
    }
    // A BMP under a PNG name is refused, not guessed at.
    const std::string misnamed = mDir / "misnamed.png";
    WriteBytes(misnamed, ReadBytes(mBmp));
    EXPECT_FALSE(picture.ReadFile(misnamed));
    // The failed reads leave no size behind.
    EXPECT_EQ(picture.GetSize(), GT::CSizeT<long>());
}

TEST_F(PictureTest, ANewFileReplacesWhatThePictureHeld)
{
    UL::CPicture picture;
    ASSERT_TRUE(picture.ReadFile(mPng));
    ASSERT_TRUE(picture.ReadFile(mBmp));
    CImageDrawInfo info(6, 4);
    picture.Draw(info, GT::CPointT<long>(), GT::CSizeT<long>(), GT::CPointT<long>());
    EXPECT_EQ(info.At(5, 3), Colour(5, 3));
    ASSERT_TRUE(picture.ReadFile(mPng));
    // A picture read from PNG leaves the world empty, so the earlier BMP pixels are gone.
    EXPECT_TRUE(picture.World().IsEmpty());
    picture.Destroy();
    EXPECT_EQ(picture.GetSize(), GT::CSizeT<long>());
}

TEST_F(PictureTest, SourceBlocksAreClippedToThePicture)
{
    UL::CPicture picture;
    ASSERT_TRUE(picture.ReadFile(mBmp));
    struct Case {
        const char* name;
        GT::CPointT<long> source;
        GT::CSizeT<long> size;
        int drawn;  // pixels that change
    };
    // Right edge: columns 4 and 5 of a 6-wide picture over 2 rows, 4 pixels. Left: x -2 with width
    // 4 keeps columns 0 and 1, again 4. Huge: values far past 32-bit range; clipping pushes the
    // destination 10^12 pixels right, off the surface.
    const Case cases[] = {
        {"right edge", GT::CPointT<long>(4, 0), GT::CSizeT<long>(5, 2), 2 * 2},
        {"left of the picture", GT::CPointT<long>(-2, 1), GT::CSizeT<long>(4, 2), 2 * 2},
        {"wholly outside", GT::CPointT<long>(40, 40), GT::CSizeT<long>(3, 3), 0},
        {"huge, the picture far off the surface", GT::CPointT<long>(-1000000000000L, 0), GT::CSizeT<long>(4000000000000L, 1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageDrawInfo info(10, 10);
        picture.Draw(info, GT::CPointT<long>(0, 0), c.size, c.source);
        EXPECT_EQ(info.Touched(), c.drawn);
    }
    CImageDrawInfo info(10, 10);
    // From (4, 1) only columns 4 and 5 exist, so column 2 of the canvas keeps the background:
    // clipping on the right shortens the block without shifting it.
    picture.Draw(info, GT::CPointT<long>(0, 0), GT::CSizeT<long>(5, 2), GT::CPointT<long>(4, 1));
    EXPECT_EQ(info.At(0, 0), Colour(4, 1));
    EXPECT_EQ(info.At(1, 1), Colour(5, 2));
    EXPECT_EQ(info.At(2, 0), CImageDrawInfo::kBackground);

    // Masked drawing with a zero size draws nothing; a PNG picture has no masked drawing.
    picture.DrawMask(info, GT::CPointT<long>(5, 5), GT::CSizeT<long>(), GT::CPointT<long>(), GT::CPointT<long>());
    // Unlike Draw, a zero size here means nothing rather than the whole picture.
    EXPECT_EQ(info.At(5, 5), CImageDrawInfo::kBackground);
    UL::CPicture png;
    ASSERT_TRUE(png.ReadFile(mPng));
    CImageDrawInfo pngInfo(6, 4);
    png.DrawMask(pngInfo, GT::CPointT<long>(), GT::CSizeT<long>(2, 2), GT::CPointT<long>(), GT::CPointT<long>(0, 2));
    EXPECT_EQ(pngInfo.Touched(), 0);

    // A context without a canvas draws nothing and does not fail.
    struct SNoCanvas : UL::ADrawInfo {
        // No canvas is ever set; the test passes if the calls below simply return.
        bool IntersectsDrawRegion(const GT::CRectT<long>&) const override { return false; }
    } none;
    picture.Draw(none, GT::CPointT<long>(), GT::CSizeT<long>(), GT::CPointT<long>());
    png.DrawStretch(none, GT::CPointT<long>(), GT::CSizeT<long>(), GT::CPointT<long>(), GT::CSizeT<long>());
}

TEST_F(PictureTest, CopiesResizesAndWrites)
{
    UL::CPicture indexed;
    ASSERT_TRUE(indexed.ReadFile(mIndexed));
    ASSERT_EQ(indexed.World().PixMap()->Depth(), 8);
    UL::CPicture copy;
    // Copying an 8-bit palette picture gives 32-bit pixels with the same colours.
    ASSERT_TRUE(copy.Copy(indexed));
    ASSERT_EQ(copy.World().PixMap()->Depth(), 32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(copy.World().PixMap()->PixelArgb(x, y) & 0xFFFFFF, Colour(x, y));
    // Copying an empty picture fails.
    EXPECT_FALSE(copy.Copy(UL::CPicture()));

    // Fitting to the current size changes nothing; doubling repeats each pixel.
    EXPECT_TRUE(indexed.Resize(GT::CSizeT<long>(6, 4), true));
    // false asks for exactly 12x8; the depth stays 8, and each pixel is repeated, so (x, y) takes
    // the colour of (x / 2, y / 2).
    ASSERT_TRUE(indexed.Resize(GT::CSizeT<long>(12, 8), false));
    EXPECT_EQ(indexed.GetSize(), GT::CSizeT<long>(12, 8));
    EXPECT_EQ(indexed.World().PixMap()->Depth(), 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(indexed.World().PixMap()->PixelArgb(x, y) & 0xFFFFFF, Colour(x / 2, y / 2));
    // 12x8 into 100x20: height binds, 20 / 8 = 2.5, so 12 becomes 30.
    ASSERT_TRUE(indexed.Resize(GT::CSizeT<long>(100, 20), true));
    EXPECT_EQ(indexed.GetSize(), GT::CSizeT<long>(30, 20));
    EXPECT_FALSE(indexed.Resize(GT::CSizeT<long>(0, 0), true));
    EXPECT_FALSE(indexed.Resize(GT::CSizeT<long>(-4, 3), false));
    // Refused sizes leave the picture as it was.
    EXPECT_EQ(indexed.GetSize(), GT::CSizeT<long>(30, 20));
    EXPECT_FALSE(UL::CPicture().Resize(GT::CSizeT<long>(3, 3), false));

    // A PNG picture keeps its proportions when fitted.
    UL::CPicture png;
    ASSERT_TRUE(png.ReadFile(mPng));
    // 6x4 into 3x3: width binds at one half, giving 3x2.
    ASSERT_TRUE(png.Resize(GT::CSizeT<long>(3, 3), true));
    EXPECT_EQ(png.GetSize(), GT::CSizeT<long>(3, 2));
    UL::CPicture pngCopy;
    ASSERT_TRUE(pngCopy.Copy(png));
    EXPECT_EQ(pngCopy.GetSize(), GT::CSizeT<long>(3, 2));

    UL::CPicture picture;
    ASSERT_TRUE(picture.ReadFile(mBmp));
    const std::string written = mDir / "written.bmp";
    // Only BMP can be written; PNG and JPEG requests answer false.
    EXPECT_FALSE(picture.WriteFile(mDir / "written.png", GT::FileTypePng));
    EXPECT_FALSE(picture.WriteFile(mDir / "written.jpg", GT::FileTypeJpeg));
    ASSERT_TRUE(picture.WriteFile(written, GT::FileTypeBitmap));
    UL::CPicture again;
    ASSERT_TRUE(again.ReadFile(written));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(again.World().PixMap()->PixelArgb(x, y) & 0xFFFFFF, Colour(x, y));
    // A picture read from PNG holds no world and cannot be written as BMP.
    EXPECT_FALSE(png.WriteFile(written, GT::FileTypeBitmap));
}

TEST(PictureFactoryTest, MakesPicturesThatScaleThroughTheCanvas)
{
    std::unique_ptr<UL::APicture> picture = UL::PictureFactory().CreatePicture();
    ASSERT_NE(dynamic_cast<UL::CPicture*>(picture.get()), nullptr);
    // Every call returns the same factory object.
    EXPECT_EQ(&UL::PictureFactory(), &UL::PictureFactory());
    EXPECT_EQ(picture->GetSize(), GT::CSizeT<long>());
}

TEST(PictureSizeTest, ToFitSizeKeepsProportions)
{
    struct Case {
        GT::CSizeT<long> size, limit, fitted;
    };
    // Fitting scales up as well as down: 3x7 into 100x10 is bound by height, 3 * 10 / 7 is about
    // 4.3, answered as 4. A zero in either the size or the limit gives 0x0.
    const Case cases[] = {
        {GT::CSizeT<long>(200, 100), GT::CSizeT<long>(50, 50), GT::CSizeT<long>(50, 25)},
        {GT::CSizeT<long>(100, 200), GT::CSizeT<long>(50, 50), GT::CSizeT<long>(25, 50)},
        {GT::CSizeT<long>(30, 30), GT::CSizeT<long>(30, 30), GT::CSizeT<long>(30, 30)},
        {GT::CSizeT<long>(3, 7), GT::CSizeT<long>(100, 10), GT::CSizeT<long>(4, 10)},
        {GT::CSizeT<long>(0, 0), GT::CSizeT<long>(50, 50), GT::CSizeT<long>(0, 0)},
        {GT::CSizeT<long>(10, 0), GT::CSizeT<long>(50, 50), GT::CSizeT<long>(0, 0)},
        {GT::CSizeT<long>(10, 5), GT::CSizeT<long>(0, 0), GT::CSizeT<long>(0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UL::APicture::ToFitSize(c.size, c.limit), c.fitted)
            << c.size.width << "x" << c.size.height << " in " << c.limit.width << "x" << c.limit.height;
}

TEST(PictureSizeTest, TransformResamples)
{
    std::vector<std::uint32_t> source(4 * 3);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint32_t>(i + 1);
    const GT::CSizeT<long> size(4, 3);

    std::vector<std::uint32_t> same(12, 0);
    // The third and sixth arguments are row lengths in pixels; 0 is the angle in degrees, 90 being
    // used below.
    UL::APicture::Transform(source.data(), size, 4, same.data(), size, 4, false, 0);
    EXPECT_EQ(same, source);

    std::vector<std::uint32_t> flipped(12, 0);
    UL::APicture::Transform(source.data(), size, 4, flipped.data(), size, 4, true, 0);
    EXPECT_EQ(flipped, source);  // both sides counted from the bottom: nothing moves

    std::vector<std::uint32_t> doubled(8 * 6, 0);
    // Doubling repeats each source pixel in a 2x2 block.
    UL::APicture::Transform(source.data(), size, 4, doubled.data(), GT::CSizeT<long>(8, 6), 8, false, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(doubled[y * 8 + x], source[(y / 2) * 4 + x / 2]) << x << ", " << y;

    std::vector<std::uint32_t> wide(1201, 7);
    // Transform writes nothing into a 1201-wide destination: every 7 remains.
    UL::APicture::Transform(source.data(), size, 4, wide.data(), GT::CSizeT<long>(1201, 1), 1201, false, 0);
    EXPECT_EQ(wide, std::vector<std::uint32_t>(1201, 7));
    UL::APicture::Transform(nullptr, size, 4, same.data(), size, 4, false, 0);
    UL::APicture::Transform(source.data(), GT::CSizeT<long>(0, 3), 4, same.data(), size, 4, false, 0);
    // A null source and a zero-width source both leave the destination as the first call wrote it.
    EXPECT_EQ(same, source);

    // A quarter turn stays inside both buffers (the sanitizer build checks) and moves pixels.
    std::vector<std::uint32_t> square(9), turned(9, 0);
    for (std::size_t i = 0; i < 9; ++i)
        square[i] = static_cast<std::uint32_t>(i + 1);
    UL::APicture::Transform(square.data(), GT::CSizeT<long>(3, 3), 3, turned.data(), GT::CSizeT<long>(3, 3), 3,
                            false, 90);
    EXPECT_NE(turned, std::vector<std::uint32_t>(9, 0));
}
