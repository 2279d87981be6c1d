/*
 * Wraps a typed integer stream of format N and presents it as a stream of format M. End, advance,
 * locations and frame mapping pass straight to the source, so only the values and the attribute's
 * bit depth differ from it.
 */
#pragma once
// Converts integer samples of format N to float samples of format M scaled to
// about -1.0 to +1.0: (s - midpoint) / (maximum - midpoint), not clipped.

#include <algorithm>
#include <memory>

#include "Library/SL/Com/SampleIterator.h"

namespace SL {

template <int N, int M>
class CSampleIteratorBitDepthConvertDecorator : public ITypedInputSampleIterator<M> {
public:
    using CSource = ITypedInputSampleIterator<N>;
    using CSample = typename CSampleTraits<M>::CSample;

    explicit CSampleIteratorBitDepthConvertDecorator(std::shared_ptr<CSource> source)
        : mSource(std::move(source)), mAttribute(mSource->GetAttribute())
    {
        // The attribute is a copy taken at construction, so a later change to the source's
        // attribute is not reflected here; only its bit depth is replaced.
        mAttribute.mBitDepth = CBitDepth(M);
    }

    bool HasNext() override { return mSource->HasNext(); }
    void Next() override { mSource->Next(); }
    const CSampleAttribute& GetAttribute() const override { return mAttribute; }
    long ToCurrentFrame(long n) const override { return mSource->ToCurrentFrame(n); }
    CSample Get() override { return Convert(mSource->Get()); }
    // Reads in batches of at most 256 through a stack array so the source's own block read is
    // used. A batch shorter than asked means the source ended, so fewer than count values come
    // back.
    unsigned long ReadValues(CSample* values, unsigned long count) override
    {
        typename CSampleTraits<N>::CSample in[256];
        unsigned long done = 0;
        while (done < count) {
            const unsigned long want = std::min<unsigned long>(count - done, 256);
            const unsigned long got = mSource->ReadValues(in, want);
            for (unsigned long i = 0; i < got; ++i) {
                values[done + i] = Convert(in[i]);
            }
            done += got;
            if (got < want) {
                break;
            }
        }
        return done;
    }
    void SetLocation(long frame) override { mSource->SetLocation(frame); }
    long GetLocation() const override { return mSource->GetLocation(); }
    long TellLocation(long n) const override { return mSource->TellLocation(n); }

private:
    static CSample Convert(typename CSampleTraits<N>::CSample sample)
    {
        using CTraits = CSampleTraits<N>;
        const CSample a = static_cast<CSample>(sample);
        const CSample b = static_cast<CSample>(CTraits::sMidpointValue);
        // The difference is taken in long long so it cannot overflow the sample type. For 16-bit,
        // d is 32767, so -32768 maps to about -1.00003 and 32767 to 1.0; for unsigned 8-bit, d is
        // 127, so 0 maps to -128 / 127 ≈ -1.008.
        const CSample d = static_cast<CSample>(static_cast<long long>(CTraits::sMaximumValue) -
                                               static_cast<long long>(CTraits::sMidpointValue));
        return (a - b) / d;
    }

    std::shared_ptr<CSource> mSource;
    CSampleAttribute mAttribute;
};

} // namespace SL
