/*
 * Loads a JPEG file into a CGWorld: the decompressor fixes the scaled size, a 32-bit world of that
 * size is created, and its pixel map receives the decoded rows.
 */
#include "Library/GT/Linux/JpegLoader.h"

namespace GT {

bool CJpegLoader::ReadFile(CGWorld& world, const std::string& path, const CJpegDecompress::LoadInfo& info)
{
    // Clearing first leaves the world empty on every failure path.
    world.Destroy();
    CJpegDecompress decompress;
    if (!decompress.Initialize(path, info))
        return false;
    if (!world.Create(32, CRectT<long>(0, 0, decompress.OutputWidth(), decompress.OutputHeight()))) {
        decompress.Finalize();
        return false;
    }
    if (!decompress.Read(*world.PixMap())) {
        world.Destroy();
        return false;
    }
    decompress.Finalize();
    return true;
}

}  // namespace GT
