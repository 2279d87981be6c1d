#pragma once
// What the graph displays (bias, envelope, LFO) share: their own drawer from the resource
// factory and the fixed colours they paint with.

#include "GE/Zul/Control/ZulGraphDrawer.h"

#include <memory>
#include <vector>

namespace ZulGraph {

// A new drawer from the installed resource factory; null when none is installed.
std::unique_ptr<CZulGraphDrawer> CreateDrawer();

const CZulColor& BackColor();
const CZulColor& AxisColor();
const CZulColor& LineColor();

// The curve twice: a soft wide trace, then the thin line over it.
void DrawCurve(CZulGraphDrawer& drawer, UL::ADrawInfo* drawInfo, const std::vector<GT::CPointT<long>>& points);

// A vertical or horizontal axis line through the drawer's pen.
void DrawAxis(CZulGraphDrawer& drawer, UL::ADrawInfo* drawInfo, const GT::CPointT<long>& from,
              const GT::CPointT<long>& to);

// Rounded half away from zero; not a number gives 0.
long RoundHalfAway(double value);

} // namespace ZulGraph
