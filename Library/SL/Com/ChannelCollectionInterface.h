#pragma once
// The channels of one wave answered for as a whole.

#include "Library/SL/Com/Object.h"
#include "Library/SL/Com/WaveFormat.h"

namespace SL {

class IChannelCollection : public CObject, public ILocatable2D {
public:
    virtual void Initialize(int count) = 0;
    virtual void Normalize() = 0;
    virtual bool HasNormalized() const = 0;
    virtual bool IsValid() const = 0;
    // Exactly two channels panned exactly -1.0 and +1.0, in this order.
    virtual bool IsStereo() const = 0;
    virtual CWaveFormat GetFormat() const = 0;
};

} // namespace SL
