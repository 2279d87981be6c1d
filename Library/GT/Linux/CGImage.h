#pragma once
// A picture read from a PNG file: 32-bit pixels with alpha, drawn scaled and clipped.

#include <memory>
#include <string>

#include "Library/GT/Com/Geometry.h"
#include "Platform/Draw/Image.h"

namespace Draw { class CCanvas; }

namespace GT {

class CCGImage {
public:
    CCGImage() = default;
    virtual ~CCGImage() = default;
    CCGImage(CCGImage&&) = default;
    CCGImage& operator=(CCGImage&&) = default;

    // Releases any current image and reads the PNG file; false (and empty) on failure.
    bool Create(const std::string& path);
    void Destroy();

    bool IsEmpty() const { return !mImageRef; }
    const Draw::CImage* Image() const { return mImageRef.get(); }
    // (0, 0, width, height); all zero when empty.
    CRectT<long> GetBounds() const;
    CSizeT<long> GetSize() const;

    // Draws so that the source rectangle of the image lands on the destination rectangle,
    // clipped to it.
    void Draw(Draw::CCanvas& canvas, const CRectT<long>& source, const CRectT<long>& destination) const;
    // The same from top-left points and sizes: a zero destination size stands for the image's
    // size, a zero source size for the destination size.
    void Draw(Draw::CCanvas& canvas, const CPointT<long>& destination, const CSizeT<long>& destinationSize,
              const CPointT<long>& source, const CSizeT<long>& sourceSize) const;

    // Takes a copy of the other's image; true when an image is held afterwards.
    bool Copy(const CCGImage& other);
    // Scales the image to the size; false, with the image unchanged, when empty or for a
    // size that gives no image.
    bool Resize(const CSizeT<long>& size);

private:
    std::unique_ptr<Draw::CImage> mImageRef;
};

}  // namespace GT
