/*
 * Holds an envelope's format and curve type. Assignment builds a copy first and swaps it in, and
 * equality compares both fields for CEnvelope::operator==.
 */
#pragma once
// The envelope's attribute block: its kind and curve type.

#include <utility>

#include "Library/SL/Com/EnvelopeInterface.h"

namespace SL {

class AEnvelope {
public:
    AEnvelope() = default;
    AEnvelope(const AEnvelope&) = default;
    AEnvelope& operator=(const AEnvelope& other)
    {
        AEnvelope copy(other);
        Swap(copy);
        return *this;
    }
    void Swap(AEnvelope& other)
    {
        std::swap(mFormat, other.mFormat);
        std::swap(mCurveType, other.mCurveType);
    }
    bool operator==(const AEnvelope& other) const
    {
        return mFormat == other.mFormat && mCurveType == other.mCurveType;
    }

    CWaveFormat mFormat;
    IEnvelope::CCurveType mCurveType;
};

} // namespace SL
