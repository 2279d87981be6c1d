/*
 * A typed channel stores its samples in the located buffer it derives from and keeps its other
 * state in two shared blocks. The entity block holds the active flag, name, caption and text; the
 * channel block holds format, level, pan, peak level and envelope. The IChannel overrides forward
 * to those blocks, and normalisation runs the channel block's rules before the domain's channel
 * description. Copy construction deep-copies both blocks, so a copy shares neither with its
 * source, and copy assignment is deleted.
 */
#pragma once
// The typed channel of sample format N: a locatable sample buffer that is also
// a channel entity.

#include <algorithm>
#include <memory>

#include "Library/SL/Com/ChannelAbstract.h"
#include "Library/SL/Com/ChannelInterface.h"
#include "Library/SL/Com/Domain.h"
#include "Library/SL/Com/LocatableBuffer.h"
#include "Library/SL/Com/SampleTraits.h"

namespace SL {

// N is a sample-format code; CSampleTraits maps it to the sample type the buffer holds.
template <int N>
class CChannel : public CLocatableBuffer<typename CSampleTraits<N>::CSample>, public IChannel {
public:
    using CSample = typename CSampleTraits<N>::CSample;
    using CBuffer = CLocatableBuffer<CSample>;

    // A new channel gets default entity and channel blocks carrying the given format and is
    // normalised at once.
    explicit CChannel(CWaveFormat format) : mEntity(std::make_shared<AEntity>()), mChannel(std::make_shared<AChannel>())
    {
        mChannel->mFormat = format;
        Normalize();
    }
    // Copies both blocks (the envelope cloned) and the first frame; the samples
    // only when asked. Not normalised.
    CChannel(const CChannel& other, bool withSamples = true)
        : CBuffer(), IChannel(other), mEntity(std::make_shared<AEntity>(*other.mEntity)),
          mChannel(std::make_shared<AChannel>(*other.mChannel))
    {
        // The base is default-built, so the first frame must be copied here. The sample vector is
        // assigned only when withSamples is set, so a copy without samples has an empty buffer.
        this->mFirstFrame = other.mFirstFrame;
        if (withSamples) {
            CBuffer::CVector::operator=(other);
        }
    }
    CChannel& operator=(const CChannel&) = delete;

    bool operator==(const CChannel& other) const
    {
        // The blocks are compared by content, not by pointer, and then the samples and first
        // frame, so a clone equals its source.
        return *mEntity == *other.mEntity && *mChannel == *other.mChannel &&
               static_cast<const typename CBuffer::CVector&>(*this) ==
                   static_cast<const typename CBuffer::CVector&>(other) &&
               this->mFirstFrame == other.mFirstFrame;
    }

    CChannel* Clone() const override { return new CChannel(*this, true); }
    bool Equals(const CObject& other) const override
    {
        // False for any other channel type, including this template built for a different format.
        const auto* channel = dynamic_cast<const CChannel*>(&other);
        return channel != nullptr && *this == *channel;
    }

    void SetActive(bool active) override { mEntity->mActive = active; }
    bool IsActive() const override { return mEntity->mActive; }
    void SetName(const std::string& name) override { mEntity->mName = name; }
    const std::string& GetName() const override { return mEntity->mName; }
    void SetCaption(const std::string& caption) override { mEntity->mCaption = caption; }
    const std::string& GetCaption() const override { return mEntity->mCaption; }
    void SetText(const std::string& text) override { mEntity->mText = text; }
    const std::string& GetText() const override { return mEntity->mText; }

    void Normalize() override
    {
        // The channel block's pan clipping and envelope normalisation run first; the domain's
        // description then gets the whole channel.
        mChannel->Normalize();
        Domain()->ChannelDescription().Normalize(*this);
    }
    bool HasNormalized() const override
    {
        return mChannel->HasNormalized() && Domain()->ChannelDescription().HasNormalized(*this);
    }
    bool IsNull() const override { return false; }

    // The interface's steps, then the samples of the frames both channels
    // cover, between channels of this one format only.
    void CopyAttribute(const IChannel& source, const CEntityId& id) override
    {
        // The interface's step runs first, so with a location selected this channel has already
        // taken the source's location before the overlap is computed below.
        IChannel::CopyAttribute(source, id);
        const auto* typed = dynamic_cast<const CChannel*>(&source);
        if (typed == nullptr) {
            return;
        }
        // Samples are copied only for the copy-all id or an id selecting the sample attribute of
        // any channel (-1).
        if (!(id == IEntity::sCopyAll) && !IEntity::Selects(id, CEntityIdConstraint::TypeChannel, -1, AttributeSample)) {
            return;
        }
        // Only the overlap is copied, frame for frame at the same positions: for [0, 100) and [50,
        // 200) frames 50 to 99 are copied. An empty overlap returns before At is called.
        const GT::CRange<long> range = GT::CRange<long>::Intersection(this->GetLocation(), typed->GetLocation());
        if (range.begin == range.end) {
            return;
        }
        const CSample* from = &typed->At(range.begin);
        std::copy_n(from, range.end - range.begin, &this->At(range.begin));
    }
    using IChannel::CopyAttribute;

    CWaveFormat GetFormat() const override { return mChannel->mFormat; }
    void SetLevel(double level) override { mChannel->mLevel = level; }
    double GetLevel() const override { return mChannel->mLevel; }
    void SetPan(double pan) override { mChannel->mPan = pan; }
    double GetPan() const override { return mChannel->mPan; }
    void SetPeakLevel(double level) override { mChannel->mPeakLevel = level; }
    double GetPeakLevel() const override { return mChannel->mPeakLevel; }
    void SetEnvelope(std::shared_ptr<CEnvelope> envelope) override
    {
        // An empty pointer is replaced by a new default envelope, so Envelope() can always
        // dereference.
        mChannel->mEnvelope = envelope != nullptr ? std::move(envelope) : std::make_shared<CEnvelope>(CWaveFormat());
    }
    std::shared_ptr<CEnvelope> GetEnvelope() const override { return mChannel->mEnvelope; }
    CEnvelope& Envelope() override { return *mChannel->mEnvelope; }
    const CEnvelope& Envelope() const override { return *mChannel->mEnvelope; }

    using CBuffer::GetLocation;
    using CBuffer::SetLocation;

private:
    std::shared_ptr<AEntity> mEntity;
    std::shared_ptr<AChannel> mChannel;
};

// Built once in the library for every format the system uses.
extern template class CChannel<CBitDepth::IdInteger8>;
extern template class CChannel<CBitDepth::IdInteger8S>;
extern template class CChannel<CBitDepth::IdInteger16>;
extern template class CChannel<CBitDepth::IdInteger24>;
extern template class CChannel<CBitDepth::IdInteger32>;
extern template class CChannel<CBitDepth::IdFloat32>;
extern template class CChannel<CBitDepth::IdFloat64>;
extern template class CChannel<CBitDepth::IdComplex32>;
extern template class CChannel<CBitDepth::IdComplex64>;
extern template class CChannel<CBitDepth::IdPoint64>;

} // namespace SL
