#pragma once
// One mono stream of samples of a wave, with its own level, pan, peak level
// and envelope.

#include <memory>
#include <string>

#include "Library/GT/Com/Nullable.h"
#include "Library/SL/Com/EntityInterface.h"
#include "Library/SL/Com/WaveFormat.h"

namespace SL {

class CEnvelope;

class IChannel : public IEntity, public virtual ILocatable2D, public GT::INullable {
public:
    enum EAttribute {
        AttributeSample = 0x10,
        AttributeLocation = 0x20,
        AttributeLevel = 0x40,
        AttributePan = 0x80,
        AttributePeakLevel = 0x100,
    };

    IChannel* Clone() const override = 0;

    // Copies what the id selects of "any channel": the scalar attributes
    // together, the location, and the envelope.
    virtual void CopyAttribute(const IChannel& source, const CEntityId& id);
    using IEntity::CopyAttribute;
    virtual CWaveFormat GetFormat() const = 0;
    virtual void SetLevel(double level) = 0;
    virtual double GetLevel() const = 0;
    // -1.0 left to +1.0 right; stored as given until Normalize.
    virtual void SetPan(double pan) = 0;
    virtual double GetPan() const = 0;
    virtual void SetPeakLevel(double level) = 0;
    virtual double GetPeakLevel() const = 0;
    // Shares the envelope. An empty pointer gives the channel a new default
    // envelope: a channel always has one.
    virtual void SetEnvelope(std::shared_ptr<CEnvelope> envelope) = 0;
    virtual std::shared_ptr<CEnvelope> GetEnvelope() const = 0;
    virtual CEnvelope& Envelope() = 0;
    virtual const CEnvelope& Envelope() const = 0;

    static std::string ToString(int mask);
};

} // namespace SL
