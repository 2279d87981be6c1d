/*
 * Builds copiers and transformers by dispatching a bit depth's code among the six stream formats
 * to the matching template instance, and turns a device stream's frame counts into seconds at its
 * sample rate. The factories create a new object on each call.
 */
#include "Library/SL/Com/SampleCopier.h"

#include <algorithm>

namespace SL {

std::shared_ptr<ISampleCopier> CSampleCopierFactory::Create(const CBitDepth& bitDepth) const
{
    // A code outside the six stream formats, such as a complex or point format, returns the empty
    // fallback pointer, so callers must test the result.
    return Private::DispatchStreamFormat(
        bitDepth.GetValue(),
        [](auto format) -> std::shared_ptr<ISampleCopier> {
            return std::make_shared<CSampleCopier<decltype(format)::value>>();
        },
        std::shared_ptr<ISampleCopier>());
}

std::shared_ptr<ISampleTransformer> CSampleTransformerFactory::Create(const CBitDepth& bitDepth)
{
    return Private::DispatchStreamFormat(
        bitDepth.GetValue(),
        [](auto format) -> std::shared_ptr<ISampleTransformer> {
            return std::make_shared<CSampleTransformer<decltype(format)::value>>();
        },
        std::shared_ptr<ISampleTransformer>());
}

double ASampleBufferFactory::FrameCountToTime(long frames) const
{
    // A zero rate gives 0 seconds instead of dividing by zero.
    if (mAttribute.mSampleRate == 0.0) {
        return 0.0;
    }
    return static_cast<double>(frames) / mAttribute.mSampleRate;
}

double ASampleBufferFactory::ClippedBufferTime() const
{
    return std::max(FrameCountToTime(mMinimumFrameCount), mBufferTime);
}

double ASampleBufferFactory::BufferTime() const
{
    if (mIsBufferTimeSet) {
        return ClippedBufferTime();
    }
    // Without an explicit buffer time, the frame count is first raised to the minimum: minimum
    // 128, frame count 0 at 44100 Hz gives 128 / 44100 ≈ 0.0029 s.
    return FrameCountToTime(std::max(mMinimumFrameCount, mFrameCount));
}

} // namespace SL
