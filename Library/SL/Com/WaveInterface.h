/*
 * Declares the abstract wave that the file code reads, writes and copies through: a getter and a
 * setter for each scalar, plus the channels, loop and envelope, each as a shared pointer and as a
 * reference. GetBitDepth is the format the channels hold in memory, while the record bit depth is
 * what the writers use when NONE is requested. CopyAttribute and ToString are built only on the
 * pure accessors, so every implementation shares them.
 */
#pragma once
// A sampled sound: its channels, one loop, one envelope and its scalar
// attributes (rate, recorded format, notes, tempos, selections...).

#include <memory>
#include <string>
#include <vector>

#include "Library/GT/Com/Range.h"
#include "Library/SL/Com/BitDepth.h"
#include "Library/SL/Com/EntityInterface.h"
#include "Library/SL/Com/WaveFormat.h"

namespace SL {

// Only declared here, since the interface uses them only as pointer and reference types.
class ILoop;
class CEnvelope;
class CChannelCollection;

class IWave : public IEntity, public ILocatable2D {
public:
    // Mask bits for the two selections: ToString names them, and CopyAttribute copies each
    // selection only when its own bit is selected.
    enum EAttribute { AttributeHorizontalSelection = 0x10, AttributeVerticalSelection = 0x20 };

    // Covariant override, so cloning through IWave yields an IWave.
    IWave* Clone() const override = 0;

    virtual CBitDepth GetBitDepth() const = 0;
    virtual CWaveFormat GetFormat() const = 0;
    virtual void SetSampleRate(double rate) = 0;
    virtual double GetSampleRate() const = 0;
    virtual void SetRecordBitDepth(CBitDepth bitDepth) = 0;
    virtual CBitDepth GetRecordBitDepth() const = 0;
    virtual void SetRecordNote(double note) = 0;
    virtual void SetActualNote(double note) = 0;
    virtual void SetPlayNote(double note) = 0;
    virtual double GetRecordNote() const = 0;
    virtual double GetActualNote() const = 0;
    virtual double GetPlayNote() const = 0;
    virtual void SetRecordTempo(double tempo) = 0;
    virtual void SetActualTempo(double tempo) = 0;
    virtual void SetPlayTempo(double tempo) = 0;
    virtual double GetRecordTempo() const = 0;
    virtual double GetActualTempo() const = 0;
    virtual double GetPlayTempo() const = 0;
    virtual void SetTargetLocation(const GT::CRange<long>& location) = 0;
    virtual GT::CRange<long> GetTargetLocation() const = 0;
    virtual void SetFftFrameCount(long count) = 0;
    virtual long GetFftFrameCount() const = 0;
    // One identifier per line.
    virtual void SetIdentifier(const std::string& text) = 0;
    virtual std::string GetIdentifier() const = 0;
    virtual const std::vector<std::string>& Identifiers() const = 0;
    virtual void SetHistory(const std::string& history) = 0;
    virtual const std::string& GetHistory() const = 0;
    virtual void SetHorizontalSelection(const GT::CRange<double>& selection) = 0;
    virtual GT::CRange<double> GetHorizontalSelection() const = 0;
    virtual void SetVerticalSelection(const GT::CRange<double>& selection) = 0;
    virtual GT::CRange<double> GetVerticalSelection() const = 0;
    virtual void SetLoop(std::shared_ptr<ILoop> loop) = 0;
    virtual std::shared_ptr<ILoop> GetLoop() const = 0;
    // CopyAttribute and the AIFF marshaller reach the loop, envelope and channels through these
    // references, not through the shared pointers.
    virtual ILoop& Loop() = 0;
    virtual const ILoop& Loop() const = 0;
    virtual void SetEnvelope(std::shared_ptr<CEnvelope> envelope) = 0;
    virtual std::shared_ptr<CEnvelope> GetEnvelope() const = 0;
    virtual CEnvelope& Envelope() = 0;
    virtual const CEnvelope& Envelope() const = 0;
    virtual void SetChannels(std::shared_ptr<CChannelCollection> channels) = 0;
    virtual std::shared_ptr<CChannelCollection> GetChannels() const = 0;
    virtual CChannelCollection& Channels() = 0;
    virtual const CChannelCollection& Channels() const = 0;

    // Copies what the id selects: scalars, selections, channels, envelope, loop.
    void CopyAttribute(const IWave& source, const CEntityId& id);
    using IEntity::CopyAttribute;

    // Static, so it hides IEntity::ToString rather than overriding it, and it calls that function
    // first.
    static std::string ToString(int mask);
};

} // namespace SL
