#pragma once
// Multiplies a sample stream by an envelope that advances one step per frame.
// The envelope belongs to the creator, who keeps it alive and unchanged while
// the decorator exists; it is referred to, not copied.

#include <cmath>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "Library/SL/Com/Envelope.h"
#include "Library/SL/Com/EnvelopeIterator.h"
#include "Library/SL/Com/SampleIterator.h"

namespace SL {

template <int N>
class CSampleIteratorEnvelopeDecorator : public ITypedInputSampleIterator<N> {
public:
    using CSample = typename CSampleTraits<N>::CSample;

    // The source must deliver samples of format N.
    CSampleIteratorEnvelopeDecorator(std::shared_ptr<IInputSampleIterator> source, const CEnvelope& envelope)
        : mSource(std::move(source)), mTypedSource(dynamic_cast<ITypedInputSampleIterator<N>*>(mSource.get())),
          mEnvelopeInUse(!envelope.empty()), mIterator(envelope),
          mLinear(envelope.GetCurveType().GetValue() == IEnvelope::CCurveType::IdLinear)
    {
        if (mTypedSource == nullptr) {
            throw std::invalid_argument("envelope decorator over a stream of another sample format");
        }
    }

    bool HasNext() override { return mSource->HasNext(); }

    // The envelope steps once per frame: after the last channel of a frame.
    void Next() override
    {
        if (mEnvelopeInUse && ++mChannel >= ChannelCount()) {
            mChannel = 0;
            mIterator.Increment();
        }
        mSource->Next();
    }

    const CSampleAttribute& GetAttribute() const override { return mSource->GetAttribute(); }
    long ToCurrentFrame(long n) const override { return mSource->ToCurrentFrame(n); }

    CSample Get() override
    {
        const double gain = mEnvelopeInUse ? mIterator.GetValue() : 1.0;
        mLastGain = gain;
        return static_cast<CSample>(gain * mTypedSource->Get());
    }

    void SetLocation(long frame) override
    {
        if (mEnvelopeInUse) {
            mIterator.SetX(static_cast<double>(frame));
        }
        mChannel = 0;
        mSource->SetLocation(frame);
    }
    long GetLocation() const override { return mSource->GetLocation(); }
    long TellLocation(long n) const override { return mSource->TellLocation(n); }

    // Multiplies the values of the next frames frames, already read from a one-channel source, by
    // the envelope and steps the envelope past them: the values and the envelope position are
    // exactly those of Get and Next frame by frame. The caller advances the source itself.
    void ShapeFrames(CSample* values, long frames)
    {
        if (!mEnvelopeInUse || frames <= 0) {
            return;
        }
        if (!mLinear) {
            for (long k = 0; k < frames; ++k) {
                mLastGain = mIterator.GetValue();
                values[k] = static_cast<CSample>(mLastGain * values[k]);
                mIterator.Increment();
            }
            return;
        }
        const CEnvelopePoint* first = mIterator.First();
        const CEnvelopePoint* last = mIterator.Last();
        for (long k = 0; k < frames;) {
            // Over one pair of points the envelope is one straight line; the same expression as
            // the linear curve's, so that the gains match it bit for bit.
            const CEnvelopePoint& a = *mIterator.GetPair().first;
            const CEnvelopePoint& b = *mIterator.GetPair().second;
            const double x = mIterator.GetX();
            long run = frames - k;
            if (&a != last) {
                const double span = std::ceil(b.x - x);
                if (span < static_cast<double>(run)) {
                    run = span < 1.0 ? 1 : static_cast<long>(span);
                }
            }
            if (&b == first || &a == last) {
                const double gain = &b == first ? b.y : a.y;
                for (long j = 0; j < run; ++j) {
                    values[k + j] = static_cast<CSample>(gain * values[k + j]);
                }
                mLastGain = gain;
            } else {
                // Locals, so that writing the values does not make the compiler reload the points.
                const double ax = a.x;
                const double ay = a.y;
                const double bx = b.x;
                const double by = b.y;
                CSample* out = values + k;
                long j = 0;
                if constexpr (std::is_same_v<CSample, double>) {
                    // Two frames per step: element-wise arithmetic, so each gain is the scalar one,
                    // at half the divisions' cost.
                    using V2 = double __attribute__((vector_size(16)));
                    const V2 step = {0.0, 1.0};
                    for (; j + 1 < run; j += 2) {
                        const V2 xj = x + static_cast<double>(j) + step;
                        V2 v;
                        __builtin_memcpy(&v, out + j, sizeof v);
                        v = ((xj - ax) * by + (bx - xj) * ay) / (bx - ax) * v;
                        __builtin_memcpy(out + j, &v, sizeof v);
                    }
                }
                for (; j < run; ++j) {
                    const double xj = x + static_cast<double>(j);
                    out[j] = static_cast<CSample>(((xj - ax) * by + (bx - xj) * ay) / (bx - ax) * out[j]);
                }
                const double xl = x + static_cast<double>(run - 1);
                mLastGain = ((xl - ax) * by + (bx - xl) * ay) / (bx - ax);
            }
            mIterator.Advance(run);
            k += run;
        }
    }

    bool IsEnvelopeInUse() const { return mEnvelopeInUse; }
    const CEnvelopeIterator& EnvelopeIterator() const { return mIterator; }
    const CEnvelope& Envelope() const { return *mIterator.GetEnvelope(); }
    double GetLastGain() const { return mLastGain; }

private:
    int ChannelCount() const
    {
        const int count = mSource->GetAttribute().mChannelCount;
        return count > 0 ? count : 1;
    }

    std::shared_ptr<IInputSampleIterator> mSource;
    ITypedInputSampleIterator<N>* mTypedSource;
    bool mEnvelopeInUse;
    CEnvelopeIterator mIterator;
    bool mLinear;
    double mLastGain = 1.0;
    int mChannel = 0;
};

} // namespace SL
