// State strips draw the right state image, plain, stretched and through their masks, and
// draw nothing for a state they do not have.

#include <gtest/gtest.h>

#include "Library/UL/Linux/StatePicture.h"
#include "Tests/Library/UL/PictureTestSupport.h"

using namespace ImageTest;

namespace {

constexpr int kStateWidth = 4;
constexpr int kStateHeight = 3;

// Red comes from the state, green from x and blue from y, so no two pixels in any state share a
// colour: state 2 at (1, 0) is 90, 25, 7, or 0x5A1907.
std::uint32_t StateColour(int state, int x, int y)
{
    return std::uint32_t(40 * state + 10) << 16 | std::uint32_t(20 * x + 5) << 8 | std::uint32_t(30 * y + 7);
}

// Every third diagonal is closed, and each state shifts it by one: state 0 is closed at (0, 0) and
// open at (1, 0), while state 1 is closed at (1, 1).
bool MaskOpen(int state, int x, int y)
{
    return (x + y + state) % 3 != 0;
}

// The two depths the script's bitmaps come in.
const char* const kFormats[] = {"-type truecolor BMP3:", "-type palette -compress none BMP3:"};

}  // namespace

TEST(StatePictureTest, HorizontalMaskedStripDrawsEachStateThroughItsMask)
{
    CTempDir dir;
    for (const char* format : kFormats) {
        SCOPED_TRACE(format);
        const std::string path = dir / "strip.bmp";
        const std::string formatText = format;
        // The coder is the last word, "BMP3:" in both formats, and the text before it is passed as
        // options to MakePicture.
        const std::string coder = formatText.substr(formatText.rfind(' ') + 1);
        // Four states side by side, their masks below: black lets the state through.
        ASSERT_TRUE(MakePicture(dir, coder + path, 4 * kStateWidth, 2 * kStateHeight,
                                [](int x, int y) -> std::uint32_t {
                                    // The column picks the state, and sx is the column inside that
                                    // state's 4-pixel slot.
                                    const int state = x / kStateWidth, sx = x % kStateWidth;
                                    if (y < kStateHeight)
                                        return StateColour(state, sx, y);
                                    // Mask row y - kStateHeight belongs to state row y -
                                    // kStateHeight.
                                    return MaskOpen(state, sx, y - kStateHeight) ? 0x000000 : 0xFFFFFF;
                                },
                                formatText.substr(0, formatText.size() - coder.size())));
        // Four states, in the stateCount, horizontal, masked order the size cases below use:
        // states side by side, each with its mask underneath.
        UL::CStatePicture strip(4, true, true);
        ASSERT_TRUE(strip.mPicture->ReadFile(path));
        // The whole picture, masks included, is 16 × 6, but a state is only 4 × 3, because the
        // mask rows are not part of it.
        EXPECT_EQ(strip.GetSize(), GT::CSizeT<long>(16, 6));
        EXPECT_EQ(strip.GetStateSize(), GT::CSizeT<long>(kStateWidth, kStateHeight));
        for (int state = 0; state < 4; ++state) {
            SCOPED_TRACE("state " + std::to_string(state));
            // A 12 × 8 target with the state drawn at (5, 2) puts it at x 5 to 8 and y 2 to 4;
            // every pixel outside that, and every closed mask pixel inside it, must keep the
            // background.
            CImageDrawInfo info(12, 8);
            strip.DrawState(info, GT::CPointT<long>(5, 2), state);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 12; ++x) {
                    const int sx = x - 5, sy = y - 2;
                    const bool inside = sx >= 0 && sx < kStateWidth && sy >= 0 && sy < kStateHeight;
                    const std::uint32_t expected = inside && MaskOpen(state, sx, sy) ? StateColour(state, sx, sy)
                                                                                      : CImageDrawInfo::kBackground;
                    EXPECT_EQ(info.At(x, y), expected) << x << ", " << y;
                }
        }
    }
}

