/*
 * Keeps a loop's frames and crossfades as plain fields, maps frame ids to them, and repairs or
 * checks their ordering. Normalize and HasNormalized share the same rules. Start <= jump <= loop
 * <= end, depths and rates are non-negative, and the two depths together fit within the loop
 * length.
 */
#include "Library/SL/Com/LoopAbstract.h"

#include <cmath>
#include <utility>

#include "Library/GT/Com/Clip.h"

namespace SL {

void ALoop::Swap(ALoop& other)
{
    std::swap(mStartFrame, other.mStartFrame);
    std::swap(mJumpFrame, other.mJumpFrame);
    std::swap(mLoopFrame, other.mLoopFrame);
    std::swap(mEndFrame, other.mEndFrame);
    std::swap(mCurrentFrame, other.mCurrentFrame);
    std::swap(mXfDepthLoop, other.mXfDepthLoop);
    std::swap(mXfRateLoop, other.mXfRateLoop);
    std::swap(mXfDepthEnd, other.mXfDepthEnd);
    std::swap(mXfRateEnd, other.mXfRateEnd);
    std::swap(mLoopMode, other.mLoopMode);
    std::swap(mLoopTune, other.mLoopTune);
}

bool ALoop::operator==(const ALoop& o) const
{
    // The mode is compared through its numeric value.
    return mStartFrame == o.mStartFrame && mJumpFrame == o.mJumpFrame && mLoopFrame == o.mLoopFrame &&
           mEndFrame == o.mEndFrame && mCurrentFrame == o.mCurrentFrame && mXfDepthLoop == o.mXfDepthLoop &&
           mXfRateLoop == o.mXfRateLoop && mXfDepthEnd == o.mXfDepthEnd && mXfRateEnd == o.mXfRateEnd &&
           mLoopMode.GetValue() == o.mLoopMode.GetValue() && mLoopTune == o.mLoopTune;
}

void ALoop::SetFrame(ILoop::EFrameId id, double frame)
{
    switch (id) {
    case ILoop::FrameIdStart: mStartFrame = frame; break;
    case ILoop::FrameIdJump: mJumpFrame = frame; break;
    case ILoop::FrameIdLoop: mLoopFrame = frame; break;
    case ILoop::FrameIdEnd: mEndFrame = frame; break;
    case ILoop::FrameIdCurrent: mCurrentFrame = frame; break;
    // Unknown ids, FrameIdCount included, leave every frame unchanged.
    default: break;
    }
}

double ALoop::GetFrame(ILoop::EFrameId id) const
{
    switch (id) {
    case ILoop::FrameIdStart: return mStartFrame;
    case ILoop::FrameIdJump: return mJumpFrame;
    case ILoop::FrameIdLoop: return mLoopFrame;
    case ILoop::FrameIdEnd: return mEndFrame;
    case ILoop::FrameIdCurrent: return mCurrentFrame;
    default: return 0.0;
    }
}

void ALoop::Normalize()
{
    // Worked case: loop 100, end 50, start 80, jump 90, end depth 70 and loop depth 10. This gives
    // lo 50 and hi 100, so start becomes 50, jump 50, loop 50 and end 100. The end depth becomes
    // 50, and the loop depth is clipped into 0..0, so 0.
    const double lo = mLoopFrame < mEndFrame ? mLoopFrame : mEndFrame;
    const double hi = mLoopFrame < mEndFrame ? mEndFrame : mLoopFrame;
    if (lo < mStartFrame) {
        mStartFrame = lo;
    }
    mJumpFrame = GT::Clip<double>(mJumpFrame, mStartFrame, lo);
    mLoopFrame = lo;
    mEndFrame = hi;
    mXfDepthEnd = GT::Clip<double>(mXfDepthEnd, 0.0, hi - lo);
    // The loop depth is clipped into what the end depth leaves, so their sum fits in the loop
    // length.
    mXfDepthLoop = GT::Clip<double>(mXfDepthLoop, 0.0, (mEndFrame - mLoopFrame) - mXfDepthEnd);
    // Written as "not at least zero" so that a NaN rate is replaced by 0 as well as a negative
    // one.
    if (!(mXfRateLoop >= 0.0)) {
        mXfRateLoop = 0.0;
    }
    if (!(mXfRateEnd >= 0.0)) {
        mXfRateEnd = 0.0;
    }
}

bool ALoop::HasNormalized() const
{
    return mStartFrame <= mJumpFrame && mJumpFrame <= mLoopFrame && mLoopFrame <= mEndFrame && mXfDepthLoop >= 0.0 &&
           mXfDepthEnd >= 0.0 && mXfRateLoop >= 0.0 && mXfRateEnd >= 0.0 &&
           mXfDepthEnd + mXfDepthLoop <= mEndFrame - mLoopFrame;
}

} // namespace SL
