/*
 * Moves x by whole frames and shifts the pair of points one point at a time instead of searching
 * again, so each step costs little while x changes slowly.
 */
#include "Library/SL/Com/EnvelopeIterator.h"

namespace SL {

CEnvelopeIterator::CEnvelopeIterator() : mPair(nullptr, nullptr) {}

CEnvelopeIterator::CEnvelopeIterator(const CEnvelope& envelope) : CEnvelopeInterpolator(envelope)
{
    Initialize();
}

CEnvelopeIterator::CEnvelopeIterator(const CEnvelope& envelope, double x) : CEnvelopeInterpolator(envelope)
{
    SetX(x);
}

void CEnvelopeIterator::Initialize()
{
    mX = (mEnvelope == nullptr || mEnvelope->empty()) ? 0.0 : mFirst->x;
    mPair = {mFirst, mFirst};
}

void CEnvelopeIterator::SetX(double x)
{
    mX = x;
    mPair = GetPincher(x);
}

void CEnvelopeIterator::Increment()
{
    Advance(1);
}

void CEnvelopeIterator::Decrement()
{
    mX -= 1.0;
    if (mPair.first == nullptr) {
        return;
    }
    // Steps back while x is left of the pair's first point. At the first point the pair becomes
    // (first, first), matching what GetPincher gives before the points.
    while (mPair.second != mFirst && mX < mPair.first->x) {
        mPair.second = mPair.first;
        if (mPair.first != mFirst) {
            --mPair.first;
        }
    }
}

} // namespace SL
