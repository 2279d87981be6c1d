/*
 * Implements the wave interface for one sample format by keeping three separately allocated parts:
 * an entity block with name, caption, text and active flag, a wave block with format, rates,
 * notes, tempos, selections, loop and envelope, and the typed channel collection. Most getters and
 * setters read or write one field of those parts. Normalize and HasNormalized run over the wave
 * block, the channels and then the domain's wave description. Both constructors build new parts,
 * and the creating one normalises the result at once.
 */
#pragma once
// The wave of sample format N (INTEGER8, INTEGER16, INTEGER24, INTEGER32,
// FLOAT32 or FLOAT64) with its typed channel collection.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "Library/SL/Com/Domain.h"
#include "Library/SL/Com/TypedChannelCollection.h"
#include "Library/SL/Com/WaveAbstract.h"
#include "Library/SL/Com/WaveInterface.h"

namespace SL {

template <int N>
class CWave : public IWave {
    // Other formats, such as the signed 8-bit, complex or point ones the channel collection also
    // takes, fail to compile here.
    static_assert(N == CBitDepth::IdInteger8 || N == CBitDepth::IdInteger16 || N == CBitDepth::IdInteger24 ||
                      N == CBitDepth::IdInteger32 || N == CBitDepth::IdFloat32 || N == CBitDepth::IdFloat64,
                  "waves exist for 8-, 16-, 24-, 32-bit integer and 32-, 64-bit float samples");

public:
    explicit CWave(CWaveFormat format)
        : mEntity(std::make_shared<AEntity>()), mWave(std::make_shared<AWave>()),
          mChannels(std::make_shared<CTypedChannelCollection<N>>(format))
    {
        // The format is kept in the wave block as well as in the channel collection made above.
        mWave->mFormat = format;
        // The record bit depth starts equal to N but SetRecordBitDepth can change it, while
        // GetBitDepth always reports N.
        mWave->mRecordBitDepth = CBitDepth(N);
        // Called within the constructor, this runs CWave's own Normalize, not an override in a
        // further derived class.
        Normalize();
    }
    // Copies the blocks (loop and envelope cloned); the channels are cloned or
    // shared as asked. Not normalised.
    CWave(const CWave& other, bool clone)
        : IWave(other), mEntity(std::make_shared<AEntity>(*other.mEntity)), mWave(std::make_shared<AWave>(*other.mWave)),
          mChannels(std::make_shared<CTypedChannelCollection<N>>(*other.mChannels, clone))
    {
    }
    CWave& operator=(const CWave&) = delete;

    bool operator==(const CWave& other) const
    {
        // Compares the contents of the three parts; the && stops at the first part that differs.
        return *mEntity == *other.mEntity && *mWave == *other.mWave && *mChannels == *other.mChannels;
    }

    // The caller owns the returned wave; its channels are copied with clone set.
    CWave* Clone() const override { return new CWave(*this, true); }
    bool Equals(const CObject& other) const override
    {
        // A wave of another format N is another type and never equals this one.
        const auto* wave = dynamic_cast<const CWave*>(&other);
        return wave != nullptr && *this == *wave;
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
        // Order: the wave block, then the channels, then the domain description, which sees the
        // wave with the first two already normalised.
        mWave->Normalize();
        mChannels->Normalize();
        Domain()->WaveDescription().Normalize(*this);
    }
    bool HasNormalized() const override
    {
        return mWave->HasNormalized() && mChannels->HasNormalized() && Domain()->WaveDescription().HasNormalized(*this);
    }

