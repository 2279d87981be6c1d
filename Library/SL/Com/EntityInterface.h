#pragma once
// What the four sampled entities (wave, channel, loop, envelope) have in common:
// the interface, the common attribute block and the attribute-copy selection.

#include <string>

#include "Library/SL/Com/EntityId.h"
#include "Library/SL/Com/Object.h"

namespace SL {

class IEntity : public CObject, public IActivatable, public INamable {
public:
    IEntity* Clone() const override = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual const std::string& GetCaption() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual const std::string& GetText() const = 0;
    virtual void Normalize() = 0;
    virtual bool HasNormalized() const = 0;

    // Copies active flag, name, caption and text, unconditionally.
    void CopyAttribute(const IEntity& source);

    // "(Activity)", "(Name)", "(Caption)", "(Text)" for bits 0x1 to 0x8.
    static std::string ToString(int mask);

    // The empty id: as a CopyAttribute selection it means "everything".
    static const CEntityId sCopyAll;

    // The part of an id that concerns one entity kind: the kind id {kind, index}
    // itself for sCopyAll, else what the id selects of it.
    static CEntityId Selection(const CEntityId& id, int kind, int index);
    // Whether a selection names any attribute of the mask on {kind, index}.
    static bool Selects(const CEntityId& selection, int kind, int index, int mask);

    enum EAttribute { AttributeActivity = 0x1, AttributeName = 0x2, AttributeCaption = 0x4, AttributeText = 0x8 };
};

// The common attribute block.
class AEntity {
public:
    AEntity() = default;
    AEntity(const AEntity&) = default;
    AEntity& operator=(const AEntity& other)
    {
        AEntity copy(other);
        Swap(copy);
        return *this;
    }
    void Swap(AEntity& other)
    {
        std::swap(mActive, other.mActive);
        mName.swap(other.mName);
        mCaption.swap(other.mCaption);
        mText.swap(other.mText);
    }
    bool operator==(const AEntity& other) const
    {
        return mActive == other.mActive && mName == other.mName && mCaption == other.mCaption && mText == other.mText;
    }

    bool mActive = false;
    std::string mName;
    std::string mCaption;
    std::string mText;
};

} // namespace SL
