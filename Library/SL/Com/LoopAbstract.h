#pragma once
// The loop's attribute block and its range rules.

#include "Library/SL/Com/LoopInterface.h"
#include "Library/SL/Com/LoopMode.h"

namespace SL {

class ALoop {
public:
    ALoop() = default;
    ALoop(const ALoop&) = default;
    ALoop& operator=(const ALoop& other)
    {
        ALoop copy(other);
        Swap(copy);
        return *this;
    }
    void Swap(ALoop& other);
    bool operator==(const ALoop& other) const;

    void SetFrame(ILoop::EFrameId id, double frame);
    double GetFrame(ILoop::EFrameId id) const;

    // Orders loop and end, pulls start and jump in front of the loop, and keeps
    // the crossfades inside the loop. Current frame, mode and tune stay.
    void Normalize();
    bool HasNormalized() const;

    double mStartFrame = 0.0;
    double mJumpFrame = 0.0;
    double mLoopFrame = 0.0;
    double mEndFrame = 0.0;
    double mCurrentFrame = 0.0;
    double mXfDepthLoop = 0.0;
    double mXfRateLoop = 0.5;
    double mXfDepthEnd = 0.0;
    double mXfRateEnd = 0.5;
    CLoopMode mLoopMode;
    double mLoopTune = 0.0;
};

} // namespace SL