    CBitDepth GetBitDepth() const override { return CBitDepth(N); }
    // Reads the format in the wave block; the channel collection holds its own, which SetChannels
    // can replace.
    CWaveFormat GetFormat() const override { return mWave->mFormat; }
    void SetSampleRate(double rate) override { mWave->mSampleRate = rate; }
    double GetSampleRate() const override { return mWave->mSampleRate; }
    void SetRecordBitDepth(CBitDepth bitDepth) override { mWave->mRecordBitDepth = bitDepth; }
    CBitDepth GetRecordBitDepth() const override { return mWave->mRecordBitDepth; }
    void SetRecordNote(double note) override { mWave->mRecordNote = note; }
    void SetActualNote(double note) override { mWave->mActualNote = note; }
    void SetPlayNote(double note) override { mWave->mPlayNote = note; }
    double GetRecordNote() const override { return mWave->mRecordNote; }
    double GetActualNote() const override { return mWave->mActualNote; }
    double GetPlayNote() const override { return mWave->mPlayNote; }
    void SetRecordTempo(double tempo) override { mWave->mRecordTempo = tempo; }
    void SetActualTempo(double tempo) override { mWave->mActualTempo = tempo; }
    void SetPlayTempo(double tempo) override { mWave->mPlayTempo = tempo; }
    double GetRecordTempo() const override { return mWave->mRecordTempo; }
    double GetActualTempo() const override { return mWave->mActualTempo; }
    double GetPlayTempo() const override { return mWave->mPlayTempo; }
    void SetTargetLocation(const GT::CRange<long>& location) override { mWave->mTargetLocation = location; }
    GT::CRange<long> GetTargetLocation() const override { return mWave->mTargetLocation; }
    // The count is a 32-bit field: values beyond it are limited to its range.
    void SetFftFrameCount(long count) override
    {
        // Example: where long is 64 bits, a count of 5,000,000,000 is stored as 2,147,483,647, and
        // -5,000,000,000 as -2,147,483,648.
        mWave->mFftFrameCount = static_cast<std::int32_t>(
            std::clamp<long>(count, INT32_MIN, INT32_MAX));
    }
    long GetFftFrameCount() const override { return mWave->mFftFrameCount; }
    void SetIdentifier(const std::string& text) override { mWave->SetIdentifier(text); }
    std::string GetIdentifier() const override { return mWave->GetIdentifier(); }
    const std::vector<std::string>& Identifiers() const override { return mWave->mIdentifiers; }
    void SetHistory(const std::string& history) override { mWave->mHistory = history; }
    const std::string& GetHistory() const override { return mWave->mHistory; }
    void SetHorizontalSelection(const GT::CRange<double>& selection) override { mWave->mHorizontalSelection = selection; }
    GT::CRange<double> GetHorizontalSelection() const override { return mWave->mHorizontalSelection; }
    void SetVerticalSelection(const GT::CRange<double>& selection) override { mWave->mVerticalSelection = selection; }
    GT::CRange<double> GetVerticalSelection() const override { return mWave->mVerticalSelection; }
    void SetLoop(std::shared_ptr<ILoop> loop) override { mWave->mLoop = std::move(loop); }
    std::shared_ptr<ILoop> GetLoop() const override { return mWave->mLoop; }
    // Dereferences the stored loop, so a loop must be present; GetLoop gives the pointer to check
    // first. The same holds for Envelope below.
    ILoop& Loop() override { return *mWave->mLoop; }
    const ILoop& Loop() const override { return *mWave->mLoop; }
    void SetEnvelope(std::shared_ptr<CEnvelope> envelope) override { mWave->mEnvelope = std::move(envelope); }
    std::shared_ptr<CEnvelope> GetEnvelope() const override { return mWave->mEnvelope; }
    CEnvelope& Envelope() override { return *mWave->mEnvelope; }
    const CEnvelope& Envelope() const override { return *mWave->mEnvelope; }
    // A null collection is ignored. The new one is shared with the caller and is not checked for
    // channels of format N; TypedChannels().IsValid() tells.
    void SetChannels(std::shared_ptr<CChannelCollection> channels) override { mChannels->SetCollection(std::move(channels)); }
    std::shared_ptr<CChannelCollection> GetChannels() const override { return mChannels->Collection(); }
    // The typed view always holds a collection, so this reference always refers to one.
    CChannelCollection& Channels() override { return *mChannels->Collection(); }
    const CChannelCollection& Channels() const override { return *mChannels->Collection(); }

    // Every channel takes the range.
    void SetLocation(const GT::CRange<long>& location) override { Channels().SetLocation(location); }
    // Reads the range from the channel collection, not from the wave block's target location.
    GT::CRange<long> GetLocation() const override { return Channels().GetLocation(); }

    // The wave's channels as typed channels of its own format.
    CTypedChannelCollection<N>& TypedChannels() { return *mChannels; }
    const CTypedChannelCollection<N>& TypedChannels() const { return *mChannels; }

private:
    // Name, caption, text and active flag.
    std::shared_ptr<AEntity> mEntity;
    // Format, sample rate, record bit depth, notes, tempos, frame count, identifiers, history,
    // selections, loop and envelope.
    std::shared_ptr<AWave> mWave;
    // Never null; the wave's channels as seen through format N.
    std::shared_ptr<CTypedChannelCollection<N>> mChannels;
};

// Built once in the library for every format the system uses.
extern template class CWave<CBitDepth::IdInteger8>;
extern template class CWave<CBitDepth::IdInteger16>;
extern template class CWave<CBitDepth::IdInteger24>;
extern template class CWave<CBitDepth::IdInteger32>;
extern template class CWave<CBitDepth::IdFloat32>;
extern template class CWave<CBitDepth::IdFloat64>;

} // namespace SL
