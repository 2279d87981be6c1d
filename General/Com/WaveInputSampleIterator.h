#pragma once
// The sample stream of a voice over a cached wave, played straight through or through a loop.

#include "General/Com/BufferedWaveSamples.h"
#include "Library/SL/Com/FrameIterator.h"
#include "Library/SL/Com/LoopInterface.h"
#include "Library/SL/Com/SampleIterator.h"

#include <algorithm>
#include <memory>

class CWaveInputSampleIterator final : public SL::ITypedInputSampleIterator<SL::CBitDepth::IdFloat64> {
public:
    // A loop whose mode is not one-shot makes the stream follow it from its start frame.
    CWaveInputSampleIterator(const CBufferedWaveSample<double>& wave, const SL::ILoop* loop);

    // Past the last sample the stream reads silence.
    double Get() override
    {
        return mSampleIndex < mSampleCount ? mData[mSampleIndex] : 0.0;
    }
    bool HasNext() override { return mSampleIndex + 1 < mSampleCount; }
    void Next() override;
    const SL::CSampleAttribute& GetAttribute() const override { return mWave.mAttribute; }
    long ToCurrentFrame(long n) const override { return n; }
    void SetLocation(long frame) override;
    // Frames played: the current frame, or for a loop the running position.
    long GetLocation() const override;
    long TellLocation(long n) const override { return GetLocation() + n; }

    // The values of the next frames frames and the position after them, exactly as Get and Next
    // frame by frame would give them; a loop is walked in straight stretches between its turns.
    void ReadFrames(double* values, long frames);

private:
    const CBufferedWaveSample<double>& mWave;
    const double* mData;
    unsigned long mSampleCount;
    unsigned long mSampleIndex = 0;
    long mChannelCount;
    std::unique_ptr<SL::CLoopFrameIterator> mLoopFrames;
};

inline void CWaveInputSampleIterator::ReadFrames(double* values, long frames)
{
    if (mChannelCount != 1) {
        for (long k = 0; k < frames; ++k) {
            values[k] = Get();
            Next();
        }
        return;
    }
    if (!mLoopFrames) {
        const unsigned long available = mSampleIndex < mSampleCount ? mSampleCount - mSampleIndex : 0;
        const long copied = static_cast<long>(std::min<unsigned long>(available, static_cast<unsigned long>(frames)));
        std::copy(mData + mSampleIndex, mData + mSampleIndex + copied, values);
        std::fill(values + copied, values + frames, 0.0);
        mSampleIndex += static_cast<unsigned long>(copied);
        return;
    }
    for (long k = 0; k < frames;) {
        const long straight = mLoopFrames->StraightSteps();
        const long run = std::min(frames - k, 1 + straight);
        const long frame = mLoopFrames->GetRealFrame();
        const long direction = mLoopFrames->GetDirection();
        for (long j = 0; j < run; ++j) {
            // A frame outside the wave (a negative one wraps to a huge index) reads silence.
            const auto index = static_cast<unsigned long>(frame + direction * j);
            values[k + j] = index < mSampleCount ? mData[index] : 0.0;
        }
        if (run <= straight) {
            mLoopFrames->StepStraight(run); // the step past the run is straight as well
        } else {
            mLoopFrames->StepStraight(run - 1);
            mLoopFrames->Increment(); // the turn
        }
        k += run;
    }
    mSampleIndex = static_cast<unsigned long>(mLoopFrames->GetRealFrame());
}
