/*
 * Shared helpers of the graph displays. CreateDrawer asks the view's resource factory for a new
 * drawer and returns null when the manager or factory is absent. The colour accessors return
 * function-local constants. DrawCurve layers a wide blended trace under a thin line, and
 * RoundHalfAway turns doubles into longs.
 */
#include "GE/Zul/Control/ZulGraphDisplay.h"

#include "GE/Zul/Control/ZulView.h"
#include "GE/Zul/FrameWork/ZulResource.h"

#include <algorithm>
#include <cmath>

namespace ZulGraph {

std::unique_ptr<CZulGraphDrawer> CreateDrawer()
{
    CZulResourceManager* resources = CZulView::GetResourceManager();
    if (resources == nullptr || resources->GetFactory() == nullptr) {
        return nullptr;
    }
    return resources->GetFactory()->CreateGraphDrawer();
}

const CZulColor& BackColor()
{
    static const CZulColor sColor(0x2B00, 0x1300, 0x5800);
    return sColor;
}

const CZulColor& AxisColor()
{
    static const CZulColor sColor(0xDE00, 0x0000, 0xFF00);
    return sColor;
}

const CZulColor& LineColor()
{
    static const CZulColor sColor(0x0000, 0xFF00, 0xDE00);
    return sColor;
}

void DrawCurve(CZulGraphDrawer& drawer, UL::ADrawInfo* drawInfo, const std::vector<GT::CPointT<long>>& points)
{
    if (points.empty()) {
        return;
    }
    // The wide trace takes a colour between the background and the line colour, so the thin line
    // drawn next stands out on it.
    drawer.DrawLine(drawInfo, points, 3, BackColor().Interpolate(LineColor(), 0.3));
    drawer.DrawLine(drawInfo, points, 1, LineColor());
}

void DrawAxis(CZulGraphDrawer& drawer, UL::ADrawInfo* drawInfo, const GT::CPointT<long>& from,
              const GT::CPointT<long>& to)
{
    drawer.MoveTo(drawInfo, from);
    drawer.LineTo(drawInfo, to, 1, AxisColor());
}

long RoundHalfAway(double value)
{
    if (!std::isfinite(value)) {
        return 0;
    }
    // Clamping bounds the value before the conversion to long. std::round rounds halves away from
    // zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<long>(std::round(std::clamp(value, -4.0e15, 4.0e15)));
}

} // namespace ZulGraph
