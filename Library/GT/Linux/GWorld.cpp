/*
 * Makes, empties and measures an offscreen world: Create builds the new image completely before
 * storing it, and keeps the rectangle's top-left as the origin that GetBounds adds back to the
 * image's size.
 */
#include "Library/GT/Linux/GWorld.h"

namespace GT {

bool CGWorld::Create(std::int16_t depth, const CRectT<long>& bounds)
{
    // Emptied first, so every failing return below leaves the world empty rather than holding the
    // old image.
    Destroy();
    if (depth != 8 && depth != 32)
        return false;
    const long width = bounds.right - bounds.left;
    const long height = bounds.bottom - bounds.top;
    if (width <= 0 || height <= 0 || width > Draw::CImage::kMaxSide || height > Draw::CImage::kMaxSide)
        return false;
    auto image = std::make_unique<Draw::CImage>();
    if (!image->Create(depth == 8 ? Draw::EPixelFormat::Indexed8 : Draw::EPixelFormat::Rgb32,
                       static_cast<int>(width), static_cast<int>(height)))
        return false;
    mGWorldPtr = std::move(image);
    mOrigin = CPointT<long>(bounds.left, bounds.top);
    return true;
}

void CGWorld::Destroy()
{
    mGWorldPtr.reset();
    mOrigin = CPointT<long>();
}

CRectT<long> CGWorld::GetBounds() const
{
    if (!mGWorldPtr)
        return CRectT<long>();
    // Bounds (10, 20, 110, 70) made a 100 by 50 image with origin (10, 20), so they come back
    // unchanged.
    return CRectT<long>(mOrigin.x, mOrigin.y, mOrigin.x + mGWorldPtr->Width(), mOrigin.y + mGWorldPtr->Height());
}

}  // namespace GT
