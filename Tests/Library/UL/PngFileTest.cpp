// PNG pictures load with their alpha to the pixels ImageMagick reads from them.

#include <gtest/gtest.h>

#include "Library/GT/Linux/CGImage.h"
#include "Tests/Library/UL/ImageTestSupport.h"

using namespace ImageTest;

TEST(PngFileTest, PixelsWithAlphaMatchImageMagick)
{
    CTempDir dir;
    const std::string base = dir / "base.png";
    // The gradient is copied in as the picture's opacity, so each case starts from pixels whose
    // alpha runs from opaque to clear across the width.
    ASSERT_TRUE(Shell("convert -seed 5 -size 23x9 plasma:fractal \\( -size 23x9 gradient:white-black \\) "
                      "-alpha off -compose CopyOpacity -composite " + base));
    struct Case {
        const char* name;
        const char* options;
        bool sixteenBits;  // compared with ImageMagick's 16-bit samples rounded to 8 bits
    };
    const Case cases[] = {
        {"8-bit RGBA", "PNG32:", false},
        {"16-bit RGBA", "-depth 16 PNG64:", true},
        {"RGB without alpha", "-alpha off PNG24:", false},
        {"palette with transparency", "-colors 32 PNG8:", false},
        {"grey", "-alpha off -type grayscale -depth 8 PNG:", false},
        {"grey with alpha", "-type grayscalealpha -depth 8 PNG:", false},
        {"16-bit grey", "-alpha off -type grayscale -depth 16 PNG:", true},
        {"interlaced", "-interlace PNG PNG32:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "picture.png";
        const std::string options = c.options;
        // The coder is the text after the last space: "-depth 16 PNG64:" gives "PNG64:" with
        // "-depth 16 " left as options, and "PNG32:" has no space, so rfind gives npos, npos + 1
        // wraps to 0, and the whole string is the coder with no options.
        const std::string coder = options.substr(options.rfind(' ') + 1);
        const std::string rest = options.substr(0, options.size() - coder.size());
        ASSERT_TRUE(Shell("convert " + base + " " + rest + " " + coder + path));
        std::vector<std::uint8_t> rgba;
        if (c.sixteenBits) {
            const std::vector<std::uint8_t> wide = Capture("convert " + path + " -depth 16 -endian MSB rgba:-");
            // 23 × 9 pixels, each with four samples of two bytes, is 1656 bytes.
            ASSERT_EQ(wide.size(), 23u * 9 * 8);
            // Each big-endian 16-bit sample is rounded to the nearest 8-bit value: 0x8080 is
            // 32896, and (32896 × 255 + 32767) / 65535 gives 128.
            for (std::size_t i = 0; i < wide.size(); i += 2)
                rgba.push_back(static_cast<std::uint8_t>(((wide[i] << 8 | wide[i + 1]) * 255 + 32767) / 65535));
        } else {
            rgba = Capture("convert " + path + " -depth 8 rgba:-");
        }
        ASSERT_EQ(rgba.size(), 23u * 9 * 4);

        GT::CCGImage image;
        ASSERT_TRUE(image.Create(path));
        EXPECT_EQ(image.GetSize(), GT::CSizeT<long>(23, 9));
        EXPECT_EQ(image.GetBounds(), GT::CRectT<long>(0, 0, 23, 9));
        int mismatches = 0;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 23; ++x) {
                const std::size_t at = (std::size_t(y) * 23 + x) * 4;
                // The expected word puts alpha in the top byte, then red, green and blue, matching
                // ImageMagick's RGBA bytes to the image's 32-bit rows.
                const std::uint32_t expected = std::uint32_t{rgba[at + 3]} << 24 | std::uint32_t{rgba[at]} << 16
                                               | std::uint32_t{rgba[at + 1]} << 8 | rgba[at + 2];
                // Every mismatch is counted, but only the first three are reported, so one wrong
                // case does not flood the output.
                if (image.Image()->Row32(y)[x] != expected && mismatches++ < 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex << image.Image()->Row32(y)[x]
                                  << " expected " << expected;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(PngFileTest, DamagedFilesAnswerFalseAndLeaveNothing)
{
    CTempDir dir;
    const std::string good = dir / "good.png";
    ASSERT_TRUE(Shell("convert -seed 5 -size 40x30 plasma:fractal " + good));
    const std::vector<std::uint8_t> bytes = ReadBytes(good);
    std::vector<std::uint8_t> badCrc = bytes;
    // After the 8-byte signature, the header chunk's length and type fill bytes 8 to 15, so byte
    // 20 falls in the height and the chunk's check sum no longer matches.
    badCrc[20] ^= 0x55;  // inside the header chunk
    std::vector<std::uint8_t> hugeWidth = bytes;
    // Byte 16 is the top byte of the width, so the width becomes at least 0x7F000000.
    hugeWidth[16] = 0x7F;  // a header that also fails its check sum
    // The five cases are the first half of the file, the signature alone, the bad check sum, the
    // huge width, and the file without its first byte.
    for (const auto& damaged : {std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2),
                                std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8), badCrc, hugeWidth,
                                std::vector<std::uint8_t>(bytes.begin() + 1, bytes.end())}) {
        const std::string path = dir / "damaged.png";
        WriteBytes(path, damaged);
        GT::CCGImage image;
        // A good picture is loaded first, so the checks below show that a failed Create also
        // empties what was already there.
        ASSERT_TRUE(image.Create(good));
        EXPECT_FALSE(image.Create(path));
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_EQ(image.GetSize(), GT::CSizeT<long>());
    }
    GT::CCGImage image;
    // A file that does not exist fails the same way.
    EXPECT_FALSE(image.Create(dir / "missing.png"));
}
