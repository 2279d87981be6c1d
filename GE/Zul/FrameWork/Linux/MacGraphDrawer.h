#pragma once
// The host's graph drawer: rectangles, pen lines and polygons on the drawing context's canvas.

#include "GE/Zul/Control/ZulGraphDrawer.h"

class CMacGraphDrawer : public CZulGraphDrawer {
public:
    void FillSolidRect(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect, const CZulColor& color) override;
    // The pen is centred on the path: every point moves up and left by half the width.
    void DrawLine(UL::ADrawInfo* drawInfo, const std::vector<GT::CPointT<long>>& points, long width,
                  const CZulColor& color) override;
    void MoveTo(UL::ADrawInfo* drawInfo, const GT::CPointT<long>& point) override;
    // From the pen to the point, broken by the line style (0 solid, 1 dotted, 2 dashed); the
    // pen stays at the point.
    void LineTo(UL::ADrawInfo* drawInfo, const GT::CPointT<long>& point, long width, const CZulColor& color) override;
    void FillSolidPolygon(UL::ADrawInfo* drawInfo, const std::vector<GT::CPointT<long>>& points,
                          const CZulColor& color) override;
    bool ClipToIntersection(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& rect) override;
    bool RestoreFromClip(UL::ADrawInfo* drawInfo) override;

    const GT::CPointT<long>& GetPen() const { return mPen; }

    // Wider pens are drawn as this; nothing the script draws comes near it.
    static constexpr long kMaxWidth = 1024;

private:
    GT::CPointT<long> mPen;
    int mClipDepth = 0;
};
