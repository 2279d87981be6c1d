#pragma once
// The drawing surface handed to everything that draws: a cairo context, either a window's
// or one over an image the program owns. Copies of images go through here, plain, scaled
// or through a mask, in place of the copies of a graphics port.

#include "Platform/Draw/Image.h"

#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace Draw {

struct SRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const SRect&, const SRect&) = default;
};

struct SPoint {
    int x = 0;
    int y = 0;
};

// How a stroked line is broken: solid, or one of two distinguishable dash patterns.
enum class EDash { Solid, Dotted, Dashed };

class CCanvas {
public:
    // Draws through the given context, holding a reference to it for the canvas's life.
    explicit CCanvas(cairo_t* context);
    // Draws into a 32-bit Rgb32 image; any other image gives a canvas that draws nothing.
    explicit CCanvas(CImage& target);
    ~CCanvas();
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    bool IsValid() const { return mContext != nullptr; }
    cairo_t* Context() const { return mContext; }
    // Makes everything drawn so far visible in the target image's pixels.
    void Flush();

    // Copies the source rectangle of the image onto the destination rectangle, scaled to
    // the nearest pixel when the sizes differ. The part of the source rectangle outside the
    // image draws nothing. Rgb32 and indexed images are opaque; Argb32 is blended.
    void DrawImage(const CImage& image, const SRect& source, const SRect& destination);
    // Copies a source rectangle of the image to the destination point through the same-sized
    // rectangle of the mask image at (maskX, maskY): black mask pixels let the source
    // through, white ones keep the destination and greys blend the two. Unscaled.
    void DrawImageMasked(const CImage& image, const SRect& source, const CImage& mask, int maskX,
                         int maskY, int destinationX, int destinationY);

    void FillRect(const SRect& rect, const SRgb16& colour);
    // Inverts every other pixel of the rectangle, those whose x + y is even, as a grey pen
    // drawing in XOR mode does; doing it twice gives the pixels back.
    void InvertCheckered(const SRect& rect);
    // The clip stack: Save, ClipToRect narrows the clip, Restore undoes both.
    void Save();
    void Restore();
    void ClipToRect(const SRect& rect);
    // True when the rectangle meets the current clip.
    bool IntersectsClip(const SRect& rect) const;
    // The current clip as rectangles (a window's exposed region); empty when nothing is visible.
    std::vector<SRect> ClipRectangles() const;

    // Lines drawn with a square pen `width` pixels wide whose top-left corner follows the
    // points, as a pen of pixels does: a width-1 line from (0, 5) to (10, 5) covers 11 pixels
    // of row 5. Shapes are drawn without smoothing, so their pixels are exact.
    void StrokePolyline(const std::vector<SPoint>& points, int width, const SRgb16& colour,
                        EDash dash = EDash::Solid);
    // The closed polygon through the points, filled and framed with a one-pixel pen.
    void FillPolygon(const std::vector<SPoint>& points, const SRgb16& colour);

private:
    cairo_t* mContext = nullptr;
    cairo_surface_t* mTargetSurface = nullptr;
};

}  // namespace Draw
