/*
 * Maps an unbounded running position to the frame to read, for forward, alternating, hold and
 * one-shot bindings. CMirrorFrameIterator adds a reflection around a mirror point. Initialize
 * picks a binding from the mode and loop bounds, and ToRealFrame, Increment and Decrement dispatch
 * on that binding. Increments step the real frame and test only the loop edge. Decrements and
 * SetPosition map afresh with a floor division. CMirrorFrameIterator reflects each position and
 * hands the result to its embedded CLoopFrameIterator through SetPosition.
 */
#include "Library/SL/Com/FrameIterator.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace SL {

namespace {

// Floor division and the matching non-negative remainder.
long FloorDiv(long a, long b)
{
    // C++ division truncates toward zero, so when the remainder is non-zero and the signs differ
    // the quotient is one too high. Example: -3 / 4 gives 0, corrected to -1, so the remainder -3
    // - (-1 * 4) is 1.
    long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

} // namespace

CLoopFrameIterator::CLoopFrameIterator() = default;

CLoopFrameIterator::CLoopFrameIterator(long position, CLoopMode mode, long loopStart, long loopEnd, int entrySide)
    : mMode(mode), mLoopStart(loopStart), mLoopEnd(loopEnd), mEntrySide(entrySide), mPosition(position)
{
    // Initialize must run first, because ToRealFrame dispatches on the binding it sets.
    Initialize();
    mRealFrame = ToRealFrame(mPosition);
}

CLoopFrameIterator::CLoopFrameIterator(const CLoopFrameIterator& other)
    : mMode(other.mMode), mLoopStart(other.mLoopStart), mLoopEnd(other.mLoopEnd), mEntrySide(other.mEntrySide),
      mPosition(other.mPosition)
{
    // Direction and sign are derived again by mapping the copied position rather than copied.
    Initialize();
    mRealFrame = ToRealFrame(mPosition);
}

CLoopFrameIterator& CLoopFrameIterator::operator=(const CLoopFrameIterator& other)
{
    CLoopFrameIterator copy(other);
    Swap(copy);
    return *this;
}

void CLoopFrameIterator::Swap(CLoopFrameIterator& other)
{
    std::swap(mMode, other.mMode);
    std::swap(mLoopStart, other.mLoopStart);
    std::swap(mLoopEnd, other.mLoopEnd);
    std::swap(mEntrySide, other.mEntrySide);
    std::swap(mBinding, other.mBinding);
    std::swap(mKeepSign, other.mKeepSign);
    std::swap(mPosition, other.mPosition);
    std::swap(mRealFrame, other.mRealFrame);
    std::swap(mDirection, other.mDirection);
    std::swap(mSign, other.mSign);
    std::swap(mSpareSign, other.mSpareSign);
}

// The reverse modes have no mapping of their own; they play as one shot rather
// than failing on the audio thread. A loop without length cannot fold a
// position, so it holds its end frame instead of running past it.
void CLoopFrameIterator::Initialize()
{
    mDirection = 1;
    mSign = 1;
    mSpareSign = 1;
    mKeepSign = true;
    switch (mMode.GetValue()) {
    case CLoopMode::IdForward: mBinding = BindingForward; break;
    case CLoopMode::IdAlternatePlus:
        mBinding = BindingAlternate;
        // SignTarget sends this mode's sign updates to mSpareSign, so GetSign stays 1.
        // AlternateMinus lets the sign follow each direction change.
        mKeepSign = false;
        break;
    case CLoopMode::IdAlternateMinus: mBinding = BindingAlternate; break;
    default: mBinding = BindingOneShot; break;
    }
    if (mLoopStart >= mLoopEnd && mBinding != BindingOneShot) {
        mBinding = BindingHold;
    }
}

bool CLoopFrameIterator::ClassInvariant() const
{
    return (mDirection == 1 || mDirection == -1) && (mSign == 1 || mSign == -1);
}

bool CLoopFrameIterator::IsFolded(long p) const
{
    // With a loop from 10 to 20: entry side 1 folds 21 and up, entry side -1 folds 10 and below,
    // and entry side 0 folds both.
    if (mEntrySide > 0) {
        return p > mLoopEnd;
    }
    if (mEntrySide < 0) {
        return p <= mLoopStart;
    }
    return p > mLoopEnd || p <= mLoopStart;
}

bool CLoopFrameIterator::PastTurn(long p) const
{
    return (mEntrySide >= 0 && p > mLoopEnd) || (mEntrySide <= 0 && p <= mLoopStart + 1);
}

long CLoopFrameIterator::ToRealFrame(long position)
{
    switch (mBinding) {
    case BindingForward: return ToRealFrameForward(position);
    case BindingAlternate: return ToRealFrameAlternate(position);
    case BindingHold: return ToRealFrameHold(position);
    default: return ToRealFrameOneShot(position);
    }
}

void CLoopFrameIterator::Increment()
{
    switch (mBinding) {
    case BindingForward: IncrementForward(); break;
    case BindingAlternate: IncrementAlternate(); break;
    case BindingHold: IncrementHold(); break;
    default: IncrementOneShot(); break;
    }
}

void CLoopFrameIterator::Decrement()
{
    switch (mBinding) {
    case BindingForward: DecrementForward(); break;
    case BindingAlternate: DecrementAlternate(); break;
    case BindingHold: DecrementHold(); break;
    default: DecrementOneShot(); break;
    }
}

void CLoopFrameIterator::SetPosition(long position)
{
    mPosition = position;
    mRealFrame = ToRealFrame(position);
}

long CLoopFrameIterator::ToRealFrameForward(long p)
{
    if (!IsFolded(p)) {
        return p;
    }
    // The length is positive here, since Initialize gives an empty loop the hold binding. With a
    // loop from 10 to 20, position 21 gives offset 10, quotient 1 and frame 11. Position 10 with
    // entry side 0 gives offset -1, quotient -1 and frame 20.
    const long length = mLoopEnd - mLoopStart;
    const long offset = p - (mLoopStart + 1);
    return mLoopStart + 1 + (offset - FloorDiv(offset, length) * length);
}

long CLoopFrameIterator::ToRealFrameAlternate(long p)
{
    if (!IsFolded(p)) {
        mDirection = 1;
        SignTarget() = 1;
        return p;
    }
    const long length = mLoopEnd - mLoopStart;
    const long d = p - mLoopStart;
    // q counts the loop lengths passed and r the distance into the current one. Even q runs upward
    // from the start and odd q downward from the end. Loop 10 to 20, position 25: d is 15, q is 1,
    // r is 5, giving frame 15 with direction -1. At r == 0 the direction is flipped: position 30
    // gives frame 10 with direction -1.
    const long q = FloorDiv(d, length);
    const long r = d - q * length;
    const bool even = (q % 2) == 0;
    long direction = even ? 1 : -1;
    if (r == 0) {
        direction = -direction;
    }
    mDirection = direction;
    SignTarget() = direction;
    return even ? mLoopStart + r : mLoopEnd - r;
}

long CLoopFrameIterator::ToRealFrameOneShot(long p)
{
    return p;
}

long CLoopFrameIterator::ToRealFrameHold(long p)
{
    if (mEntrySide > 0) {
        return p < mLoopEnd ? p : mLoopEnd;
    }
    if (mEntrySide < 0) {
        return p > mLoopStart ? p : mLoopStart;
    }
    return mLoopEnd;
}

void CLoopFrameIterator::IncrementForward()
{
    ++mPosition;
    ++mRealFrame;
    // Loop 10 to 20: a real frame of 20 steps to 21 and wraps to 11, the same frame
    // ToRealFrameForward gives.
    if (PastTurn(mPosition) && mRealFrame > mLoopEnd) {
        mRealFrame = mLoopStart + 1;
    }
}

void CLoopFrameIterator::IncrementAlternate()
{
    ++mPosition;
    mRealFrame += mDirection;
    if (PastTurn(mPosition)) {
        // A bounce skips the turn frame: going up from 20 the next frame is 19, and going down
        // from 10 it is 11, matching ToRealFrameAlternate.
        if (mRealFrame > mLoopEnd) {
            mRealFrame = mLoopEnd - 1;
            mDirection = -1;
            SignTarget() = -1;
        } else if (mRealFrame < mLoopStart) {
            mRealFrame = mLoopStart + 1;
            mDirection = 1;
            SignTarget() = 1;
        }
    }
}

void CLoopFrameIterator::IncrementOneShot()
{
    ++mPosition;
    ++mRealFrame;
}

void CLoopFrameIterator::IncrementHold()
{
    ++mPosition;
    mRealFrame = ToRealFrameHold(mPosition);
}

void CLoopFrameIterator::DecrementForward()
{
    // Stepping back across a wrap is not handled by stepping, so each decrement maps the position
    // afresh.
    --mPosition;
    mRealFrame = ToRealFrameForward(mPosition);
}

void CLoopFrameIterator::DecrementAlternate()
{
    --mPosition;
    mRealFrame = ToRealFrameAlternate(mPosition);
}

void CLoopFrameIterator::DecrementOneShot()
{
    --mPosition;
    --mRealFrame;
}

void CLoopFrameIterator::DecrementHold()
{
    --mPosition;
    mRealFrame = ToRealFrameHold(mPosition);
}

CMirrorFrameIterator::CMirrorFrameIterator() = default;

CMirrorFrameIterator::CMirrorFrameIterator(long position, long mirrorPoint, CLoopMode mode, long loopStart, long loopEnd)
    : mMode(mode), mMirrorPoint(mirrorPoint), mIterator(position, mode, loopStart, loopEnd, 1)
{
    const int id = mode.GetValue();
    // Only these three modes use the looped reflection; every other mode reflects as one shot.
    mLooped = id == CLoopMode::IdForward || id == CLoopMode::IdAlternatePlus || id == CLoopMode::IdAlternateMinus;
    SetFrame(position);
}

CMirrorFrameIterator::CMirrorFrameIterator(const CMirrorFrameIterator& other)
    : mMode(other.mMode), mMirrorPoint(other.mMirrorPoint), mLooped(other.mLooped), mIterator(other.mIterator)
{
    SetFrame(other.mPosition);
}

CMirrorFrameIterator& CMirrorFrameIterator::operator=(const CMirrorFrameIterator& other)
{
    CMirrorFrameIterator copy(other);
    Swap(copy);
    return *this;
}

void CMirrorFrameIterator::Swap(CMirrorFrameIterator& other)
{
    std::swap(mMode, other.mMode);
    std::swap(mMirrorPoint, other.mMirrorPoint);
    std::swap(mLooped, other.mLooped);
    mIterator.Swap(other.mIterator);
    std::swap(mPosition, other.mPosition);
    std::swap(mReflectionDirection, other.mReflectionDirection);
}

bool CMirrorFrameIterator::ClassInvariant() const
{
    return mReflectionDirection >= -1 && mReflectionDirection <= 1;
}

void CMirrorFrameIterator::SetFrame(long position)
{
    mPosition = position;
    mIterator.SetPosition(Reflect(position));
}

long CMirrorFrameIterator::Reflect(long position)
{
    return mLooped ? ToRealFrameLooped(position) : ToRealFrameOneShot(position);
}

long CMirrorFrameIterator::ToRealFrameLooped(long p)
{
    if (p >= mMirrorPoint) {
        mReflectionDirection = 1;
        return p;
    }
    mReflectionDirection = -1;
    // Mirror point 100: positions 100 and 99 both give frame 100, and 98 gives 101.
    return 2 * mMirrorPoint - p - 1;
}

long CMirrorFrameIterator::ToRealFrameOneShot(long p)
{
    if (p > mMirrorPoint - 1) {
        mReflectionDirection = 1;
        return p;
    }
    if (p < mMirrorPoint - 1) {
        mReflectionDirection = -1;
        // Mirror point 100: positions 100 and 98 both give frame 100, and 97 gives 101.
        return 2 * mMirrorPoint - p - 2;
    }
    // Position mMirrorPoint - 1 gets no frame: direction 0 and the int32 minimum mark it, and that
    // value is passed on to the embedded iterator.
    mReflectionDirection = 0;
    return std::numeric_limits<std::int32_t>::min();
}

} // namespace SL
