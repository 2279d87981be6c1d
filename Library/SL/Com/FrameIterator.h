#pragma once
// Maps a running play position to the frame to play for a loop mode, and its
// reflecting variant. Stepped once per sample on the audio thread: increments
// use only additions and comparisons; divisions happen only when a position is
// mapped afresh.

#include "Library/SL/Com/LoopMode.h"

namespace SL {

class CLoopFrameIterator {
public:
    CLoopFrameIterator();
    // Entry side > 0: positions up to the loop end play as they are, later ones
    // fold into the loop; 0: positions up to the loop start fold too; < 0:
    // only positions up to the loop start fold.
    CLoopFrameIterator(long position, CLoopMode mode, long loopStart, long loopEnd, int entrySide);
    CLoopFrameIterator(const CLoopFrameIterator& other);
    CLoopFrameIterator& operator=(const CLoopFrameIterator& other);
    void Swap(CLoopFrameIterator& other);

    void Increment();
    void Decrement();
    // How many of the next increments move the real frame by exactly the direction each, with no
    // turn or hold: a block reader walks those frames as one straight stretch.
    long StraightSteps() const
    {
        switch (mBinding) {
        case BindingForward:
            // A turn can only come once the real frame leaves the loop's end behind.
            return mEntrySide > 0 && mRealFrame <= mLoopEnd ? mLoopEnd - mRealFrame : 0;
        case BindingAlternate:
            if (mEntrySide <= 0) {
                return 0;
            }
            if (mDirection > 0) {
                return mRealFrame <= mLoopEnd ? mLoopEnd - mRealFrame : 0;
            }
            return mRealFrame >= mLoopStart ? mRealFrame - mLoopStart : 0;
        case BindingHold:
            return mEntrySide > 0 && mPosition + 1 < mLoopEnd ? mLoopEnd - 1 - mPosition : 0;
        default: return 0x7FFFFFFF;
        }
    }
    // Takes steps increments at once; steps must not exceed StraightSteps().
    void StepStraight(long steps)
    {
        mPosition += steps;
        mRealFrame += mDirection * steps;
    }
    // Moves the running position and maps it afresh.
    void SetPosition(long position);

    long GetPosition() const { return mPosition; }
    long GetRealFrame() const { return mRealFrame; }
    long GetDirection() const { return mDirection; }
    long GetSign() const { return mSign; }
    CLoopMode GetLoopMode() const { return mMode; }
    bool ClassInvariant() const;

    long ToRealFrameForward(long position);
    long ToRealFrameAlternate(long position);
    long ToRealFrameOneShot(long position);
    // A loop without length holds its end frame once the position has passed it.
    long ToRealFrameHold(long position);
    void IncrementForward();
    void IncrementAlternate();
    void IncrementOneShot();
    void IncrementHold();
    void DecrementForward();
    void DecrementAlternate();
    void DecrementOneShot();
    void DecrementHold();

private:
    enum EBinding { BindingOneShot, BindingForward, BindingAlternate, BindingHold };

    void Initialize();
    long ToRealFrame(long position);
    bool IsFolded(long position) const;
    bool PastTurn(long position) const;
    long& SignTarget() { return mKeepSign ? mSign : mSpareSign; }

    CLoopMode mMode;
    long mLoopStart = 0;
    long mLoopEnd = 0;
    int mEntrySide = 0;
    EBinding mBinding = BindingOneShot;
    bool mKeepSign = true;
    long mPosition = 0;
    long mRealFrame = 0;
    long mDirection = 1;
    long mSign = 1;
    long mSpareSign = 1;
};

// Reflects positions before a mirror point back onto the frames after it, then
// maps through an embedded loop-frame iterator.
class CMirrorFrameIterator {
public:
    CMirrorFrameIterator();
    CMirrorFrameIterator(long position, long mirrorPoint, CLoopMode mode, long loopStart, long loopEnd);
    CMirrorFrameIterator(const CMirrorFrameIterator& other);
    CMirrorFrameIterator& operator=(const CMirrorFrameIterator& other);
    void Swap(CMirrorFrameIterator& other);

    void SetFrame(long position);
    long GetPosition() const { return mPosition; }
    long GetReflectionDirection() const { return mReflectionDirection; }
    const CLoopFrameIterator& FrameIterator() const { return mIterator; }
    bool ClassInvariant() const;

    long ToRealFrameLooped(long position);
    long ToRealFrameOneShot(long position);

private:
    long Reflect(long position);

    CLoopMode mMode;
    long mMirrorPoint = 0;
    bool mLooped = false;
    CLoopFrameIterator mIterator;
    long mPosition = 0;
    long mReflectionDirection = 1;
};

} // namespace SL
