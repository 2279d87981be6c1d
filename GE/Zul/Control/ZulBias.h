#pragma once
// The bias display: a three-point curve of a level, a position and a direction, the line left
// of the bias point, right of it, both mirrored, or one straight line through it sloped by the
// level. A passive graph; it takes no input.

#include "GE/Zul/Control/ZulControl.h"
#include "GE/Zul/Control/ZulGraphDrawer.h"

#include <memory>
#include <string>
#include <vector>

class CZulBiasControl : public CZulControl {
public:
    CZulBiasControl();
    ~CZulBiasControl() override;
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }

    // Left end, bias point, right end, in window coordinates; empty when nothing can be drawn.
    const std::vector<GT::CPointT<long>>& GetPoints() const { return mPoints; }

    // In hundredths of a pixel: the end of the line through the pivot at x, cut where it leaves
    // the band yMin .. yMax.
    static GT::CPointT<long> MakeClippedPoint(long slope, const GT::CPointT<long>& pivot, long x, long yMin,
                                              long yMax);

private:
    std::unique_ptr<CZulGraphDrawer> mGraphDrawer;
    std::vector<GT::CPointT<long>> mPoints;
};
