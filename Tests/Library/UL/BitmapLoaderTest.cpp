// BMP files written by ImageMagick load to exactly the pixels ImageMagick reads from them;
// damaged and hostile headers are refused before anything is allocated.

#include <gtest/gtest.h>

#include <algorithm>

#include "Library/GT/Linux/BitmapLoader.h"
#include "Library/GT/Linux/BitmapSaver.h"
#include "Tests/Library/UL/ImageTestSupport.h"

using namespace ImageTest;

namespace {

// Compares every pixel of the world with the RGB bytes ImageMagick gives for the file.
::testing::AssertionResult SamePixels(const GT::CGWorld& world, const std::vector<std::uint8_t>& rgb, int width,
                                      int height)
{
    // Fails on a null pixmap, on a size mismatch, or on a reference that is not width × height × 3
    // bytes. Otherwise it compares the low 24 bits of each pixel (alpha ignored) and reports only
    // the first pixel that differs.
    const Draw::CImage* image = world.PixMap();
    if (image == nullptr)
        return ::testing::AssertionFailure() << "empty world";
    if (image->Width() != width || image->Height() != height)
        return ::testing::AssertionFailure() << "size " << image->Width() << "x" << image->Height();
    if (rgb.size() != std::size_t(width) * height * 3)
        return ::testing::AssertionFailure() << "reference has " << rgb.size() << " bytes";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t argb = image->PixelArgb(x, y);
            const std::size_t at = (std::size_t(y) * width + x) * 3;
            // Packs ImageMagick's R, G, B bytes the way the pixel holds them: 0x12, 0x34, 0x56
            // become 0x123456.
            const std::uint32_t expected = std::uint32_t{rgb[at]} << 16 | std::uint32_t{rgb[at + 1]} << 8 | rgb[at + 2];
            if ((argb & 0xFFFFFF) != expected)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                     << (argb & 0xFFFFFF) << ", expected " << expected;
        }
    return ::testing::AssertionSuccess();
}

// Turns a bottom-up file (40-byte header or later) into the same picture stored top row first.
std::vector<std::uint8_t> MakeTopDown(std::vector<std::uint8_t> bytes, int bits)
{
    // BMP header fields: pixel-data offset at 10, 32-bit width at 18, 32-bit height at 22. A
    // positive height is assumed, that is, a bottom-up input.
    const std::uint32_t offset = Get32(bytes, 10);
    const auto width = static_cast<std::int32_t>(Get32(bytes, 18));
    const auto height = static_cast<std::int32_t>(Get32(bytes, 22));
    // Rows are padded to 4 bytes. At 4 bits, width 33 needs 132 bits, and (132 + 31) / 32 × 4
    // gives 20 bytes.
    const std::size_t rowBytes = (std::size_t(width) * bits + 31) / 32 * 4;
    // The whole file is copied first, so the header and palette stay as they were. Only the pixel
    // rows are swapped, row y going to row height - 1 - y.
    std::vector<std::uint8_t> flipped(bytes);
    for (std::int32_t y = 0; y < height; ++y)
        std::copy_n(bytes.begin() + offset + rowBytes * y, rowBytes,
                    flipped.begin() + offset + rowBytes * (height - 1 - y));
    // A negative height is the BMP mark for rows stored top row first.
    Put32(flipped, 22, static_cast<std::uint32_t>(-height));
    return flipped;
}

// Each test gets a temporary directory and a 40×7 plasma picture. ImageMagick makes the picture
// from a fixed seed, so the source is the same on every run. A failed convert stops the set-up.
class BitmapLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSource = mDir / "source.png";
        ASSERT_TRUE(Shell("convert -seed 7 -size 40x7 plasma:fractal " + mSource));
    }

    CTempDir mDir;
    std::string mSource;
};

}  // namespace

