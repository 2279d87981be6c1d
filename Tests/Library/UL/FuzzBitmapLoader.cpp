// The BMP reader's fuzz entry. The libFuzzer build runs it over generated inputs; the
// test program runs it over mutations of the seed files, so every build exercises it.

#include <cstddef>
#include <cstdint>

#include "Library/GT/Linux/BitmapLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GT::CGWorld world;
    if (!GT::CBitmapLoader().ReadData(world, data, size))
        return 0;
    // A picture that loads is whole: every pixel can be read.
    const Draw::CImage& image = *world.PixMap();
    static volatile std::uint32_t sSink = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            sSink = sSink + image.PixelArgb(x, y);
    return 0;
}
