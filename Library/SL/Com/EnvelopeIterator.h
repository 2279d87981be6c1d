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
    void Advance(long steps)
    {
        mX += static_cast<double>(steps);
        if (mPair.first == nullptr) {
            return;
        }
        while (mPair.first != mLast && !(mPair.second->x > mX)) {
            mPair.first = mPair.second;
            if (mPair.second != mLast) {
                ++mPair.second;
            }
        }
    }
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
