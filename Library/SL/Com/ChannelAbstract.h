#pragma once
// The channel's attribute block.

#include <memory>

#include "Library/SL/Com/Envelope.h"
#include "Library/SL/Com/WaveFormat.h"

namespace SL {

class AChannel {
public:
    AChannel();
    // The envelope is cloned: the copy shares nothing with the source.
    AChannel(const AChannel& other);
    AChannel& operator=(const AChannel& other);
    void Swap(AChannel& other);
    bool operator==(const AChannel& other) const;

    // Clips the pan into [-1, +1] (NaN gives +1) and normalises the envelope.
    void Normalize();
    bool HasNormalized() const;
    bool ClassInvariant() const { return mEnvelope != nullptr; }

    CWaveFormat mFormat;
    double mLevel = 1.0;
    double mPan = 0.0;
    double mPeakLevel = 1.0;
    std::shared_ptr<CEnvelope> mEnvelope;
};

} // namespace SL
