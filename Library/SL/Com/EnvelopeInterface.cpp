/*
 * Names the envelope curve types, defines their three constants and extends the entity attribute
 * text with the envelope's own bits.
 */
#include "Library/SL/Com/EnvelopeInterface.h"

namespace SL {

std::vector<std::pair<int, std::string>> IEnvelope::CCurveType::NameEntries()
{
    return {{IdLinear, "LIN"}, {IdLog, "LOG"}, {IdSpline, "SPL"}};
}

const IEnvelope::CCurveType IEnvelope::CCurveType::Linear(IdLinear);
const IEnvelope::CCurveType IEnvelope::CCurveType::Log(IdLog);
const IEnvelope::CCurveType IEnvelope::CCurveType::Spline(IdSpline);

std::string IEnvelope::ToString(int mask)
{
    std::string text = IEntity::ToString(mask);
    // Envelope tags follow the entity tags, so Name plus Point gives "(Name)(Point)".
    if (mask & AttributePoint) {
        text += "(Point)";
    }
    if (mask & AttributeSelection) {
        text += "(Selection)";
    }
    return text;
}

} // namespace SL
