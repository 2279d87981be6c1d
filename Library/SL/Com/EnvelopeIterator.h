#pragma once
// Walks an envelope one frame at a time, keeping the pair of points around x
// up to date without searching, as an envelope applied per sample needs.

#include "Library/SL/Com/EnvelopeInterpolator.h"

namespace SL {

class CEnvelopeIterator : public CEnvelopeInterpolator {
public:
    CEnvelopeIterator();
    explicit CEnvelopeIterator(const CEnvelope& envelope);
    CEnvelopeIterator(const CEnvelope& envelope, double x);

    // x at the first point, the pair (first, first).
    void Initialize();
    void SetX(double x);
    void Increment();
    // steps increments at once (x counts whole frames, so the sum is exact).
    void Advance(long steps);
    void Decrement();

    double GetX() const { return mX; }
    const CPincher& GetPair() const { return mPair; }
    // The envelope's value at the iterator.
    double GetValue() const { return mFunction(mX, mPair); }

private:
    double mX = 0.0;
    CPincher mPair;
};

} // namespace SL
