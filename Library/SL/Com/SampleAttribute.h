#pragma once
// What the samples of a stream are: byte order, format, rate and channel
// count, plus the frame count where the stream knows it.

#include <cstdint>

#include "Library/GT/Com/Endian.h"
#include "Library/SL/Com/BitDepth.h"

namespace SL {

class CSampleAttribute : public GT::CEndianed {
public:
    CSampleAttribute();
    // Note the argument order: format, rate, channels, byte order.
    CSampleAttribute(const CBitDepth& bitDepth, double sampleRate, int channelCount, GT::CEndianness::EEndian endian);
    CSampleAttribute(const CSampleAttribute& other) = default;
    CSampleAttribute& operator=(const CSampleAttribute& other) = default;

    // Whole frames in a byte count; 0 without channels or without whole bytes
    // per sample.
    long ToFrameCount(long byteCount) const;

    CBitDepth mBitDepth;
    double mSampleRate = 0.0;
    std::int32_t mChannelCount = 0;
    // Number of whole frames of the stream where known, else 0. Set by the
    // file sample sources; carried by copies, read by no other operation.
    std::int32_t mFrameCount = 0;
};

} // namespace SL
