/*
 * Holds at most one decoded image, owned through mImageRef, and draws it onto a canvas. Each
 * method treats the empty state as a no-op or an empty result. Create reads a PNG, Copy makes a
 * deep copy of another holder's image, and Resize swaps in a scaled 32-bit copy.
 */
#include "Library/GT/Linux/CGImage.h"

#include <algorithm>

#include "Platform/Draw/Canvas.h"
#include "Platform/Draw/PngFile.h"

namespace GT {

namespace {

// Canvas coordinates are int; anything farther out is off every surface anyway.
int ToInt(long value)
{
    // For example, 5,000,000,000 becomes 1,073,741,824.
    return static_cast<int>(std::clamp<long>(value, -(1L << 30), 1L << 30));
}

}  // namespace

bool CCGImage::Create(const std::string& path)
{
    // Any earlier image is dropped first, so a failed read leaves the holder empty; the new image
    // is installed only once decoding has succeeded.
    Destroy();
    auto image = std::make_unique<Draw::CImage>();
    if (!Draw::ReadPngFile(path, *image))
        return false;
    mImageRef = std::move(image);
    return true;
}

void CCGImage::Destroy()
{
    mImageRef.reset();
}

CRectT<long> CCGImage::GetBounds() const
{
    if (!mImageRef)
        return CRectT<long>();
    return CRectT<long>(0, 0, mImageRef->Width(), mImageRef->Height());
}

CSizeT<long> CCGImage::GetSize() const
{
    if (!mImageRef)
        return CSizeT<long>();
    return CSizeT<long>(mImageRef->Width(), mImageRef->Height());
}

void CCGImage::Draw(Draw::CCanvas& canvas, const CRectT<long>& source, const CRectT<long>& destination) const
{
    if (!mImageRef)
        return;
    // Each rectangle goes from left, top, right, bottom to x, y, width, height.
    canvas.DrawImage(*mImageRef,
                     Draw::SRect{ToInt(source.left), ToInt(source.top), ToInt(source.right - source.left),
                                 ToInt(source.bottom - source.top)},
                     Draw::SRect{ToInt(destination.left), ToInt(destination.top),
                                 ToInt(destination.right - destination.left),
                                 ToInt(destination.bottom - destination.top)});
}

void CCGImage::Draw(Draw::CCanvas& canvas, const CPointT<long>& destination, const CSizeT<long>& destinationSize,
                    const CPointT<long>& source, const CSizeT<long>& sourceSize) const
{
    if (!mImageRef)
        return;
    // An empty destination size means the image's own size, and an empty source size means the
    // destination's. So when both are empty the whole image is drawn unscaled: a 64x32 image taken
    // from source (0, 0) lands as 64x32.
    const CSizeT<long> to = destinationSize == CSizeT<long>() ? GetSize() : destinationSize;
    const CSizeT<long> from = sourceSize == CSizeT<long>() ? to : sourceSize;
    Draw(canvas, CRectT<long>(source.x, source.y, source.x + from.width, source.y + from.height),
         CRectT<long>(destination.x, destination.y, destination.x + to.width, destination.y + to.height));
}

bool CCGImage::Copy(const CCGImage& other)
{
    // Copying onto itself keeps the image. Otherwise the image is deep-copied, and an empty source
    // leaves this holder empty.
    if (&other == this)
        return !IsEmpty();
    Destroy();
    if (other.mImageRef)
        mImageRef = std::make_unique<Draw::CImage>(*other.mImageRef);
    return !IsEmpty();
}

bool CCGImage::Resize(const CSizeT<long>& size)
{
    // The result is always 32-bit, whatever the source format. The old image is kept when the size
    // is refused or creation fails.
    if (!mImageRef || size.width <= 0 || size.height <= 0 || size.width > Draw::CImage::kMaxSide
        || size.height > Draw::CImage::kMaxSide)
        return false;
    auto resized = std::make_unique<Draw::CImage>();
    if (!resized->Create(Draw::EPixelFormat::Argb32, static_cast<int>(size.width), static_cast<int>(size.height)))
        return false;
    // Scales the whole source image onto the whole new image.
    Draw::CopyScaled(*mImageRef, 0, 0, mImageRef->Width(), mImageRef->Height(), *resized, 0, 0,
                     resized->Width(), resized->Height());
    mImageRef = std::move(resized);
    return true;
}

}  // namespace GT
