/*
 * Copies the common attributes and builds the one-node probe ids that entities use to read a
 * CopyAttribute selection.
 */
#include "Library/SL/Com/EntityInterface.h"

namespace SL {

const CEntityId IEntity::sCopyAll;

void IEntity::CopyAttribute(const IEntity& source)
{
    SetActive(source.IsActive());
    SetName(source.GetName());
    SetCaption(source.GetCaption());
    SetText(source.GetText());
}

std::string IEntity::ToString(int mask)
{
    std::string text;
    if (mask & AttributeActivity) {
        text += "(Activity)";
    }
    if (mask & AttributeName) {
        text += "(Name)";
    }
    if (mask & AttributeCaption) {
        text += "(Caption)";
    }
    if (mask & AttributeText) {
        text += "(Text)";
    }
    return text;
}

CEntityId IEntity::Selection(const CEntityId& id, int kind, int index)
{
    CEntityId kindId;
    kindId.AddNode(CEntityId::CNode(kind, index, 0));
    // sCopyAll is the empty id, so only an id with no entities takes this branch; the returned
    // copy has no cursors.
    if (id == sCopyAll) {
        return CEntityId(kindId);
    }
    return id.Extract(kindId);
}

bool IEntity::Selects(const CEntityId& selection, int kind, int index, int mask)
{
    CEntityId probe;
    probe.AddNode(CEntityId::CNode(kind, index, 0));
    // The new node is the probe's only cursor, so the mask lands on it; mask 0 stands for every
    // attribute.
    probe.Attribute(mask);
    return selection.Intersects(probe, false);
}

} // namespace SL
