#pragma once
// Index searches, scaling, extraction and whole-frame snapping over the points
// of one envelope (not owned).

#include <memory>
#include <vector>

#include "Library/GT/Com/Range.h"
#include "Library/SL/Com/Envelope.h"

namespace SL {

// A pair of numbers in either order.
template <class T>
class CInterval {
public:
    CInterval(T a, T b) : mA(a), mB(b) {}
    GT::CRange<T> ToRange() const { return mA < mB ? GT::CRange<T>(mA, mB) : GT::CRange<T>(mB, mA); }

private:
    T mA;
    T mB;
};

class CEnvelopeUtility {
public:
    explicit CEnvelopeUtility(CEnvelope& envelope) : mEnvelope(envelope) {}
    explicit CEnvelopeUtility(const CEnvelope& envelope) : mEnvelope(const_cast<CEnvelope&>(envelope)) {}

    // Index of the last point left of x; -1 when there is none.
    int GetFloorIndex(double x) const;
    // Index of the first point right of x: the number of points not right of x.
    int GetCeilIndex(double x) const;
    int GetNearestIndex(double x) const;
    std::shared_ptr<CEnvelope> ScaleVertically(const GT::CRange<double>& range) const;
    std::shared_ptr<CEnvelope> ScaleHorizontally(const GT::CRange<double>& range) const;
    std::shared_ptr<CEnvelope> Extract(const GT::CRange<double>& range, bool withEndPoints) const;
    std::shared_ptr<CEnvelope> Extract(const std::vector<int>& indices) const;
    // Moves the listed points to whole-numbered x; false, with nothing changed,
    // when a point would come closer than 1.0 to an unlisted neighbour.
    bool SetInteger(const std::vector<int>& indices);

private:
    CEnvelope& mEnvelope;
};

} // namespace SL
