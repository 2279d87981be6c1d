#pragma once
// An offscreen picture of 8 bits per pixel with a colour table, or of 32 bits per pixel,
// held in an image the program owns.

#include <cstdint>
#include <memory>

#include "Library/GT/Com/Geometry.h"
#include "Platform/Draw/Image.h"

namespace GT {

class CGWorld {
public:
    CGWorld() = default;
    virtual ~CGWorld() = default;
    CGWorld(CGWorld&&) = default;
    CGWorld& operator=(CGWorld&&) = default;

    // Disposes any current world and makes one of the given depth (8 or 32) over the bounds.
    // False, with the world empty, for another depth, an empty or oversized rectangle, or
    // when the memory cannot be had. An 8-bit world starts with the standard colour table.
    bool Create(std::int16_t depth, const CRectT<long>& bounds);
    void Destroy();

    bool IsEmpty() const { return !mGWorldPtr; }
    // The pixels, null when empty. The pixel at (x, y) of the bounds is at
    // (x - bounds.left, y - bounds.top) of the image.
    Draw::CImage* PixMap() { return mGWorldPtr.get(); }
    const Draw::CImage* PixMap() const { return mGWorldPtr.get(); }
    // The bounds given at creation; all zero when empty.
    CRectT<long> GetBounds() const;

private:
    std::unique_ptr<Draw::CImage> mGWorldPtr;
    CPointT<long> mOrigin;
};

}  // namespace GT
