/*
 * Keeps name, caption, text and the active flag in one record, and format, level, pan, peak level
 * and envelope in another, both behind shared pointers, with the frame range held directly. Each
 * getter and setter reads or writes one of these fields and nothing more. IsNull reports true, so
 * code can tell this channel from one that holds samples.
 */
#pragma once
// A channel with every attribute and a frame range but no samples: what an
// untyped channel collection creates.

#include <memory>

#include "Library/SL/Com/ChannelAbstract.h"
#include "Library/SL/Com/ChannelInterface.h"

namespace SL {

class CNullChannel : public IChannel {
public:
    explicit CNullChannel(CWaveFormat format);
    CNullChannel(const CNullChannel& other);
    CNullChannel& operator=(const CNullChannel& other);
    void Swap(CNullChannel& other);
    bool operator==(const CNullChannel& other) const;
    bool ClassInvariant() const { return mChannel->ClassInvariant(); }

    // The caller owns the returned channel, a deep copy made by the copy constructor.
    CNullChannel* Clone() const override { return new CNullChannel(*this); }
    bool Equals(const CObject& other) const override;

    void SetActive(bool active) override { mEntity->mActive = active; }
    bool IsActive() const override { return mEntity->mActive; }
    void SetName(const std::string& name) override { mEntity->mName = name; }
    const std::string& GetName() const override { return mEntity->mName; }
    void SetCaption(const std::string& caption) override { mEntity->mCaption = caption; }
    const std::string& GetCaption() const override { return mEntity->mCaption; }
    void SetText(const std::string& text) override { mEntity->mText = text; }
    const std::string& GetText() const override { return mEntity->mText; }
    void Normalize() override;
    bool HasNormalized() const override;
    bool IsNull() const override { return true; }

    CWaveFormat GetFormat() const override { return mChannel->mFormat; }
    void SetLevel(double level) override { mChannel->mLevel = level; }
    double GetLevel() const override { return mChannel->mLevel; }
    void SetPan(double pan) override { mChannel->mPan = pan; }
    double GetPan() const override { return mChannel->mPan; }
    void SetPeakLevel(double level) override { mChannel->mPeakLevel = level; }
    double GetPeakLevel() const override { return mChannel->mPeakLevel; }
    void SetEnvelope(std::shared_ptr<CEnvelope> envelope) override;
    std::shared_ptr<CEnvelope> GetEnvelope() const override { return mChannel->mEnvelope; }
    // Dereferences the envelope pointer, which SetEnvelope never sets to null.
    CEnvelope& Envelope() override { return *mChannel->mEnvelope; }
    const CEnvelope& Envelope() const override { return *mChannel->mEnvelope; }

    // The range is stored as given, with no check against samples, since this channel has none.
    void SetLocation(const GT::CRange<long>& location) override { mLocation = location; }
    GT::CRange<long> GetLocation() const override { return mLocation; }

private:
    // After a copy each record belongs to this channel alone, because the copy constructor clones
    // both.
    std::shared_ptr<AEntity> mEntity;
    std::shared_ptr<AChannel> mChannel;
    GT::CRange<long> mLocation;
};

} // namespace SL
