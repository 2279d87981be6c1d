#pragma once
// Turns a mono stream into a stereo one by delivering each sample twice.

#include <memory>

#include "Library/SL/Com/SampleIterator.h"

namespace SL {

template <int N>
class CSampleIteratorStereoDecorator : public ITypedInputSampleIterator<N> {
public:
    using CSource = ITypedInputSampleIterator<N>;
    using CSample = typename CSampleTraits<N>::CSample;

    explicit CSampleIteratorStereoDecorator(std::shared_ptr<CSource> source)
        : mSource(std::move(source)), mAttribute(mSource->GetAttribute())
    {
        mAttribute.mChannelCount = 2;
    }

    bool HasNext() override { return mSource->HasNext(); }
    // The source moves on after the right channel has been delivered.
    void Next() override
    {
        if (mPhase > 0) {
            mSource->Next();
        }
        mPhase = (mPhase + 1) % 2;
    }
    const CSampleAttribute& GetAttribute() const override { return mAttribute; }
    long ToCurrentFrame(long n) const override { return mSource->ToCurrentFrame(n / 2); }
    CSample Get() override { return mSource->Get(); }
    void SetLocation(long frame) override { mSource->SetLocation(frame); }
    long GetLocation() const override { return mSource->GetLocation(); }
    long TellLocation(long n) const override { return mSource->TellLocation(n); }

private:
    std::shared_ptr<CSource> mSource;
    CSampleAttribute mAttribute;
    std::int32_t mPhase = 0;
};

} // namespace SL
