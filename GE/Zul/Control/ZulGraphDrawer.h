#pragma once
// The abstract 2-D drawing service of the graph displays; the host implements it and its
// resource factory hands out new ones, which belong to the caller.

#include "GE/Zul/FrameWork/ZulColor.h"
#include "Library/GT/Com/Geometry.h"

#include <vector>

namespace UL {
class ADrawInfo;
}

class CZulGraphDrawer {
public:
    virtual ~CZulGraphDrawer() = default;
    virtual void FillSolidRect(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, const CZulColor& color) = 0;
    // The polyline through the points with a pen of that width.
    virtual void DrawLine(UL::ADrawInfo* drawInfo, const std::vector<GT::CPointT<long>>& points, long width,
                          const CZulColor& color) = 0;
    virtual void MoveTo(UL::ADrawInfo* drawInfo, const GT::CPointT<long>& point) = 0;
    virtual void LineTo(UL::ADrawInfo* drawInfo, const GT::CPointT<long>& point, long width,
                        const CZulColor& color) = 0;
    virtual void FillSolidPolygon(UL::ADrawInfo* drawInfo, const std::vector<GT::CPointT<long>>& points,
                                  const CZulColor& color) = 0;
    virtual bool ClipToIntersection(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect) = 0;
    virtual bool RestoreFromClip(UL::ADrawInfo* drawInfo) = 0;

    long GetLineStyle() const { return mLineStyle; }
    void SetLineStyle(long style) { mLineStyle = style; }

private:
    long mLineStyle = 0;
};
