// The JPEG and PNG readers' fuzz entry. The libFuzzer build runs it over generated inputs; the
// test program over ImageMagick's files and their damage, so every build exercises it.

#include "Library/GT/Linux/JpegLoader.h"
#include "Platform/Draw/PngFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// One scratch file per process, removed when the process ends.
class CScratchFile {
public:
    CScratchFile()
        : mPath((std::filesystem::temp_directory_path() / ("qx-image-fuzz-" + std::to_string(::getpid()))).string())
    {
    }
    ~CScratchFile()
    {
        std::error_code error;
        std::filesystem::remove(mPath, error);
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

// A picture that loads is whole: every pixel can be read.
void Touch(const Draw::CImage& image)
{
    static volatile std::uint32_t sSink = 0;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            sSink = sSink + image.PixelArgb(x, y);
        }
    }
}

} // namespace

int QxFuzzImages(const std::uint8_t* data, std::size_t size)
{
    static const CScratchFile scratch;
    {
        std::ofstream out(scratch.Path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The last byte picks how the JPEG is scaled, as the editor's pictures ask for.
    const std::uint8_t choice = size > 0 ? data[size - 1] : 0;
    const GT::CJpegDecompress::LoadInfo info((choice & 1) != 0, (choice & 2) ? 16 : 0, (choice & 4) ? 8 : 0,
                                             (choice & 8) != 0);
    GT::CGWorld world;
    if (GT::CJpegLoader().ReadFile(world, scratch.Path(), info)) {
        if (world.PixMap() == nullptr) {
            std::abort();
        }
        Touch(*world.PixMap());
    }
    Draw::CImage image;
    if (Draw::ReadPngFile(scratch.Path(), image)) {
        Touch(image);
    }
    return 0;
}
