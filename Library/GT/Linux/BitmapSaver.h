#pragma once
// Writes an offscreen world as an uncompressed BMP file: 8-bit worlds with their
// 256-entry colour table, 32-bit worlds as 24-bit pixels; bottom-up rows, 40-byte header.

#include <string>

#include "Library/GT/Linux/GWorld.h"

namespace GT {

class CBitmapSaver {
public:
    virtual ~CBitmapSaver() = default;
    // False for an empty world or a file that cannot be written; a partly written file is
    // removed.
    bool WriteFile(const CGWorld& world, const std::string& path) const;
};

}  // namespace GT
