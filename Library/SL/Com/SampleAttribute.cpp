#include "Library/SL/Com/SampleAttribute.h"

namespace SL {

CSampleAttribute::CSampleAttribute() : GT::CEndianed(GT::CEndianness::sPlatform) {}

CSampleAttribute::CSampleAttribute(const CBitDepth& bitDepth, double sampleRate, int channelCount,
                                   GT::CEndianness::EEndian endian)
    : GT::CEndianed(endian), mBitDepth(bitDepth), mSampleRate(sampleRate), mChannelCount(channelCount)
{
}

long CSampleAttribute::ToFrameCount(long byteCount) const
{
    const long bytesPerSample = mBitDepth.GetBits() / 8;
    // NONE has no bytes per sample: no frames rather than a division by zero.
    if (mChannelCount <= 0 || bytesPerSample <= 0) {
        return 0;
    }
    return (byteCount / mChannelCount) / bytesPerSample;
}

} // namespace SL
