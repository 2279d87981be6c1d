#pragma once
// The value of an envelope at any x: linear, logarithmic (with a floor of
// 2^-16) or natural cubic spline between the points around x; outside the
// points the end values hold. Reads the envelope's points through pointers, so
// it stays valid only while the point set is unchanged.

#include <functional>
#include <utility>

#include "Library/SL/Com/Envelope.h"

namespace SL {

class CEnvelopeInterpolator {
public:
    using CPincher = std::pair<const CEnvelopePoint*, const CEnvelopePoint*>;
    using CFunction = std::function<double(double, const CPincher&)>;

    static const CEnvelopePoint sNullPoint;

    CEnvelopeInterpolator();
    CEnvelopeInterpolator(const CEnvelope& envelope, const IEnvelope::CCurveType& curveType);
    explicit CEnvelopeInterpolator(const CEnvelope& envelope);

    // The points around x: (first, first) before the first point, (last, last)
    // from the last point on.
    CPincher GetPincher(double x) const;
    double GetY(double x) const { return mFunction(x, GetPincher(x)); }
    const CFunction& Function() const { return mFunction; }
    bool ClassInvaliant() const { return mFirst != nullptr && mLast != nullptr; }

    const CEnvelope* GetEnvelope() const { return mEnvelope; }
    const CEnvelopePoint* First() const { return mFirst; }
    const CEnvelopePoint* Last() const { return mLast; }

protected:
    const CEnvelope* mEnvelope;
    const CEnvelopePoint* mFirst;
    const CEnvelopePoint* mLast;
    CFunction mFunction;
};

} // namespace SL
