/*
 * Builds, for one envelope and curve type, a function that turns x and the pair of points around x
 * into a value. The constructor keeps pointers to the first and last points, or to sNullPoint when
 * there are none. GetPincher finds the pair by binary search, and GetY passes that pair to the
 * function. Each of the three functions returns the nearer end value when the pair lies outside
 * the points, so the curve stays flat before the first point and after the last.
 */
#include "Library/SL/Com/EnvelopeInterpolator.h"

#include <cmath>
#include <memory>

#include "Library/SL/Com/EnvelopeUtility.h"
#include "Library/SL/Com/Log.h"
#include "Library/SL/Com/SplineInterpolator.h"

namespace SL {

// When the envelope has no points, mFirst, mLast and every pincher point here, so none of them is
// null.
const CEnvelopePoint CEnvelopeInterpolator::sNullPoint(0.0, 0.0, false);

namespace {

using CPincher = CEnvelopeInterpolator::CPincher;

CEnvelopeInterpolator::CFunction MakeLinear(const CEnvelopePoint* first, const CEnvelopePoint* last)
{
    return [first, last](double x, const CPincher& p) {
        const CEnvelopePoint& a = *p.first;
        const CEnvelopePoint& b = *p.second;
        if (&b == first) {
            return b.y;
        }
        if (&a == last) {
            return a.y;
        }
        // This is a weighted average of the two ends. For a=(0,0), b=(10,1) and x=4 it gives (4·1
        // + 6·0)/10 = 0.4.
        return ((x - a.x) * b.y + (b.x - x) * a.y) / (b.x - a.x);
    };
}

CEnvelopeInterpolator::CFunction MakeLog(const CEnvelopePoint* first, const CEnvelopePoint* last)
{
    const CLog log(CLog::sMinimum16);
    const double m = log.GetMinimumRate();
    const double lnm = log.GetMinimumLog();
    return [first, last, m, lnm](double x, const CPincher& p) {
        const CEnvelopePoint& a = *p.first;
        const CEnvelopePoint& b = *p.second;
        if (&b == first || &a == last) {
            const double v = &b == first ? b.y : a.y;
            // An end value at or below the minimum rate comes out as 0.
            return v <= m ? 0.0 : std::exp(std::log(v));
        }
        if (a.y <= m && b.y <= m) {
            return 0.0;
        }
        // An end at or below the minimum counts as the minimum log, and the logs are interpolated
        // linearly. Between 1 and 0.25, the midpoint is exp(ln 0.25 / 2) = 0.5 instead of the
        // linear 0.625.
        const double la = a.y <= m ? lnm : std::log(a.y);
        const double lb = b.y <= m ? lnm : std::log(b.y);
        const double l = ((x - a.x) * lb + (b.x - x) * la) / (b.x - a.x);
        return l <= lnm ? 0.0 : std::exp(l);
    };
}

CEnvelopeInterpolator::CFunction MakeSpline(const CEnvelopePoint* first, const CEnvelopePoint* last, bool hasPoints)
{
    // With no points the spline gets the empty range [first, first). The shared_ptr lets every
    // copy of the function use the one spline built here.
    const CEnvelopePoint* end = hasPoints ? last + 1 : first;
    auto spline = std::make_shared<const CSplineInterpolator<const CEnvelopePoint*>>(first, end);
    return [first, last, spline](double x, const CPincher& p) {
        const CEnvelopePoint& a = *p.first;
        const CEnvelopePoint& b = *p.second;
        if (&b == first) {
            return b.y;
        }
        if (&a == last) {
            return a.y;
        }
        // The segment index of a, counted from the first point, and the offset of x from a.x
        // select the cubic piece.
        return spline->Interpolate(static_cast<std::size_t>(&a - first), x - a.x);
    };
}

} // namespace

CEnvelopeInterpolator::CEnvelopeInterpolator() : mEnvelope(nullptr), mFirst(&sNullPoint), mLast(&sNullPoint) {}

CEnvelopeInterpolator::CEnvelopeInterpolator(const CEnvelope& envelope, const IEnvelope::CCurveType& curveType)
    : mEnvelope(&envelope), mFirst(&sNullPoint), mLast(&sNullPoint)
{
    const bool hasPoints = !envelope.empty();
    if (hasPoints) {
        mFirst = &envelope.front();
        mLast = &envelope.back();
    }
    // Any other curve code leaves mFunction empty.
    switch (curveType.GetValue()) {
    case IEnvelope::CCurveType::IdLinear: mFunction = MakeLinear(mFirst, mLast); break;
    case IEnvelope::CCurveType::IdLog: mFunction = MakeLog(mFirst, mLast); break;
    case IEnvelope::CCurveType::IdSpline: mFunction = MakeSpline(mFirst, mLast, hasPoints); break;
    default: break;
    }
}

CEnvelopeInterpolator::CEnvelopeInterpolator(const CEnvelope& envelope)
    : CEnvelopeInterpolator(envelope, envelope.GetCurveType())
{
}

CEnvelopeInterpolator::CPincher CEnvelopeInterpolator::GetPincher(double x) const
{
    if (mEnvelope == nullptr || mEnvelope->empty()) {
        return {&sNullPoint, &sNullPoint};
    }
    // GetCeilIndex counts the points whose x is not above the query. For points at 0, 10, 20: x=5
    // gives 1 and the pair (p0, p1), and x=10 gives 2 and (p1, p2). The pointer arithmetic from
    // mFirst needs the points to lie contiguously in x order.
    const int i = CEnvelopeUtility(*mEnvelope).GetCeilIndex(x);
    const int n = static_cast<int>(mEnvelope->size());
    if (i == 0) {
        return {mFirst, mFirst};
    }
    if (i == n) {
        return {mLast, mLast};
    }
    return {mFirst + (i - 1), mFirst + i};
}

} // namespace SL
