/*
 * Gives the entity-id types their names and printed form, checks where each kind may nest, and
 * extracts the part of an id that a set of kinds covers.
 */
#include "Library/SL/Com/EntityId.h"

#include <ostream>

#include "Library/SL/Com/ChannelInterface.h"
#include "Library/SL/Com/EnvelopeInterface.h"
#include "Library/SL/Com/LoopInterface.h"
#include "Library/SL/Com/WaveInterface.h"

namespace SL {

std::string CEntityIdConstraint::TypeToString(int type)
{
    switch (type) {
    case TypeInvalid: return "Invalid";
    case TypeWave: return "Wave";
    case TypeChannel: return "Channel";
    case TypeEnvelope: return "Envelope";
    case TypeLoop: return "Loop";
    default: return std::string();
    }
}

void CEntityIdConstraint::PrintElement(const CNode& node, int element, std::ostream& os)
{
    // Element -1 prints nothing, not even the separator.
    if (element == -1) {
        return;
    }
    os << ", ";
    switch (node.mType) {
    case TypeInvalid: os << "Invalid"; break;
    case TypeWave: os << IWave::ToString(element); break;
    case TypeChannel: os << IChannel::ToString(element); break;
    case TypeEnvelope: os << IEnvelope::ToString(element); break;
    case TypeLoop: os << ILoop::ToString(element); break;
    default: break;
    }
}

bool CEntityIdConstraint::ClassInvariant(const CEntityId& id)
{
    using CTree = CEntityId::CTree;
    const CTree& tree = id.Tree();
    for (const CTree::CNode* node = tree.Root(); node != nullptr; node = CTree::PreOrderNext(node)) {
        const int type = node->Value().mType;
        const CTree::CNode* parent = node->Parent();
        // -2 stands for the root's missing parent and equals no type.
        const int parentType = parent == nullptr ? -2 : parent->Value().mType;
        const bool underRoot = parent != nullptr && parent->Parent() == nullptr;
        bool ok = false;
        switch (type) {
        // The root has type -1, so a TypeInvalid node passes only as the root.
        case TypeInvalid: ok = parent == nullptr; break;
        case TypeWave: ok = underRoot; break;
        case TypeChannel:
        // Example: Wave → Channel → Envelope passes, but Wave → Channel → Loop fails because a
        // loop's parent must be the root or a wave.
        case TypeLoop: ok = underRoot || parentType == TypeWave; break;
        case TypeEnvelope: ok = underRoot || parentType == TypeWave || parentType == TypeChannel; break;
        default: ok = false; break;
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::ostream& operator<<(std::ostream& os, const CEntityIdConstraint::CNode& node)
{
    return os << CEntityIdConstraint::TypeToString(node.mType) << ", " << node.mIndex << ", " << node.mElement << '\n';
}

CEntityId CEntityId::Extract(const CEntityId& kinds) const
{
    CEntityId result;
    // Each root-to-leaf path is tested on its own; merging the same path twice does no harm
    // because Merge normalises.
    for (auto p = Begin(); p != End(); ++p) {
        const CEntityId path = *p;
        for (auto k = kinds.Begin(); k != kinds.End(); ++k) {
            // Includes compares from the top level, so kinds {Envelope, 0, 0} takes a top-level
            // {Envelope, 0, 0x4} but not Wave 0 → Envelope 0.
            if ((*k).Includes(path, false)) {
                result.Merge(path);
            }
        }
    }
    return result;
}

} // namespace SL
