#pragma once
// Sample streams for the audio tests: a sine, or clicks at fixed frame
// intervals, of any typed format, endless or of a given length.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "Library/SL/Com/SampleIterator.h"
#include "Platform/Audio/AudioSystem.h"

namespace AudioTest {

template<int N>
class CGeneratedSource : public SL::ITypedInputSampleIterator<N> {
public:
    using CSample = typename SL::CSampleTraits<N>::CSample;

    // frames < 0: endless. clickInterval > 0: a short full-scale burst every
    // clickInterval frames (from frame 0), silence between; else a sine.
    CGeneratedSource(int channels, long frames, double frequency = 440.0, long clickInterval = 0)
        : mAttribute(SL::CBitDepth(N), 44100.0, channels, GT::CEndianness::sPlatform), mFrames(frames),
          mFrequency(frequency), mClickInterval(clickInterval)
    {
    }

    bool HasNext() override { return mFrames < 0 || mFrame.load() < mFrames; }
    void Next() override
    {
        if (++mChannel >= mAttribute.mChannelCount) {
            mChannel = 0;
            mFrame.fetch_add(1);
        }
    }
    const SL::CSampleAttribute& GetAttribute() const override { return mAttribute; }
    long ToCurrentFrame(long n) const override { return n; }
    CSample Get() override
    {
        const long frame = mFrame.load();
        double value = 0.0;
        if (mClickInterval > 0)
            value = (frame % mClickInterval) < 64 ? 0.9 : 0.0;
        else
            value = 0.5 * std::sin(2.0 * M_PI * mFrequency * static_cast<double>(frame) / 44100.0);
        if constexpr (std::is_floating_point_v<CSample>)
            return static_cast<CSample>(value);
        else
            return static_cast<CSample>(std::lround(value * SL::CSampleTraits<N>::sMaximumValue));
    }
    void SetLocation(long frame) override
    {
        mFrame.store(frame);
        mChannel = 0;
    }
    long GetLocation() const override { return mFrame.load(); }
    long TellLocation(long n) const override { return mFrame.load() + n; }

    long FramesRead() const { return mFrame.load(); }

private:
    SL::CSampleAttribute mAttribute;
    long mFrames;
    double mFrequency;
    long mClickInterval;
    std::atomic<long> mFrame{0};
    int mChannel = 0;
};

inline bool ServerReachable(std::string& why)
{
    return Platform::Audio::IsServerReachable(&why);
}

} // namespace AudioTest
