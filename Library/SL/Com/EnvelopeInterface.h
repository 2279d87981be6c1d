#pragma once
// A breakpoint curve: points sorted by x, a curve type (LIN, LOG, SPL) saying
// how values between them are obtained, and a kind saying what it shapes.

#include <string>
#include <utility>
#include <vector>

#include "Library/GT/Com/Enumeration.h"
#include "Library/GT/Com/Nullable.h"
#include "Library/SL/Com/EntityInterface.h"
#include "Library/SL/Com/WaveFormat.h"

namespace SL {

class IEnvelope : public IEntity, public ILocatable2D, public GT::INullable {
public:
    class CCurveType : public GT::CEnumeration<CCurveType> {
    public:
        enum EId : int { IdLinear = 0, IdLog = 1, IdSpline = 2 };
        CCurveType() = default;
        CCurveType(int code) : GT::CEnumeration<CCurveType>(code) {}
        static std::vector<std::pair<int, std::string>> NameEntries();

        static const CCurveType Linear;
        static const CCurveType Log;
        static const CCurveType Spline;
    };

    enum EAttribute { AttributePoint = 0x10, AttributeSelection = 0x20 };

    IEnvelope* Clone() const override = 0;

    virtual void CopyAttribute(const IEnvelope& source, const CEntityId& id) = 0;
    using IEntity::CopyAttribute;
    // An envelope's location follows from its points.
    void SetLocation(const GT::CRange<long>&) override {}
    virtual CWaveFormat GetFormat() const = 0;
    virtual void SetCurveType(CCurveType curveType) = 0;
    virtual CCurveType GetCurveType() const = 0;
    virtual void SetFormat(CWaveFormat format) = 0;

    // The common words, then "(Point)" and "(Selection)".
    static std::string ToString(int mask);
};

} // namespace SL
