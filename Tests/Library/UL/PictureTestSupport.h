#pragma once
// A drawing context over an offscreen image, and strip fixtures made by ImageMagick from
// pixels the tests choose.

#include <functional>
#include <memory>
#include <string>

#include "Library/UL/Linux/DrawInfo.h"
#include "Platform/Draw/Canvas.h"
#include "Platform/Draw/Image.h"
#include "Tests/Library/UL/ImageTestSupport.h"

namespace ImageTest {

class CImageDrawInfo : public UL::ADrawInfo {
public:
    static constexpr std::uint32_t kBackground = 0x808080;

    CImageDrawInfo(int width, int height)
    {
        mTarget.Create(Draw::EPixelFormat::Rgb32, width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                mTarget.Row32(y)[x] = kBackground;
        mCanvas = std::make_unique<Draw::CCanvas>(mTarget);
        SetCanvas(mCanvas.get());
    }

    bool IntersectsDrawRegion(const GT::CRectT<long>&) const override { return true; }

    std::uint32_t At(int x, int y)
    {
        mCanvas->Flush();
        return mTarget.Row32(y)[x] & 0xFFFFFF;
    }

    // The number of pixels that are no longer the background.
    int Touched()
    {
        int count = 0;
        for (int y = 0; y < mTarget.Height(); ++y)
            for (int x = 0; x < mTarget.Width(); ++x)
                count += At(x, y) != kBackground;
        return count;
    }

private:
    Draw::CImage mTarget;
    std::unique_ptr<Draw::CCanvas> mCanvas;
};

// Writes a picture of the given colours (0xRRGGBB) through ImageMagick into the format
// the options choose; false when ImageMagick fails.
inline bool MakePicture(const CTempDir& dir, const std::string& path, int width, int height,
                        const std::function<std::uint32_t(int, int)>& colour, const std::string& options)
{
    std::vector<std::uint8_t> ppm;
    const std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    ppm.assign(head.begin(), head.end());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            ppm.push_back(static_cast<std::uint8_t>(c >> 16));
            ppm.push_back(static_cast<std::uint8_t>(c >> 8));
            ppm.push_back(static_cast<std::uint8_t>(c));
        }
    const std::string source = dir / "source.ppm";
    WriteBytes(source, ppm);
    return Shell("convert " + source + " " + options + " " + path);
}

}  // namespace ImageTest
