/*
 * Gives the channel attribute block value semantics. Copies clone the envelope, assignment is
 * copy-and-swap, equality compares envelopes by content, and normalisation clips the pan.
 */
#include "Library/SL/Com/ChannelAbstract.h"

#include <utility>

#include "Library/GT/Com/Clip.h"

namespace SL {

// Starting with an envelope keeps the invariant that mEnvelope is never empty.
AChannel::AChannel() : mEnvelope(std::make_shared<CEnvelope>(CWaveFormat::IdNone)) {}

AChannel::AChannel(const AChannel& other)
    : mFormat(other.mFormat), mLevel(other.mLevel), mPan(other.mPan), mPeakLevel(other.mPeakLevel),
      mEnvelope(other.mEnvelope->Clone())
{
}

AChannel& AChannel::operator=(const AChannel& other)
{
    // If building the copy throws, this object is left unchanged.
    AChannel copy(other);
    Swap(copy);
    return *this;
}

void AChannel::Swap(AChannel& other)
{
    std::swap(mFormat, other.mFormat);
    std::swap(mLevel, other.mLevel);
    std::swap(mPan, other.mPan);
    std::swap(mPeakLevel, other.mPeakLevel);
    mEnvelope.swap(other.mEnvelope);
}

bool AChannel::operator==(const AChannel& other) const
{
    return mFormat == other.mFormat && mLevel == other.mLevel && mPan == other.mPan &&
           mPeakLevel == other.mPeakLevel && *mEnvelope == *other.mEnvelope;
}

void AChannel::Normalize()
{
    mPan = GT::Clip<double>(mPan, -1.0, 1.0);
    mEnvelope->Normalize();
}

bool AChannel::HasNormalized() const
{
    // The check uses the same range Normalize clips to; a NaN pan fails both comparisons.
    return mPan >= -1.0 && mPan <= 1.0 && mEnvelope->HasNormalized();
}

} // namespace SL
