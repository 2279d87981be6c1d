/*
 * Draws rectangles, pen lines and polygons onto a drawing context's canvas, converting colours and
 * clamping coordinates and widths into int ranges. A pen position lives between calls: DrawLine
 * leaves it at its last point shifted by half the width, MoveTo sets it, and LineTo draws from it
 * and moves it. Clips are canvas saves counted in mClipDepth, so one restore unwinds them all.
 * Without a canvas nothing is drawn, but DrawLine and LineTo still move the pen.
 */
#include "GE/Zul/FrameWork/Linux/MacGraphDrawer.h"

#include "GE/Zul/FrameWork/Linux/MacDrawInfo.h"

#include <algorithm>

namespace {

Draw::SRgb16 ToRgb(const CZulColor& color)
{
    return {color.mRed, color.mGreen, color.mBlue};
}

Draw::CCanvas* CanvasOf(UL::ADrawInfo* drawInfo)
{
    return drawInfo != nullptr ? drawInfo->Canvas() : nullptr;
}

int ToCanvas(long value)
{
    return static_cast<int>(std::clamp<long>(value, -(1L << 24), 1L << 24));
}

Draw::SPoint ToCanvas(const GT::CPointT<long>& point, long offset = 0)
{
    return {ToCanvas(point.x - offset), ToCanvas(point.y - offset)};
}

int PenWidth(long width)
{
    // Negative widths become 0, and anything wider than kMaxWidth is drawn at kMaxWidth.
    return static_cast<int>(std::clamp<long>(width, 0, CMacGraphDrawer::kMaxWidth));
}

}  // namespace

void CMacGraphDrawer::FillSolidRect(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, const CZulColor& color)
{
    if (Draw::CCanvas* canvas = CanvasOf(drawInfo))
        canvas->FillRect(ToCanvasRect(rect), ToRgb(color));
}

void CMacGraphDrawer::DrawLine(UL::ADrawInfo* drawInfo, const std::vector<GT::CPointT<long>>& points, long width,
                               const CZulColor& color)
{
    if (points.empty())
        return;
    const int pen = PenWidth(width);
    // Integer half of the clamped pen: width 3 gives 1, so every point moves up and left by one
    // pixel.
    const long half = pen / 2;
    // The pen is set before the canvas and point-count checks, so a single point or a missing
    // canvas still moves it.
    mPen = {points.back().x - half, points.back().y - half};
    Draw::CCanvas* canvas = CanvasOf(drawInfo);
    if (canvas == nullptr || points.size() < 2)
        return;
    std::vector<Draw::SPoint> path;
    path.reserve(points.size());
    for (const auto& point : points)
        path.push_back(ToCanvas(point, half));
    canvas->StrokePolyline(path, pen, ToRgb(color));
}

void CMacGraphDrawer::MoveTo(UL::ADrawInfo*, const GT::CPointT<long>& point)
{
    mPen = point;
}

void CMacGraphDrawer::LineTo(UL::ADrawInfo* drawInfo, const GT::CPointT<long>& point, long width,
                             const CZulColor& color)
{
    const GT::CPointT<long> from = mPen;
    mPen = point;
    Draw::CCanvas* canvas = CanvasOf(drawInfo);
    if (canvas == nullptr)
        return;
    const long style = GetLineStyle();
    // Any style other than 1 or 2 draws solid.
    const Draw::EDash dash = style == 1 ? Draw::EDash::Dotted : style == 2 ? Draw::EDash::Dashed : Draw::EDash::Solid;
    canvas->StrokePolyline({ToCanvas(from), ToCanvas(point)}, PenWidth(width), ToRgb(color), dash);
}

void CMacGraphDrawer::FillSolidPolygon(UL::ADrawInfo* drawInfo, const std::vector<GT::CPointT<long>>& points,
                                       const CZulColor& color)
{
    Draw::CCanvas* canvas = CanvasOf(drawInfo);
    if (canvas == nullptr || points.empty())
        return;
    std::vector<Draw::SPoint> path;
    path.reserve(points.size());
    for (const auto& point : points)
        path.push_back(ToCanvas(point));
    canvas->FillPolygon(path, ToRgb(color));
}

bool CMacGraphDrawer::ClipToIntersection(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect)
{
    Draw::CCanvas* canvas = CanvasOf(drawInfo);
    // With no canvas there is nothing to clip, yet success is reported.
    if (canvas == nullptr)
        return true;
    // Clips nest by intersection; one restore gives back the clip from before the first, so
    // no clip outlives the drawing that asked for it.
    canvas->Save();
    canvas->ClipToRect(ToCanvasRect(rect));
    // Each save is counted so that RestoreFromClip can undo exactly that many.
    ++mClipDepth;
    return true;
}

bool CMacGraphDrawer::RestoreFromClip(UL::ADrawInfo* drawInfo)
{
    Draw::CCanvas* canvas = CanvasOf(drawInfo);
    for (; canvas != nullptr && mClipDepth > 0; --mClipDepth)
        canvas->Restore();
    // The depth is zeroed even when there was no canvas to restore on.
    mClipDepth = 0;
    return true;
}