TEST_F(BitmapLoaderTest, ImageMagickFilesLoadToItsPixels)
{
    struct Case {
        const char* name;
        const char* format;   // ImageMagick's output coder
        const char* options;  // what makes it write the wanted depth
        int bits;
        std::uint32_t headerSize;
    };
    const Case cases[] = {
        {"1-bit info", "BMP3", "-type bilevel", 1, 40},
        {"1-bit v4", "BMP", "-type bilevel", 1, 108},
        {"1-bit core", "BMP2", "-type bilevel", 1, 12},
        {"4-bit info", "BMP3", "-colors 16 -type palette -compress none", 4, 40},
        {"4-bit v4", "BMP", "-colors 16 -type palette -compress none -intent Undefined", 4, 108},
        {"4-bit v5", "BMP", "-colors 16 -type palette -compress none", 4, 124},
        {"8-bit info", "BMP3", "-colors 200 -type palette -compress none", 8, 40},
        {"8-bit v5", "BMP", "-colors 200 -type palette -compress none", 8, 124},
        {"8-bit core", "BMP2", "-colors 200 -type palette -compress none", 8, 12},
        {"24-bit info", "BMP3", "-type truecolor", 24, 40},
        {"24-bit v4", "BMP", "-type truecolor -intent Undefined", 24, 108},
        {"24-bit v5", "BMP", "-type truecolor", 24, 124},
        {"24-bit core", "BMP2", "-type truecolor", 24, 12},
    };
    // Both widths force row padding. Three 24-bit pixels take 9 bytes, padded to 12. Thirty-three
    // 1-bit pixels cross a 32-bit word and take 8 bytes.
    for (const int width : {3, 33}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(width));
            const std::string path = mDir / "picture.bmp";
            ASSERT_TRUE(Shell("convert " + mSource + " -crop " + std::to_string(width) + "x7+0+0 +repage " + c.options
                            + " " + c.format + ":" + path));
            const std::vector<std::uint8_t> bytes = ReadBytes(path);
            ASSERT_GT(bytes.size(), 30u);
            // The fixture is what the case means to test.
            ASSERT_EQ(Get32(bytes, 14), c.headerSize);
            // The 12-byte core header has 16-bit width and height fields, so its bit count sits at
            // 24 rather than 28.
            ASSERT_EQ(Get16(bytes, c.headerSize == 12 ? 24 : 28), c.bits);
            // The reference is ImageMagick's own reading of the very file the loader reads.
            const std::vector<std::uint8_t> rgb = Capture("convert " + path + " -depth 8 rgb:-");

            GT::CGWorld world;
            ASSERT_TRUE(GT::CBitmapLoader().ReadFile(world, path));
            // The loader yields 32-bit pixels for 24-bit files and 8-bit indexed pixels for every
            // palette depth.
            EXPECT_EQ(world.PixMap()->Depth(), c.bits == 24 ? 32 : 8);
            EXPECT_TRUE(SamePixels(world, rgb, width, 7));

            // Core headers are skipped here because MakeTopDown reads 32-bit width and height
            // fields at 18 and 22, which only the 40-byte and later headers have.
            if (c.headerSize != 12) {
                const std::string topDown = mDir / "topdown.bmp";
                WriteBytes(topDown, MakeTopDown(bytes, c.bits));
                GT::CGWorld flipped;
                ASSERT_TRUE(GT::CBitmapLoader().ReadFile(flipped, topDown));
                EXPECT_TRUE(SamePixels(flipped, rgb, width, 7));
            }
        }
    }
}

TEST_F(BitmapLoaderTest, ColoursTheFileDoesNotSupplyKeepTheStandardTable)
{
    const std::string path = mDir / "sixteen.bmp";
    // A 16-colour file is re-declared as an 8-bit one with 16 colours in use. Palette entries 16
    // to 255 must then come from the standard table.
    ASSERT_TRUE(Shell("convert " + mSource + " -colors 16 -type palette -compress none BMP3:" + path));
    std::vector<std::uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(Get16(bytes, 28), 4);
    // Declare the same 16-entry table as an 8-bit file's: the pixels are re-packed one per byte.
    const std::uint32_t offset = Get32(bytes, 10);
    const auto width = static_cast<int>(Get32(bytes, 18)), height = static_cast<int>(Get32(bytes, 22));
    // With the fixture's width of 40, the 4-bit rows are (160 + 31) / 32 × 4 = 20 bytes. The
    // one-byte-per-pixel rows are 40 bytes, already a multiple of 4.
    const std::size_t inRow = (std::size_t(width) * 4 + 31) / 32 * 4, outRow = (std::size_t(width) + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> wide(bytes.begin(), bytes.begin() + offset);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t packed = bytes[offset + inRow * y + x / 2];
            // The high nibble holds the left pixel of each pair.
            wide.push_back(x % 2 ? packed & 0x0F : packed >> 4);
        }
        wide.resize(wide.size() + outRow - width, 0);
    }
    // The header is rewritten to match the new data: the file size at 2, the bit count at 28, the
    // image size at 34, and 16 colours used at 46.
    Put32(wide, 2, static_cast<std::uint32_t>(wide.size()));
    Put16(wide, 28, 8);
    Put32(wide, 34, static_cast<std::uint32_t>(wide.size() - offset));
    Put32(wide, 46, 16);
    WriteBytes(path, wide);

    GT::CGWorld world;
    ASSERT_TRUE(GT::CBitmapLoader().ReadFile(world, path));
    const Draw::Palette& table = world.PixMap()->ColorTable();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(table[i].red, bytes[54 + 4 * i + 2] * 257) << i;
    for (int i = 16; i < 256; ++i)
        EXPECT_EQ(table[i], Draw::CImage::StandardPalette()[i]) << i;
    EXPECT_TRUE(SamePixels(world, Capture("convert " + path + " -depth 8 rgb:-"), width, height));
}

