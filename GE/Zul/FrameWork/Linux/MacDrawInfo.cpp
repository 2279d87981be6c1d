/*
 * Converts framework rectangles to canvas rectangles and tests them against a redraw region, which
 * is a list of canvas rectangles taken from the canvas clip or given by the caller.
 */
#include "GE/Zul/FrameWork/Linux/MacDrawInfo.h"

#include <algorithm>
#include <utility>

namespace {

int Clamp(long value)
{
    // Bounds the value to plus or minus 2^24 before the cast, so no long overflows an int.
    return static_cast<int>(std::clamp<long>(value, -(1L << 24), 1L << 24));
}

}  // namespace

Draw::SRect ToCanvasRect(const GT::CRectT<long>& rect)
{
    const int left = Clamp(rect.left), top = Clamp(rect.top);
    // A reversed edge gives zero size: left 10 and right 5 make width 0.
    return {left, top, std::max(Clamp(rect.right) - left, 0), std::max(Clamp(rect.bottom) - top, 0)};
}

CMacDrawInfo::CMacDrawInfo(Draw::CCanvas* canvas) : UL::ADrawInfo(canvas)
{
    if (canvas != nullptr)
        mRegion = canvas->ClipRectangles();
}

CMacDrawInfo::CMacDrawInfo(Draw::CCanvas* canvas, std::vector<Draw::SRect> region)
    : UL::ADrawInfo(canvas), mRegion(std::move(region))
{
}

bool CMacDrawInfo::IntersectsDrawRegion(const GT::CRectT<long>& rect) const
{
    const Draw::SRect r = ToCanvasRect(rect);
    if (r.width <= 0 || r.height <= 0)
        return false;
    return std::any_of(mRegion.begin(), mRegion.end(), [&r](const Draw::SRect& v) {
        // The overlap is strict: rectangles that only share an edge do not meet.
        return r.x < v.x + v.width && v.x < r.x + r.width && r.y < v.y + v.height && v.y < r.y + r.height;
    });
}
