/*
 * Turns a level, a position and a direction into a three-point curve and draws it over two centre
 * axes. Script elements bind the three values by tag. Create checks that the level and the
 * position each have at least two steps and that the rectangle has width. UpdateCache computes the
 * points in hundredths of a pixel and scales them back, and Draw paints the background, the axes
 * and the cached points. An empty point list after UpdateCache means the inputs could not be laid
 * out.
 */
#include "GE/Zul/Control/ZulBias.h"

#include "GE/Zul/Control/ZulDragControl.h"
#include "GE/Zul/Control/ZulGraphDisplay.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/UL/Linux/DrawInfo.h"

#include <array>

namespace {

// The three tags, named in the same order as the level, position and direction reads below.
const std::array<const char*, 3> kRefNames = {"levelValueRef", "positionValueRef", "directionValueRef"};

} // namespace

CZulBiasControl::CZulBiasControl() : mGraphDrawer(ZulGraph::CreateDrawer()) {}

CZulBiasControl::~CZulBiasControl() = default;

const std::string& CZulBiasControl::Type()
{
    static const std::string sType = "bias";
    return sType;
}

bool CZulBiasControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    return ConvertWithTaggedValueRefs(elements, kRefNames);
}

bool CZulBiasControl::Create(CZulPanel* parent)
{
    if (!CZulControl::Create(parent)) {
        return Report(FormatString("Unable to create bias control %s.\n", GetAbsoluteName().c_str()));
    }
    if (mValueRefs.size() != 3) {
        return Report(FormatString("There is no value reference for bias control %s.\n", GetAbsoluteName().c_str()));
    }
    if (GetValueIndexRange(Value(0)) < 2) {
        return Report(FormatString("Level value for bias control %s must have some range.\n", GetAbsoluteName().c_str()));
    }
    if (GetValueIndexRange(Value(1)) < 2) {
        return Report(
            FormatString("Position value for bias control %s must have some range.\n", GetAbsoluteName().c_str()));
    }
    if (mRect.right == mRect.left) {
        return Report(FormatString("Rectangle width for bias control %s can not be 0.\n", GetAbsoluteName().c_str()));
    }
    // The drawer made in the constructor may be null; it is tried again here so that Draw has one.
    if (mGraphDrawer == nullptr) {
        mGraphDrawer = ZulGraph::CreateDrawer();
    }
    // Three points at the origin stand until the first UpdateCache.
    mPoints.assign(3, GT::CPointT<long>(0, 0));
    return true;
}

// The slope is the change in y per 100 of x. With pivot (5000,3000), slope 50 and x 9000, y is
// 5000; if yMax is 4500, the line is cut at x = 5000 + 1500·100/50 = 8000, y = 4500.
GT::CPointT<long> CZulBiasControl::MakeClippedPoint(long slope, const GT::CPointT<long>& pivot, long x, long yMin,
                                                    long yMax)
{
    const long y = pivot.y + ((x - pivot.x) * slope) / 100;
    if (yMin <= y && y <= yMax) {
        return GT::CPointT<long>(x, y);
    }
    // A flat line cannot be cut at a band edge, so it stays at the pivot's height.
    if (slope == 0) {
        return GT::CPointT<long>(x, pivot.y);
    }
    // The sign of slope times the distance from the pivot tells which band edge the line reaches.
    if (slope * (x - pivot.x) < 0) {
        return GT::CPointT<long>(pivot.x + ((yMin - pivot.y) * 100) / slope, yMin);
    }
    return GT::CPointT<long>(pivot.x + ((yMax - pivot.y) * 100) / slope, yMax);
}

void CZulBiasControl::UpdateCache()
{
    const CZulValue* levelValue = Value(0);
    const CZulValue* positionValue = Value(1);
    const CZulValue* directionValue = Value(2);
    // The drawing area is inset 1 pixel at the left and top and 2 at the right and bottom, scaled
    // by 100. For a rectangle from 10 to 110, L = 1100 and R = 10800.
    const long L = 100 * mRect.left + 100;
    const long R = 100 * mRect.right - 200;
    const long T = 100 * mRect.top + 100;
    const long B = 100 * mRect.bottom - 200;
    const long levelRange = GetValueIndexRange(levelValue);
    const long positionRange = GetValueIndexRange(positionValue);
    // A rectangle under 4 pixels leaves no room for the curve, and the spans below would
    // divide by zero or by a negative width.
    if (levelValue == nullptr || positionValue == nullptr || directionValue == nullptr || R <= L || B <= T ||
        levelRange < 2 || positionRange < 2) {
        mPoints.clear();
        return;
    }
    // The bias point sits on the vertical centre, and its x moves from L to R as the position
    // index runs over its range. With a range of 5 and index 2, X = 1100 + 9700·2/4 = 5950.
    const long c = (T + B) / 2;
    const long X = L + ((R - L) * positionValue->GetIndex()) / (positionRange - 1);
    const GT::CPointT<long> bias(X, c);
    // Level index 0 gives B and the top index gives T. The slope s is chosen so the line meets
    // that height half the width away from the pivot: over (R-L)/2 of x, y changes by yl - c.
    const long yl = B - ((B - T) * levelValue->GetIndex()) / (levelRange - 1);
    const long s = ((yl - c) * 200) / (R - L);
    GT::CPointT<long> left(L, c);
    GT::CPointT<long> right(R, c);
    // Cases 0 and 1 slope only the left or the right end. In case 2 the left end uses -s, so both
    // ends move the same way from the bias point. In case 3 both ends use s, which gives one
    // straight line.
    switch (directionValue->GetIndex()) {
    case 0:
        left = MakeClippedPoint(-s, bias, L, T, B);
        break;
    case 1:
        right = MakeClippedPoint(s, bias, R, T, B);
        break;
    case 2:
        left = MakeClippedPoint(-s, bias, L, T, B);
        right = MakeClippedPoint(s, bias, R, T, B);
        break;
    case 3:
        left = MakeClippedPoint(s, bias, L, T, B);
        right = MakeClippedPoint(s, bias, R, T, B);
        break;
    default:
        // An unknown direction slopes nothing: the flat centre line.
        break;
    }
    // Dividing by 100 truncates back to whole pixels.
    mPoints = {GT::CPointT<long>(left.x / 100, left.y / 100), GT::CPointT<long>(bias.x / 100, bias.y / 100),
               GT::CPointT<long>(right.x / 100, right.y / 100)};
}

void CZulBiasControl::Draw(UL::ADrawInfo* drawInfo)
{
    // Nothing is painted when the region being drawn misses the control's rectangle.
    if (drawInfo == nullptr || mGraphDrawer == nullptr || !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    mGraphDrawer->FillSolidRect(drawInfo, mRect, ZulGraph::BackColor());
    // The axes cross at the rectangle's centre, not at the bias point.
    const long my = (mRect.top + mRect.bottom) / 2;
    const long mx = (mRect.left + mRect.right) / 2;
    ZulGraph::DrawAxis(*mGraphDrawer, drawInfo, GT::CPointT<long>(mRect.left, my), GT::CPointT<long>(mRect.right, my));
    ZulGraph::DrawAxis(*mGraphDrawer, drawInfo, GT::CPointT<long>(mx, mRect.top), GT::CPointT<long>(mx, mRect.bottom));
    ZulGraph::DrawCurve(*mGraphDrawer, drawInfo, mPoints);
}
