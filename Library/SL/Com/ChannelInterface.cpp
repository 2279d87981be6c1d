/*
 * Implements the attribute copying and mask naming shared by every channel. CopyAttribute narrows
 * the id to its channel part. It then copies in turn the scalar attributes with the entity ones,
 * the location, and the envelope through the envelope's own CopyAttribute.
 */
#include "Library/SL/Com/ChannelInterface.h"

#include "Library/SL/Com/Envelope.h"

namespace SL {

std::string IChannel::ToString(int mask)
{
    // Each set bit appends its name after the entity's text: mask 0x30 adds (Sample)(Location).
    std::string text = IEntity::ToString(mask);
    if (mask & AttributeSample) {
        text += "(Sample)";
    }
    if (mask & AttributeLocation) {
        text += "(Location)";
    }
    if (mask & AttributeLevel) {
        text += "(Level)";
    }
    if (mask & AttributePan) {
        text += "(Pan)";
    }
    if (mask & AttributePeakLevel) {
        text += "(PeakLevel)";
    }
    return text;
}

void IChannel::CopyAttribute(const IChannel& source, const CEntityId& id)
{
    const int kind = CEntityIdConstraint::TypeChannel;
    const CEntityId selection = IEntity::Selection(id, kind, -1);
    if (selection.IsEmpty()) {
        return;
    }
    // Any selected attribute other than sample and location brings over the entity attributes,
    // level, pan and peak level as one group.
    if (IEntity::Selects(selection, kind, -1, ~(AttributeSample | AttributeLocation))) {
        IEntity::CopyAttribute(source);
        SetLevel(source.GetLevel());
        SetPan(source.GetPan());
        SetPeakLevel(source.GetPeakLevel());
    }
    if (IEntity::Selects(selection, kind, -1, AttributeLocation)) {
        SetLocation(source.GetLocation());
    }
    CEntityId envelopeId;
    envelopeId.Set<CEntityIdConstraint::TypeChannel>(-1).Set<CEntityIdConstraint::TypeEnvelope>(0);
    if (selection.Intersects(envelopeId, false)) {
        CEntityId part = selection.Extract(envelopeId);
        // An id naming part of the envelope passes that part on, shrunk to envelope level; an id
        // naming no part copies the whole envelope.
        if (!part.IsEmpty()) {
            part.Shrink(CEntityIdConstraint::TypeEnvelope);
            Envelope().CopyAttribute(source.Envelope(), part);
        } else {
            CEntityId whole;
            whole.Set<CEntityIdConstraint::TypeEnvelope>(0);
            Envelope().CopyAttribute(source.Envelope(), whole);
        }
    }
}

} // namespace SL
