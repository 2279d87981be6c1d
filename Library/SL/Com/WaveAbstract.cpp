/*
 * Implements the value behaviour of the wave attribute block: copying with its own loop and
 * envelope, swap-based assignment, member-wise equality, range repair, and the newline form of the
 * identifier list. Copy assignment builds a complete copy first and then swaps it in, so a failing
 * clone leaves the target unchanged. Normalize and HasNormalized cover the same seven doubles and
 * the frame count, then defer to the loop and the envelope, so both pointers must be non-null as
 * ClassInvariant requires.
 */
#include "Library/SL/Com/WaveAbstract.h"

#include <utility>

#include "Library/SL/Com/Loop.h"

namespace SL {

// Both shared members are created here, so every later dereference has a target and ClassInvariant
// holds from the start.
AWave::AWave() : mLoop(std::make_shared<CLoop>()), mEnvelope(std::make_shared<CEnvelope>(CWaveFormat())) {}

AWave::AWave(const AWave& other)
    : mFormat(other.mFormat), mSampleRate(other.mSampleRate), mRecordBitDepth(other.mRecordBitDepth),
      mRecordNote(other.mRecordNote), mActualNote(other.mActualNote), mPlayNote(other.mPlayNote),
      mRecordTempo(other.mRecordTempo), mActualTempo(other.mActualTempo), mPlayTempo(other.mPlayTempo),
      mTargetLocation(other.mTargetLocation), mFftFrameCount(other.mFftFrameCount), mIdentifiers(other.mIdentifiers),
      mHistory(other.mHistory), mHorizontalSelection(other.mHorizontalSelection),
      mVerticalSelection(other.mVerticalSelection), mLoop(other.mLoop->Clone()), mEnvelope(other.mEnvelope->Clone())
{
}

AWave& AWave::operator=(const AWave& other)
{
    // Self-assignment also works, because the copy is complete before anything is swapped.
    AWave copy(other);
    Swap(copy);
    return *this;
}

// Swaps the shared pointers themselves, so the loop and envelope objects change owner without
// being cloned.
void AWave::Swap(AWave& o)
{
    std::swap(mFormat, o.mFormat);
    std::swap(mSampleRate, o.mSampleRate);
    std::swap(mRecordBitDepth, o.mRecordBitDepth);
    std::swap(mRecordNote, o.mRecordNote);
    std::swap(mActualNote, o.mActualNote);
    std::swap(mPlayNote, o.mPlayNote);
    std::swap(mRecordTempo, o.mRecordTempo);
    std::swap(mActualTempo, o.mActualTempo);
    std::swap(mPlayTempo, o.mPlayTempo);
    mTargetLocation.Swap(o.mTargetLocation);
    std::swap(mFftFrameCount, o.mFftFrameCount);
    mIdentifiers.swap(o.mIdentifiers);
    mHistory.swap(o.mHistory);
    mHorizontalSelection.Swap(o.mHorizontalSelection);
    mVerticalSelection.Swap(o.mVerticalSelection);
    mLoop.swap(o.mLoop);
    mEnvelope.swap(o.mEnvelope);
}

// The loop is held as the ILoop interface, so it is compared through Equals; the envelope is
// compared by value. Two waves holding separate but equal clones therefore compare equal.
bool AWave::operator==(const AWave& o) const
{
    return mFormat == o.mFormat && mSampleRate == o.mSampleRate && mRecordBitDepth == o.mRecordBitDepth &&
           mRecordNote == o.mRecordNote && mActualNote == o.mActualNote && mPlayNote == o.mPlayNote &&
           mRecordTempo == o.mRecordTempo && mActualTempo == o.mActualTempo && mPlayTempo == o.mPlayTempo &&
           mTargetLocation == o.mTargetLocation && mFftFrameCount == o.mFftFrameCount &&
           mIdentifiers == o.mIdentifiers && mHistory == o.mHistory &&
           mHorizontalSelection == o.mHorizontalSelection && mVerticalSelection == o.mVerticalSelection &&
           *mEnvelope == *o.mEnvelope && mLoop->Equals(*o.mLoop);
}

namespace {

// NaN fails the comparison as well, so it is zeroed along with zero and negatives: -3.5 becomes 0,
// NaN becomes 0, 44100 stays 44100.
void KeepPositive(double& value)
{
    if (!(value > 0.0)) {
        value = 0.0;
    }
}

// Accepts zero, so a value KeepPositive has zeroed passes, while NaN fails.
bool IsNonNegative(double value)
{
    return value >= 0.0;
}

} // namespace

void AWave::Normalize()
{
    for (double* value : {&mSampleRate, &mRecordNote, &mActualNote, &mPlayNote, &mRecordTempo, &mActualTempo, &mPlayTempo}) {
        KeepPositive(*value);
    }
    if (mFftFrameCount < 0) {
        mFftFrameCount = 0;
    }
    mLoop->Normalize();
    mEnvelope->Normalize();
}

bool AWave::HasNormalized() const
{
    for (double value : {mSampleRate, mRecordNote, mActualNote, mPlayNote, mRecordTempo, mActualTempo, mPlayTempo}) {
        if (!IsNonNegative(value)) {
            return false;
        }
    }
    return mFftFrameCount >= 0 && mLoop->HasNormalized() && mEnvelope->HasNormalized();
}

// Splits at each newline. A final newline adds no empty entry, but a blank inner line does:
// "a\nb\n" gives {a, b}, "a\n\nb" gives {a, "", b}, and an empty text gives an empty list.
void AWave::SetIdentifier(const std::string& text)
{
    mIdentifiers.clear();
    std::string::size_type start = 0;
    while (start < text.size()) {
        const auto newline = text.find('\n', start);
        if (newline == std::string::npos) {
            mIdentifiers.push_back(text.substr(start));
            break;
        }
        mIdentifiers.push_back(text.substr(start, newline - start));
        start = newline + 1;
    }
}

// Ends every identifier with a newline, so {a, b} becomes "a\nb\n", which SetIdentifier splits
// back into {a, b}.
std::string AWave::GetIdentifier() const
{
    std::string text;
    for (const auto& identifier : mIdentifiers) {
        text += identifier;
        text += '\n';
    }
    return text;
}

} // namespace SL
