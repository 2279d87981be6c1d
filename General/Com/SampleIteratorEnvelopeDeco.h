#pragma once
// Multiplies a sample stream by an envelope that advances one step per frame.
// The envelope belongs to the creator, who keeps it alive and unchanged while
// the decorator exists; it is referred to, not copied.

#include <memory>
#include <stdexcept>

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
          mEnvelopeInUse(!envelope.empty()), mIterator(envelope)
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
    double mLastGain = 1.0;
    int mChannel = 0;
};

} // namespace SL
