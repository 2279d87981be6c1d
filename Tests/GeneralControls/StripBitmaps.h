#pragma once
// State bitmaps made for the button and stretcher tests, in a scratch folder the framework reads
// its bitmaps from: each pixel's colour tells where it came from, (x within its state) << 16 |
// (y within its state) << 8 | (state * 40 + 1), so a drawing shows which source pixel landed
// where.

#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "Tests/Library/UL/PictureTestSupport.h"

#include <cstdint>
#include <string>

struct SStripPixel {
    long mX = -1;
    long mY = -1;
    long mState = -1;
};

inline std::uint32_t StripColour(long x, long y, long state)
{
    return static_cast<std::uint32_t>((x << 16) | (y << 8) | (state * 40 + 1));
}

// The source of a drawn pixel; all -1 for the background.
inline SStripPixel DecodeStrip(std::uint32_t colour)
{
    if (colour == ImageTest::CImageDrawInfo::kBackground) {
        return {};
    }
    return {static_cast<long>(colour >> 16), static_cast<long>((colour >> 8) & 0xFF),
            static_cast<long>(((colour & 0xFF) - 1) / 40)};
}

class CStripFolder {
public:
    CStripFolder() { CZulStateBitmap::SetDirectoryName(mDir / ""); }
    ~CStripFolder() { CZulStateBitmap::SetDirectoryName(""); }
    // A strip of count states of width x height, side by side when horizontal.
    bool Make(const std::string& name, long width, long height, long count, bool horizontal)
    {
        const long total = horizontal ? width * count : width;
        const long tall = horizontal ? height : height * count;
        return ImageTest::MakePicture(mDir, "BMP3:" + (mDir / (name + ".bmp")), static_cast<int>(total), static_cast<int>(tall),
                                      [=](int x, int y) {
                                          const long state = horizontal ? x / width : y / height;
                                          return StripColour(x % width, y % height, state);
                                      },
                                      "-type truecolor");
    }

private:
    ImageTest::CTempDir mDir;
};