TEST(StatePictureTest, VerticalStripDrawsPlainAndStretched)
{
    CTempDir dir;
    for (const char* format : kFormats) {
        SCOPED_TRACE(format);
        const std::string formatText = format;
        const std::string coder = formatText.substr(formatText.rfind(' ') + 1);
        const std::string path = dir / "strip.bmp";
        ASSERT_TRUE(MakePicture(dir, coder + path, kStateWidth, 3 * kStateHeight,
                                [](int x, int y) { return StateColour(y / kStateHeight, x, y % kStateHeight); },
                                formatText.substr(0, formatText.size() - coder.size())));
        // Three states stacked top to bottom with no mask, so each state is the full 4 width by a
        // third of the height.
        UL::CStatePicture strip(3, false, false);
        ASSERT_TRUE(strip.mPicture->ReadFile(path));
        EXPECT_EQ(strip.GetStateSize(), GT::CSizeT<long>(kStateWidth, kStateHeight));
        for (int state = 0; state < 3; ++state) {
            CImageDrawInfo info(6, 5);
            strip.DrawState(info, GT::CPointT<long>(1, 1), state);
            // Exactly the 12 pixels of one state are written, nothing around them.
            EXPECT_EQ(info.Touched(), kStateWidth * kStateHeight);
            for (int y = 0; y < kStateHeight; ++y)
                for (int x = 0; x < kStateWidth; ++x)
                    EXPECT_EQ(info.At(x + 1, y + 1), StateColour(state, x, y)) << state << ": " << x << ", " << y;
        }
        // The same state image stretched by integer factors: each pixel becomes a block.
        for (const int factor : {2, 3}) {
            CImageDrawInfo info(kStateWidth * factor + 2, kStateHeight * factor + 2);
            // The source rectangle at (0, kStateHeight) of size 4 × 3 is state 1 of the vertical
            // strip, drawn into 8 × 6 or 12 × 9 at (1, 1).
            strip.mPicture->DrawStretch(info, GT::CPointT<long>(1, 1),
                                        GT::CSizeT<long>(kStateWidth * factor, kStateHeight * factor),
                                        GT::CPointT<long>(0, kStateHeight), GT::CSizeT<long>(kStateWidth, kStateHeight));
            // 4 × 3 × factor²: 48 pixels at factor 2 and 108 at factor 3.
            EXPECT_EQ(info.Touched(), kStateWidth * kStateHeight * factor * factor);
            for (int y = 0; y < kStateHeight * factor; ++y)
                for (int x = 0; x < kStateWidth * factor; ++x)
                    EXPECT_EQ(info.At(x + 1, y + 1), StateColour(1, x / factor, y / factor))
                        << "factor " << factor << ": " << x << ", " << y;
        }
    }
}

TEST(StatePictureTest, StatesOutsideTheStripDrawNothing)
{
    CTempDir dir;
    const std::string path = dir / "strip.bmp";
    // An 8 × 6 picture used by every case below, whatever state count it is read as.
    ASSERT_TRUE(MakePicture(dir, "BMP3:" + path, 8, 6, [](int x, int y) { return StateColour(x / 4, x, y); },
                            "-type truecolor"));
    struct Case {
        const char* name;
        long stateCount;
        bool masked;
        long state;
    };
    // Each case asks for a state that cannot be drawn: -1; the count itself, one past the last; 7
    // of 2; any state of an empty or negative count; and nine states across eight columns, which
    // leaves no whole pixel for each.
    const Case cases[] = {
        {"negative state", 2, false, -1},
        {"state at the count", 2, false, 2},
        {"state past the count", 2, true, 7},
        {"no states", 0, false, 0},
        {"negative count", -3, true, 0},
        {"more states than pixels", 9, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UL::CStatePicture strip(c.stateCount, true, c.masked);
        ASSERT_TRUE(strip.mPicture->ReadFile(path));
        CImageDrawInfo info(10, 10);
        strip.DrawState(info, GT::CPointT<long>(0, 0), c.state);
        EXPECT_EQ(info.Touched(), 0);
    }
    UL::CStatePicture strip(0, false, false);
    // With no picture read, the state size is empty.
    EXPECT_EQ(strip.GetStateSize(), GT::CSizeT<long>());

    // The sizes of the strips the script describes.
    struct SizeCase {
        long width, height, stateCount;
        bool horizontal, masked;
        GT::CSizeT<long> stateSize;
    };
    // A horizontal masked strip splits the width by the count and halves the height: 160 / 4 by 40
    // / 2 is 40 × 20. A vertical masked strip halves the width and splits the height by the count,
    // rounding down: 31 × 91 gives 15 × 30.
    const SizeCase sizes[] = {
        {160, 40, 4, true, true, GT::CSizeT<long>(40, 20)},
        {30, 90, 3, false, false, GT::CSizeT<long>(30, 30)},
        {31, 91, 3, false, true, GT::CSizeT<long>(15, 30)},
    };
    for (const SizeCase& s : sizes) {
        const std::string sized = dir / "sized.bmp";
        ASSERT_TRUE(Shell("convert -size " + std::to_string(s.width) + "x" + std::to_string(s.height)
                          + " xc:navy -type truecolor BMP3:" + sized));
        UL::CStatePicture sizedStrip(s.stateCount, s.horizontal, s.masked);
        ASSERT_TRUE(sizedStrip.mPicture->ReadFile(sized));
        EXPECT_EQ(sizedStrip.GetStateSize(), s.stateSize);
    }
    // With no picture read there is nothing to draw.
    UL::CStatePicture empty(2, true, false);
    CImageDrawInfo info(4, 4);
    // State 1 is within the count of 2, yet nothing is drawn, because there is no picture.
    empty.DrawState(info, GT::CPointT<long>(0, 0), 1);
    EXPECT_EQ(info.Touched(), 0);
}
