#pragma once
// Reading PNG files into images the program owns.

#include <string>

#include "Platform/Draw/Image.h"

namespace Draw {

// Reads the PNG file into an Argb32 image (alpha not premultiplied; 16-bit samples
// rounded to 8 bits, grey and palette images expanded to colour, no alpha meaning opaque).
// False for a missing, damaged or oversized file; the image is then left empty.
bool ReadPngFile(const std::string& path, CImage& image);

}  // namespace Draw
