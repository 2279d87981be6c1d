/*
 * Builds a null channel around two attribute records that each channel owns alone: copies clone
 * both records, assignment copies and then swaps, and equality compares the records' contents and
 * the frame range.
 */
#include "Library/SL/Com/ChannelNull.h"

#include "Library/SL/Com/Domain.h"

namespace SL {

CNullChannel::CNullChannel(CWaveFormat format)
    : mEntity(std::make_shared<AEntity>()), mChannel(std::make_shared<AChannel>())
{
    mChannel->mFormat = format;
    Normalize();
}

CNullChannel::CNullChannel(const CNullChannel& other)
    : ILocatable2D(other), IChannel(other), mEntity(std::make_shared<AEntity>(*other.mEntity)),
      mChannel(std::make_shared<AChannel>(*other.mChannel)), mLocation(other.mLocation)
{
}

CNullChannel& CNullChannel::operator=(const CNullChannel& other)
{
    // Copy first, then swap: if the copy throws, this channel is left as it was.
    CNullChannel copy(other);
    Swap(copy);
    return *this;
}

void CNullChannel::Swap(CNullChannel& other)
{
    mEntity.swap(other.mEntity);
    mChannel.swap(other.mChannel);
    mLocation.Swap(other.mLocation);
}

bool CNullChannel::operator==(const CNullChannel& other) const
{
    // Compares what the records hold, not their pointers, so a copy equals its source.
    return *mEntity == *other.mEntity && *mChannel == *other.mChannel && mLocation == other.mLocation;
}

bool CNullChannel::Equals(const CObject& other) const
{
    const auto* channel = dynamic_cast<const CNullChannel*>(&other);
    return channel != nullptr && *this == *channel;
}

void CNullChannel::Normalize()
{
    mChannel->Normalize();
    Domain()->ChannelDescription().Normalize(*this);
}

bool CNullChannel::HasNormalized() const
{
    return mChannel->HasNormalized() && Domain()->ChannelDescription().HasNormalized(*this);
}

void CNullChannel::SetEnvelope(std::shared_ptr<CEnvelope> envelope)
{
    // A null envelope is replaced by a new one of a default format, so this setter never leaves
    // the envelope null.
    mChannel->mEnvelope = envelope != nullptr ? std::move(envelope) : std::make_shared<CEnvelope>(CWaveFormat());
}

} // namespace SL
