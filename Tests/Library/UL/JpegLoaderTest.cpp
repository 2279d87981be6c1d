// JPEG pictures decode to the pixels djpeg gives, at full and reduced size; damaged files
// answer false.

#include <gtest/gtest.h>

#include "Library/GT/Linux/JpegLoader.h"
#include "Tests/Library/UL/ImageTestSupport.h"

using namespace ImageTest;

namespace {

::testing::AssertionResult SamePixels(const GT::CGWorld& world, const SPnm& reference)
{
    const Draw::CImage* image = world.PixMap();
    if (image == nullptr)
        return ::testing::AssertionFailure() << "empty world";
    if (image->Width() != reference.width || image->Height() != reference.height)
        return ::testing::AssertionFailure() << "size " << image->Width() << "x" << image->Height() << ", djpeg "
                                             << reference.width << "x" << reference.height;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            // The reference is packed RGB, three bytes per pixel.
            const std::size_t at = (std::size_t(y) * reference.width + x) * 3;
            const std::uint32_t expected = std::uint32_t{reference.rgb[at]} << 16
                                           | std::uint32_t{reference.rgb[at + 1]} << 8 | reference.rgb[at + 2];
            // Only the low 24 bits count, so whatever the top byte of the 32-bit row holds is
            // ignored; (255, 0, 16) must read as 0xFF0010.
            if ((image->Row32(y)[x] & 0xFFFFFF) != expected)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
        }
    return ::testing::AssertionSuccess();
}

class JpegLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixed seed makes the same plasma every run; 67x41 is a multiple of 8 in neither
        // direction, so reduced sizes must round.
        ASSERT_TRUE(Shell("convert -seed 3 -size 67x41 plasma:fractal -quality 85 " + mColour));
        ASSERT_TRUE(Shell("convert -seed 3 -size 67x41 plasma:fractal -type grayscale -quality 85 " + mGrey));
    }

    SPnm Djpeg(const std::string& options, const std::string& path)
    {
        SPnm pnm;
        // EXPECT rather than ASSERT, so a failed djpeg run returns an empty SPnm and SamePixels
        // then reports a size mismatch.
        EXPECT_TRUE(ParsePnm(Capture("djpeg " + options + " -pnm " + path), pnm)) << options << " " << path;
        return pnm;
    }

    CTempDir mDir;
    // Members initialise in declaration order, so mDir must stay above the paths built from it.
    std::string mColour = mDir / "colour.jpg";
    std::string mGrey = mDir / "grey.jpg";
};

}  // namespace

TEST_F(JpegLoaderTest, PixelsMatchDjpeg)
{
    struct Case {
        const char* name;
        GT::CJpegDecompress::LoadInfo info;
        const char* djpegOptions;
        int denominator;
    };
    // Each denominator must match the -scale given to djpeg. A zero limit means no limit; the
    // first flag asks for the fast path; the last flag takes the step one size larger than the
    // first that fits. Nothing fits 1x1, so the denominator stops at 8.
    const Case cases[] = {
        {"whole", GT::CJpegDecompress::LoadInfo(false, 0, 0, true), "", 1},
        {"fits its limit", GT::CJpegDecompress::LoadInfo(false, 67, 41, false), "", 1},
        // 67 -> 34 -> 17: a quarter is the first to fit 20 wide.
        {"quarter", GT::CJpegDecompress::LoadInfo(false, 20, 0, false), "-scale 1/4", 4},
        {"one step larger", GT::CJpegDecompress::LoadInfo(false, 20, 0, true), "-scale 1/2", 2},
        {"eighth at most", GT::CJpegDecompress::LoadInfo(false, 1, 1, false), "-scale 1/8", 8},
        {"fast", GT::CJpegDecompress::LoadInfo(true, 0, 0, false), "-dct fast -nosmooth", 1},
    };
    // The grey file checks that one-channel output is expanded to 32-bit RGB like colour.
    for (const std::string& path : {mColour, mGrey}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(path + " " + c.name);
            GT::CJpegDecompress decompress;
            // A separate decompression reports the chosen denominator and is finalized before the
            // loader opens the same file.
            ASSERT_TRUE(decompress.Initialize(path, c.info));
            EXPECT_EQ(decompress.ScaleDenominator(), c.denominator);
            decompress.Finalize();

            GT::CGWorld world;
            ASSERT_TRUE(GT::CJpegLoader().ReadFile(world, path, c.info));
            EXPECT_EQ(world.PixMap()->Depth(), 32);
            EXPECT_TRUE(SamePixels(world, Djpeg(c.djpegOptions, path)));
        }
    }
}

