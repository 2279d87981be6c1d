/*
 * Implements the parts of the wave interface that need no storage: naming the two selection bits
 * and copying selected attributes from another wave. CopyAttribute first narrows the entity id to
 * what concerns waves, then copies the scalars and each selection under its own mask bits, and
 * finally passes a narrowed id down to the channels, the envelope and the loop, which each copy
 * their own part.
 */
#include "Library/SL/Com/WaveInterface.h"

#include "Library/SL/Com/ChannelCollection.h"
#include "Library/SL/Com/Envelope.h"
#include "Library/SL/Com/LoopInterface.h"

namespace SL {

std::string IWave::ToString(int mask)
{
    std::string text = IEntity::ToString(mask);
    // Each selection bit appends its tag after the base text, so a mask with both bits set ends in
    // (HorizontalSelection)(VerticalSelection).
    if (mask & AttributeHorizontalSelection) {
        text += "(HorizontalSelection)";
    }
    if (mask & AttributeVerticalSelection) {
        text += "(VerticalSelection)";
    }
    return text;
}

namespace {

// The part of the selection below the wave that concerns one member kind,
// lifted under the root; the whole member when the wave is selected as a whole.
template <int Kind>
bool MemberSelection(const CEntityId& selection, int index, CEntityId& part)
{
    CEntityId probe;
    probe.Set<CEntityIdConstraint::TypeWave>(-1).Set<Kind>(index);
    if (!selection.Intersects(probe, false)) {
        return false;
    }
    part = selection.Extract(probe);
    if (part.IsEmpty()) {
        CEntityId whole;
        whole.Set<Kind>(index);
        part = whole;
    } else {
        part.Shrink(Kind);
    }
    return true;
}

} // namespace

void IWave::CopyAttribute(const IWave& source, const CEntityId& id)
{
    const int kind = CEntityIdConstraint::TypeWave;
    const CEntityId selection = IEntity::Selection(id, kind, -1);
    if (selection.IsEmpty()) {
        return;
    }
    // The mask leaves out both selection bits, so copying the scalars never carries over the
    // source's selections; each of those needs its own bit below.
    if (IEntity::Selects(selection, kind, -1, ~(AttributeHorizontalSelection | AttributeVerticalSelection))) {
        IEntity::CopyAttribute(source);
        SetSampleRate(source.GetSampleRate());
        SetRecordBitDepth(source.GetRecordBitDepth());
        SetRecordNote(source.GetRecordNote());
        SetActualNote(source.GetActualNote());
        SetPlayNote(source.GetPlayNote());
        SetRecordTempo(source.GetRecordTempo());
        SetActualTempo(source.GetActualTempo());
        SetPlayTempo(source.GetPlayTempo());
        SetTargetLocation(source.GetTargetLocation());
        SetFftFrameCount(source.GetFftFrameCount());
        // The identifier list travels as newline-joined text.
        SetIdentifier(source.GetIdentifier());
        SetHistory(source.GetHistory());
    }
    if (IEntity::Selects(selection, kind, -1, AttributeHorizontalSelection)) {
        SetHorizontalSelection(source.GetHorizontalSelection());
    }
    if (IEntity::Selects(selection, kind, -1, AttributeVerticalSelection)) {
        SetVerticalSelection(source.GetVerticalSelection());
    }
    CEntityId part;
    // Channels are probed with index -1, and the envelope and loop with index 0, the single
    // envelope and loop a wave holds.
    if (MemberSelection<CEntityIdConstraint::TypeChannel>(selection, -1, part)) {
        Channels().CopyAttribute(source.Channels(), part);
    }
    if (MemberSelection<CEntityIdConstraint::TypeEnvelope>(selection, 0, part)) {
        Envelope().CopyAttribute(source.Envelope(), part);
    }
    if (MemberSelection<CEntityIdConstraint::TypeLoop>(selection, 0, part)) {
        Loop().CopyAttribute(source.Loop(), part);
    }
}

} // namespace SL
