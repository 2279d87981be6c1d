/*
 * Reads and sets the selected flag of the points of one envelope, chosen by index, by x range or
 * by rectangle. It also lists the flagged indices and copies the flagged points into a new
 * envelope. Indices outside the envelope are ignored, never an error.
 */
#include "Library/SL/Com/EnvelopeSelector.h"

#include <algorithm>
#include <iterator>

#include "Library/SL/Com/EnvelopeUtility.h"

namespace SL {

void CEnvelopeSelector::SelectAll(bool selected)
{
    for (auto& point : *mEnvelope) {
        point.selected = selected;
    }
}

bool CEnvelopeSelector::IsSelected() const
{
    return std::any_of(mEnvelope->begin(), mEnvelope->end(), [](const CEnvelopePoint& p) { return p.selected; });
}

bool CEnvelopeSelector::IsSelected(int i) const
{
    return i >= 0 && i < static_cast<int>(mEnvelope->size()) && (*mEnvelope)[i].selected;
}

void CEnvelopeSelector::Select(int i, bool selected)
{
    if (i >= 0 && i < static_cast<int>(mEnvelope->size())) {
        (*mEnvelope)[i].selected = selected;
    }
}

void CEnvelopeSelector::Select(const std::vector<int>& indices, bool selected)
{
    for (int i : indices) {
        Select(i, selected);
    }
}

void CEnvelopeSelector::Select(const GT::CRange<double>& range, bool selected)
{
    // With the points ordered by x, the two lower_bounds mark the points with begin <= x < end.
    // The `<` comparison needs random-access iterators.
    auto first = mEnvelope->lower_bound(CEnvelopePoint(range.begin, 0.0));
    const auto last = mEnvelope->lower_bound(CEnvelopePoint(range.end, 0.0));
    for (; first < last; ++first) {
        first->selected = selected;
    }
}

void CEnvelopeSelector::Select(const GT::CRectT<double>& rect, bool selected)
{
    // CInterval puts each pair of edges in order, so a rectangle with left=10 and right=0 covers x
    // in [0, 10).
    const GT::CRange<double> xs = CInterval<double>(rect.left, rect.right).ToRange();
    const GT::CRange<double> ys = CInterval<double>(rect.top, rect.bottom).ToRange();
    auto first = mEnvelope->lower_bound(CEnvelopePoint(xs.begin, 0.0));
    const auto last = mEnvelope->lower_bound(CEnvelopePoint(xs.end, 0.0));
    for (; first < last; ++first) {
        if (ys.begin <= first->y && first->y < ys.end) {
            first->selected = selected;
        }
    }
}

std::vector<int> CEnvelopeSelector::GetSelected(bool selected) const
{
    std::vector<int> indices;
    for (int i = 0; i < static_cast<int>(mEnvelope->size()); ++i) {
        if ((*mEnvelope)[i].selected == selected) {
            indices.push_back(i);
        }
    }
    return indices;
}

std::vector<int> CEnvelopeSelector::Union(const std::vector<int>& a, const std::vector<int>& b)
{
    std::vector<int> result;
    // set_union needs both lists sorted ascending, as GetSelected returns them. An index present
    // in both lists appears once in the result.
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
    return result;
}

std::unique_ptr<CEnvelope> CEnvelopeSelector::ExtractSelected(bool selected) const
{
    auto result = std::make_unique<CEnvelope>(mEnvelope->GetFormat());
    CEntityId id;
    // The mask excludes the point and selection attributes, so CopyAttribute takes everything
    // else. The matching points are then inserted one by one, keeping their flags.
    id.Set<CEntityIdConstraint::TypeEnvelope>(0).Attribute(~(IEnvelope::AttributePoint | IEnvelope::AttributeSelection));
    result->CopyAttribute(*mEnvelope, id);
    for (const auto& point : *mEnvelope) {
        if (point.selected == selected) {
            result->insert(point);
        }
    }
    return result;
}

} // namespace SL
