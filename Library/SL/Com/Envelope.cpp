/*
 * Each concrete envelope owns its own entity and envelope blocks and copies them deeply. It hands
 * normalisation to the installed domain's envelope description. CopyAttribute reads an entity id
 * to decide what to copy: the common attributes together with format and curve type, the points,
 * and the points' selected flags.
 */
#include "Library/SL/Com/Envelope.h"

#include "Library/SL/Com/Domain.h"

namespace SL {

CEnvelope::CEnvelope(CWaveFormat format) : mEntity(std::make_shared<AEntity>()), mEnvelope(std::make_shared<AEnvelope>())
{
    mEnvelope->mFormat = format;
    // Runs the installed domain's envelope policy on each newly built envelope; the copy
    // constructor does not run it.
    Normalize();
}

CEnvelope::CEnvelope(const CEnvelope& other, bool withPoints)
    : IEnvelope(other), CPointSet(), mEntity(std::make_shared<AEntity>(*other.mEntity)),
      mEnvelope(std::make_shared<AEnvelope>(*other.mEnvelope))
{
    if (withPoints) {
        CPointSet::operator=(other);
    }
}

CEnvelope& CEnvelope::operator=(const CEnvelope& other)
{
    CEnvelope copy(other, true);
    // If building the copy throws, this envelope is left untouched.
    Swap(copy);
    return *this;
}

void CEnvelope::Swap(CEnvelope& other)
{
    mEntity.swap(other.mEntity);
    mEnvelope.swap(other.mEnvelope);
    CPointSet::swap(other);
}

bool CEnvelope::operator==(const CEnvelope& other) const
{
    return static_cast<const CPointSet&>(*this) == static_cast<const CPointSet&>(other) &&
           *mEntity == *other.mEntity && *mEnvelope == *other.mEnvelope;
}

bool CEnvelope::Equals(const CObject& other) const
{
    const auto* envelope = dynamic_cast<const CEnvelope*>(&other);
    return envelope != nullptr && *this == *envelope;
}

void CEnvelope::Normalize()
{
    Domain()->EnvelopeDescription().Normalize(*this);
}

bool CEnvelope::HasNormalized() const
{
    return Domain()->EnvelopeDescription().HasNormalized(*this);
}

GT::CRange<long> CEnvelope::GetLocation() const
{
    if (empty()) {
        return GT::CRange<long>();
    }
    return GT::CRange<long>(static_cast<long>(front().x), static_cast<long>(back().x));
}

void CEnvelope::CopyAttribute(const IEnvelope& source, const CEntityId& id)
{
    const int kind = CEntityIdConstraint::TypeEnvelope;
    const CEntityId selection = IEntity::Selection(id, kind, 0);
    if (selection.IsEmpty()) {
        return;
    }
    // Any selected bit other than Point and Selection copies the whole common block plus format
    // and curve type. Selecting only Caption therefore also copies the name, text and active flag.
    if (IEntity::Selects(selection, kind, 0, ~(AttributePoint | AttributeSelection))) {
        IEntity::CopyAttribute(source);
        SetFormat(source.GetFormat());
        SetCurveType(source.GetCurveType());
    }
    const auto* envelope = dynamic_cast<const CEnvelope*>(&source);
    if (envelope == nullptr) {
        return;
    }
    if (id == IEntity::sCopyAll || IEntity::Selects(id, kind, 0, AttributePoint)) {
        // Copy first: the source may be this envelope.
        const CPointSet points(*envelope);
        clear();
        CPointSet::insert(points.begin(), points.end());
        // Selects finds nothing in the empty sCopyAll, so a full copy also clears every copied
        // point's selected flag.
        if (!IEntity::Selects(id, kind, 0, AttributeSelection)) {
            for (auto& point : *this) {
                point.selected = false;
            }
        }
    }
}

} // namespace SL
