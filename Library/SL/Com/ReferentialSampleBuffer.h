#pragma once
// A typed sample buffer laid over a caller's memory block, which it does not
// own: the block must outlive the buffer and its iterators.

#include "Library/SL/Com/SampleBuffer.h"

namespace SL {

class CByteSampleLocator : public ISampleLocator {
public:
    explicit CByteSampleLocator(unsigned char* address) : mAddress(address) {}
    CByteSampleLocator(const CByteSampleLocator&) = default;

    CByteSampleLocator* Clone() const override { return new CByteSampleLocator(*this); }
    using ISampleLocator::Equals;
    unsigned char* Current() override { return mAddress; }
    void Increment(long bytes) override { mAddress += bytes; }
    bool Equals(const ISampleLocator& other) const override
    {
        return mAddress == static_cast<const CByteSampleLocator&>(other).mAddress;
    }

private:
    unsigned char* mAddress;
};

template <int N>
class CReferentialSampleBuffer : public ASampleBuffer<N> {
public:
    using ASampleBuffer<N>::sBytes;

    CReferentialSampleBuffer(unsigned char* begin, unsigned char* end, int channels, GT::CEndianness::EEndian endian)
        : ASampleBuffer<N>(CSampleAttribute(CBitDepth(N), 0.0, channels, endian)), mBegin(begin),
          mEnd(WholeSamplesEnd(begin, end))
    {
        this->mAttribute.mFrameCount = static_cast<std::int32_t>(this->mAttribute.ToFrameCount(end - begin));
    }

    bool IsSequential() const override { return true; }
    unsigned char* Begin() override { return mBegin; }
    unsigned char* End() override { return mEnd; }
    unsigned char* At(long frame) override { return mBegin + frame * this->mAttribute.mChannelCount * sBytes; }
    long LowerBound() const override { return 0; }
    long UpperBound() const override { return mEnd - mBegin; }
    long Distance() const override { return mEnd - mBegin; }
    std::shared_ptr<ISampleLocator> CreateLocator(long position) override
    {
        return std::make_shared<CByteSampleLocator>(mBegin + position);
    }

private:
    // Iterators step by whole samples: a trailing part of a sample is left
    // out, so that no walk can step over the end.
    static unsigned char* WholeSamplesEnd(unsigned char* begin, unsigned char* end)
    {
        return end <= begin ? begin : begin + (end - begin) / sBytes * sBytes;
    }

    unsigned char* mBegin;
    unsigned char* mEnd;
};

} // namespace SL
