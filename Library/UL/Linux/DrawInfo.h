#pragma once
// The drawing context handed to everything that draws. It carries the canvas of the
// surface being drawn (a window's or an offscreen image's) and answers which parts of it
// need drawing in this pass; the host makes one per redraw.

#include "Library/GT/Com/Geometry.h"

namespace Draw { class CCanvas; }

namespace UL {

class ADrawInfo {
public:
    explicit ADrawInfo(Draw::CCanvas* canvas = nullptr) : mCanvas(canvas) {}
    virtual ~ADrawInfo() = default;

    // True when the rectangle meets the region being drawn in this pass.
    virtual bool IntersectsDrawRegion(const GT::CRectT<long>& rect) const = 0;

    // The surface to draw on, not owned; null when there is none, and then nothing is drawn.
    Draw::CCanvas* Canvas() const { return mCanvas; }
    void SetCanvas(Draw::CCanvas* canvas) { mCanvas = canvas; }

private:
    Draw::CCanvas* mCanvas;
};

}  // namespace UL
