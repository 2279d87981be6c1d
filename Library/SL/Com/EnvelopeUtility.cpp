/*
 * Answers position questions about the points of one envelope and produces changed copies: scaled,
 * or cut to a range or an index list. SetInteger instead changes the envelope itself, and only
 * after every listed point has passed its checks. The const constructor casts away const, so the
 * mutating call must only be used on an envelope built from a non-const one.
 */
#include "Library/SL/Com/EnvelopeUtility.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Library/GT/Com/Clip.h"
#include "Library/SL/Com/EnvelopeInterpolator.h"

namespace SL {

int CEnvelopeUtility::GetFloorIndex(double x) const
{
    if (mEnvelope.empty()) {
        return -1;
    }
    int index = -1;
    for (int i = 0; i < static_cast<int>(mEnvelope.size()); ++i) {
        // Full scan that keeps the last index with x strictly below the query. For points at 0,
        // 10, 20 and x=10 it returns 0.
        if (mEnvelope[i].x < x) {
            index = i;
        }
    }
    return index;
}

int CEnvelopeUtility::GetCeilIndex(double x) const
{
    if (mEnvelope.empty()) {
        return 0;
    }
    // upper_bound with FLessX needs the points sorted by x. An empty envelope gives 0, the count
    // of points not right of x.
    const auto it = std::upper_bound(mEnvelope.begin(), mEnvelope.end(), CEnvelopePoint(x, 0.0),
                                     CEnvelopePoint::FLessX());
    return static_cast<int>(it - mEnvelope.begin());
}

int CEnvelopeUtility::GetNearestIndex(double x) const
{
    if (mEnvelope.empty()) {
        return -1;
    }
    int index = 0;
    // Walks forward only while the next point is strictly closer. Since the points are sorted by
    // x, the distance first falls and then rises, so stopping at the first point that is not
    // closer finds the nearest one. A tie keeps the earlier point: x=5 between 0 and 10 gives the
    // point at 0.
    while (index + 1 < static_cast<int>(mEnvelope.size()) &&
           std::fabs(x - mEnvelope[index + 1].x) < std::fabs(x - mEnvelope[index].x)) {
        ++index;
    }
    return index;
}

std::shared_ptr<CEnvelope> CEnvelopeUtility::ScaleVertically(const GT::CRange<double>& r) const
{
    if (r.end == r.begin) {
        return nullptr;
    }
    auto clone = std::make_shared<CEnvelope>(mEnvelope, true);
    if (clone->empty()) {
        return clone;
    }
    const auto [lo, hi] = std::minmax_element(clone->begin(), clone->end(), CEnvelopePoint::FLessY());
    const double ymin = lo->y;
    const double ymax = hi->y;
    // A flat envelope is returned unscaled, since the mapping would divide by zero.
    if (ymin == ymax) {
        return clone;
    }
    for (auto& point : *clone) {
        // Maps ymin to r.begin and ymax to r.end. With y from 2 to 6 onto [0, 1], y=4 becomes 0.5.
        point.y = (r.end - r.begin) / (ymax - ymin) * (point.y - ymin) + r.begin;
    }
    return clone;
}

std::shared_ptr<CEnvelope> CEnvelopeUtility::ScaleHorizontally(const GT::CRange<double>& r) const
{
    if (r.end == r.begin) {
        return nullptr;
    }
    auto clone = std::make_shared<CEnvelope>(mEnvelope, true);
    if (clone->size() > 1) {
        const GT::CRange<double> location(clone->GetLocation());
        // First and last point in one whole frame: nothing to stretch from.
        if (location.end == location.begin) {
            return clone;
        }
        for (auto& point : *clone) {
            // Maps the envelope's location onto r. With location [0, 100] and r=[0, 50], x=40
            // becomes 20.
            point.x = (r.end - r.begin) / (location.end - location.begin) * (point.x - location.begin) + r.begin;
        }
    }
    return clone;
}

std::shared_ptr<CEnvelope> CEnvelopeUtility::Extract(const GT::CRange<double>& r, bool withEndPoints) const
{
    auto clone = std::make_shared<CEnvelope>(mEnvelope, false);
    const CEnvelopeInterpolator interpolator(mEnvelope);
    if (withEndPoints) {
        // The end points take the envelope's own interpolated values at r.begin and r.end, using
        // its curve type.
        clone->insert(CEnvelopePoint(r.begin, interpolator.GetY(r.begin)));
    }
    const auto first = mEnvelope.lower_bound(CEnvelopePoint(r.begin, 0.0));
    const auto last = mEnvelope.lower_bound(CEnvelopePoint(r.end, 0.0));
    for (auto it = first; it < last; ++it) {
        clone->insert(*it);
    }
    if (withEndPoints) {
        clone->insert(CEnvelopePoint(r.end, interpolator.GetY(r.end)));
    }
    return clone;
}

std::shared_ptr<CEnvelope> CEnvelopeUtility::Extract(const std::vector<int>& indices) const
{
    auto result = std::make_shared<CEnvelope>(mEnvelope.GetFormat());
    CEntityId id;
    id.Set<CEntityIdConstraint::TypeEnvelope>(0).Attribute(~(IEnvelope::AttributePoint | IEnvelope::AttributeSelection));
    result->CopyAttribute(mEnvelope, id);
    for (int i : indices) {
        if (i >= 0 && i < static_cast<int>(mEnvelope.size())) {
            result->insert(mEnvelope[i]);
        }
    }
    return result;
}

bool CEnvelopeUtility::SetInteger(const std::vector<int>& indices)
{
    const int n = static_cast<int>(mEnvelope.size());
    std::set<int> listed;
    for (int i : indices) {
        if (i >= 0 && i < n) {
            listed.insert(i);
        }
    }
    // No valid index means nothing to move, which counts as success.
    if (listed.empty()) {
        return true;
    }
    auto whole = [this](int i) { return static_cast<double>(GT::RoundClipPrivate<long>(mEnvelope[i].x)); };
    for (int i : listed) {
        // Checks run against unlisted neighbours at their current x. For example, listed 3.4 moves
        // to 3: an unlisted point at 4.2 is 1.2 away and passes, but one at 3.9 is 0.9 away and
        // refuses the whole call.
        if (i + 1 < n && listed.count(i + 1) == 0 && std::fabs(mEnvelope[i + 1].x - whole(i)) < 1.0) {
            return false;
        }
        if (i > 0 && listed.count(i - 1) == 0 && std::fabs(whole(i) - mEnvelope[i - 1].x) < 1.0) {
            return false;
        }
        // Two listed points meeting in one frame would lose one of them.
        if (i + 1 < n && listed.count(i + 1) != 0 && whole(i) == whole(i + 1)) {
            return false;
        }
    }
    // Listed points move to their whole frames and keep their order.
    CEnvelope::CPointSet moved;
    for (int i = 0; i < n; ++i) {
        CEnvelopePoint point = mEnvelope[i];
        if (listed.count(i) != 0) {
            point.x = whole(i);
        }
        moved.insert(point);
    }
    // Swapping in the rebuilt point set replaces all points at once, after every check has passed.
    static_cast<CEnvelope::CPointSet&>(mEnvelope).swap(moved);
    return true;
}

} // namespace SL