TEST_F(JpegLoaderTest, ScaleFollowsTheLimits)
{
    const std::string wide = mDir / "wide.jpg";
    ASSERT_TRUE(Shell("convert -size 1000x500 xc:teal " + wide));
    struct Case {
        GT::CJpegDecompress::LoadInfo info;
        int denominator;
        int width;
        int height;
    };
    // 1000x500: a 100 limit is not met even at an eighth (125), yet 8 is as far as it goes, and
    // 500 / 8 = 62.5 rounds up to 63. With the last flag the step is a quarter, 250x125. A 250
    // height limit fits at a half, with the flag whole size. A negative limit acts like none.
    const Case cases[] = {
        {GT::CJpegDecompress::LoadInfo(false, 100, 0, false), 8, 125, 63},
        {GT::CJpegDecompress::LoadInfo(false, 100, 0, true), 4, 250, 125},
        {GT::CJpegDecompress::LoadInfo(false, 0, 250, false), 2, 500, 250},
        {GT::CJpegDecompress::LoadInfo(false, 0, 250, true), 1, 1000, 500},
        {GT::CJpegDecompress::LoadInfo(false, -5, 0, false), 1, 1000, 500},
    };
    for (const Case& c : cases) {
        GT::CJpegDecompress decompress;
        ASSERT_TRUE(decompress.Initialize(wide, c.info));
        EXPECT_EQ(decompress.ScaleDenominator(), c.denominator);
        EXPECT_EQ(decompress.OutputWidth(), c.width);
        EXPECT_EQ(decompress.OutputHeight(), c.height);
    }
}

TEST_F(JpegLoaderTest, DamagedFilesAnswerFalse)
{
    const std::vector<std::uint8_t> good = ReadBytes(mColour);
    ASSERT_GT(good.size(), 600u);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> junk = good;
    // Bytes 2 to 199 are overwritten but the FF D8 start marker is kept, so the reader gets past
    // the signature into damaged tables.
    for (std::size_t i = 2; i < 200; ++i)
        junk[i] = static_cast<std::uint8_t>(i * 37);
    std::vector<std::uint8_t> scrambledScan = good;
    for (std::size_t i = good.size() / 2; i < good.size() - 2; ++i)
        scrambledScan[i] = 0xFF;
    const Case cases[] = {
        {"truncated in the scan", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"truncated in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)},
        {"start marker only", {0xFF, 0xD8}},
        {"no start marker", std::vector<std::uint8_t>(good.begin() + 2, good.end())},
        {"junk tables", junk},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = mDir / "damaged.jpg";
        WriteBytes(path, c.bytes);
        GT::CGWorld world;
        EXPECT_FALSE(GT::CJpegLoader().ReadFile(world, path, GT::CJpegDecompress::LoadInfo()));
        // A failed read must leave the world empty, not half filled.
        EXPECT_TRUE(world.IsEmpty());
    }
    GT::CGWorld world;
    // A missing file and a PNG, whose signature is not JPEG, also answer false.
    EXPECT_FALSE(GT::CJpegLoader().ReadFile(world, mDir / "missing.jpg", GT::CJpegDecompress::LoadInfo()));
    const std::string png = mDir / "picture.png";
    ASSERT_TRUE(Shell("convert -size 4x4 xc:red " + png));
    EXPECT_FALSE(GT::CJpegLoader().ReadFile(world, png, GT::CJpegDecompress::LoadInfo()));

    // A decompression abandoned half-way releases everything when it goes.
    GT::CJpegDecompress decompress;
    ASSERT_TRUE(decompress.Initialize(mColour, GT::CJpegDecompress::LoadInfo()));
}
