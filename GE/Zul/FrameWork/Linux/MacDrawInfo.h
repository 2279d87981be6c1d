#pragma once
// The drawing context of one redraw of one window: the canvas to draw on and the region the
// toolkit asked to be drawn, taken once when the context is made.

#include "Library/UL/Linux/DrawInfo.h"
#include "Platform/Draw/Canvas.h"

#include <vector>

class CMacDrawInfo : public UL::ADrawInfo {
public:
    // The region is the canvas's clip at this moment; without a canvas it is empty.
    explicit CMacDrawInfo(Draw::CCanvas* canvas);
    CMacDrawInfo(Draw::CCanvas* canvas, std::vector<Draw::SRect> region);

    bool IntersectsDrawRegion(const GT::CRectT<long>& rect) const override;
    const std::vector<Draw::SRect>& Region() const { return mRegion; }

private:
    std::vector<Draw::SRect> mRegion;
};

// A framework rectangle as a canvas rectangle; coordinates beyond any surface are clamped.
Draw::SRect ToCanvasRect(const GT::CRectT<long>& rect);
