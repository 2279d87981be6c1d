/*
 * A concrete envelope is both an IEnvelope and a set of points kept ordered by x. Its common
 * attributes and its format and curve type live in two separately allocated blocks reached through
 * shared pointers. The accessors read and write those blocks, while the point set's own members
 * handle the points.
 */
#pragma once
// The concrete envelope: an entity that is itself its ordered point set.

#include <memory>

#include "Library/SL/Com/EnvelopeAbstract.h"
#include "Library/SL/Com/EnvelopeInterface.h"
#include "Library/SL/Com/EnvelopePoint.h"
#include "Library/SL/Com/VectorSet.h"

namespace SL {

class CEnvelope : public IEnvelope, public CVectorSet<CEnvelopePoint, CEnvelopePoint::FLessX> {
public:
    using CPointSet = CVectorSet<CEnvelopePoint, CEnvelopePoint::FLessX>;

    // Normalises through the installed domain before returning.
    explicit CEnvelope(CWaveFormat format = CWaveFormat());
    // Copies both attribute blocks; the points only when asked.
    CEnvelope(const CEnvelope& other, bool withPoints);
    // A plain copy includes the points.
    CEnvelope(const CEnvelope& other) : CEnvelope(other, true) {}
    CEnvelope& operator=(const CEnvelope& other);
    void Swap(CEnvelope& other);
    bool operator==(const CEnvelope& other) const;

    // The clone carries the points as well.
    CEnvelope* Clone() const override { return new CEnvelope(*this, true); }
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

    void CopyAttribute(const IEnvelope& source, const CEntityId& id) override;
    using IEnvelope::CopyAttribute;
    // (first x, last x) truncated to whole frames; (0, 0) without points.
    GT::CRange<long> GetLocation() const override;
    using IEnvelope::SetLocation;
    // A concrete envelope is never the null envelope.
    bool IsNull() const override { return false; }
    CWaveFormat GetFormat() const override { return mEnvelope->mFormat; }
    void SetCurveType(CCurveType curveType) override { mEnvelope->mCurveType = curveType; }
    CCurveType GetCurveType() const override { return mEnvelope->mCurveType; }
    void SetFormat(CWaveFormat format) override { mEnvelope->mFormat = format; }

    // The point set's own insertion (not the entity's CopyAttribute).
    using CPointSet::insert;

private:
    // Every constructor allocates a fresh block, so two envelopes never share one; Swap exchanges
    // the pointers.
    std::shared_ptr<AEntity> mEntity;
    std::shared_ptr<AEnvelope> mEnvelope;
};

} // namespace SL
