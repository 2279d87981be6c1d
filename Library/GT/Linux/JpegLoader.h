#pragma once
// Reads JPEG files into 32-bit offscreen worlds.

#include <string>

#include "Library/GT/Linux/GWorld.h"
#include "Library/GT/Linux/JpegDecompress.h"

namespace GT {

class CJpegLoader {
public:
    virtual ~CJpegLoader() = default;
    // False for a file that cannot be opened, is no JPEG, or is damaged; the world is then
    // empty.
    virtual bool ReadFile(CGWorld& world, const std::string& path, const CJpegDecompress::LoadInfo& info);
};

}  // namespace GT
