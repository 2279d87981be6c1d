#pragma once
// Vector drawing into an image of its own: rounded boxes, circles, polygons and lines filled
// with flat colours or vertical gradients, then copied out as 32-bit pixels or written as PNG.
// The build's picture makers use it; the pictures come out the same on every run.

#include <string>

#include "Platform/Draw/Image.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace Draw {

// A colour with components from 0 to 1; alpha 1 is opaque.
struct SColour {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    // From 0xRRGGBB.
    static SColour Hex(unsigned rgb, double alpha = 1);
    // This colour moved toward another by the fraction t (0 keeps it, 1 gives the other).
    SColour Mix(const SColour& other, double t) const;
};

class CPainter {
public:
    // A transparent picture of the given size; an invalid painter when the size is empty
    // or beyond CImage's limits.
    CPainter(int width, int height);
    ~CPainter();
    CPainter(const CPainter&) = delete;
    CPainter& operator=(const CPainter&) = delete;

    bool IsValid() const { return mContext != nullptr; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    // The path being built; every Fill and Stroke uses it up.
    void RoundRect(double x, double y, double w, double h, double radius);
    void Rect(double x, double y, double w, double h);
    void Circle(double cx, double cy, double radius);
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void ClosePath();

    void Fill(const SColour& colour);
    // Fills with a vertical gradient from the top colour at y = top to the bottom colour.
    void FillVertical(double top, double bottom, const SColour& topColour, const SColour& bottomColour);
    // Fills with a radial gradient from the inner colour at the centre to the outer at radius.
    void FillRadial(double cx, double cy, double radius, const SColour& inner, const SColour& outer);
    void Stroke(const SColour& colour, double width);

    // The transformation and clip stack.
    void Save();
    void Restore();
    void Translate(double dx, double dy);
    void Rotate(double radians);
    // Narrows the clip to the path and uses the path up.
    void Clip();

    // The pixels as an opaque Rgb32 image (transparent parts over black) or as an Argb32
    // image with straight alpha. False when the painter is invalid or memory is short.
    bool CopyTo(CImage& image, EPixelFormat format) const;
    // Writes the picture with its alpha as a PNG file; false when it cannot be written.
    bool WritePng(const std::string& path) const;

private:
    int mWidth = 0;
    int mHeight = 0;
    cairo_surface_t* mSurface = nullptr;
    cairo_t* mContext = nullptr;
};

}  // namespace Draw