TEST_F(BitmapLoaderTest, DamagedAndHostileHeadersAreRefused)
{
    const std::string path = mDir / "good.bmp";
    ASSERT_TRUE(Shell("convert " + mSource + " -colors 16 -type palette -compress none BMP3:" + path));
    const std::vector<std::uint8_t> good = ReadBytes(path);
    ASSERT_EQ(Get16(good, 28), 4);
    // A known 16-colour table gives every case the same valid baseline, so each case changes
    // exactly one thing.
    ASSERT_EQ(Get32(good, 46), 16u);

    struct Case {
        const char* name;
        std::size_t at;
        int size;  // 2 or 4 bytes, or 0 to cut the file at `at`
        std::uint32_t value;
    };
    const Case cases[] = {
        {"signature", 0, 2, 0x4142},
        {"huge width", 18, 4, 0x7FFFFFFF},
        {"negative width", 18, 4, 0xFFFFFFF0},
        {"zero width", 18, 4, 0},
        {"zero height", 22, 4, 0},
        {"most negative height", 22, 4, 0x80000000},
        {"height past the data", 22, 4, 30000},
        {"16 bits", 28, 2, 16},
        {"32 bits", 28, 2, 32},
        {"no bits", 28, 2, 0},
        {"run-length", 30, 4, 1},
        {"bit fields", 30, 4, 3},
        {"more colours than a table holds", 46, 4, 300},
        {"colour table past the end", 46, 4, 256},
        {"pixels past the end", 10, 4, 0xFFFFFF00},
        {"header size 0", 14, 4, 0},
        {"header size 16", 14, 4, 16},
        {"header size past the end", 14, 4, 0xFFFFFFF0},
        {"truncated pixels", 0, 0, static_cast<std::uint32_t>(good.size() - 3)},
        {"truncated header", 0, 0, 30},
        {"file header only", 0, 0, 14},
        {"empty", 0, 0, 0},
    };
    // Each case edits a fresh copy: a 2- or 4-byte field, or a truncation to `value` bytes when
    // size is 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = good;
        if (c.size == 0)
            bytes.resize(c.value);
        else if (c.size == 2)
            Put16(bytes, c.at, static_cast<std::uint16_t>(c.value));
        else
            Put32(bytes, c.at, c.value);
        GT::CGWorld world;
        ASSERT_TRUE(world.Create(8, GT::CRectT<long>(0, 0, 2, 2)));
        EXPECT_FALSE(GT::CBitmapLoader().ReadData(world, bytes.data(), bytes.size()));
        EXPECT_TRUE(world.IsEmpty());
    }

    GT::CGWorld world;
    EXPECT_FALSE(GT::CBitmapLoader().ReadFile(world, mDir / "missing.bmp"));
    const std::string rle = mDir / "rle.bmp";
    // Without -compress none, this 200-colour BMP3 is written run-length compressed (compression 1
    // at 30, checked next), and the loader must refuse it.
    ASSERT_TRUE(Shell("convert " + mSource + " -colors 200 -type palette BMP3:" + rle));
    ASSERT_EQ(Get32(ReadBytes(rle), 30), 1u);
    EXPECT_FALSE(GT::CBitmapLoader().ReadFile(world, rle));
    EXPECT_TRUE(world.IsEmpty());
}

// Round trip. ImageMagick must read the saved file as the loaded world, and reloading the saved
// file must match ImageMagick's reading of the original.
TEST_F(BitmapLoaderTest, SavedWorldsReadBackAndAgreeWithImageMagick)
{
    for (const char* options : {"-type truecolor", "-colors 200 -type palette -compress none"}) {
        SCOPED_TRACE(options);
        const std::string path = mDir / "in.bmp";
        ASSERT_TRUE(Shell("convert " + mSource + " " + options + " BMP3:" + path));
        GT::CGWorld world;
        ASSERT_TRUE(GT::CBitmapLoader().ReadFile(world, path));
        const std::string saved = mDir / "saved.bmp";
        ASSERT_TRUE(GT::CBitmapSaver().WriteFile(world, saved));
        EXPECT_TRUE(SamePixels(world, Capture("convert " + saved + " -depth 8 rgb:-"), 40, 7));
        GT::CGWorld again;
        ASSERT_TRUE(GT::CBitmapLoader().ReadFile(again, saved));
        EXPECT_TRUE(SamePixels(again, Capture("convert " + path + " -depth 8 rgb:-"), 40, 7));
    }
    // Saving an empty world fails, and so does saving into a folder that does not exist.
    EXPECT_FALSE(GT::CBitmapSaver().WriteFile(GT::CGWorld(), mDir / "empty.bmp"));
    GT::CGWorld world;
    ASSERT_TRUE(world.Create(32, GT::CRectT<long>(0, 0, 4, 4)));
    EXPECT_FALSE(GT::CBitmapSaver().WriteFile(world, mDir / "no-such-folder/x.bmp"));
}
