#pragma once
// Selection flags of the points of one envelope (not owned).

#include <memory>
#include <vector>

#include "Library/GT/Com/Geometry.h"
#include "Library/GT/Com/Range.h"
#include "Library/SL/Com/Envelope.h"

namespace SL {

class CEnvelopeSelector {
public:
    explicit CEnvelopeSelector(CEnvelope& envelope) : mEnvelope(&envelope) {}

    void SelectAll(bool selected);
    bool IsSelected() const;
    bool IsSelected(int i) const;
    void Select(int i, bool selected);
    void Select(const std::vector<int>& indices, bool selected);
    // Points from lower_bound(begin) up to lower_bound(end).
    void Select(const GT::CRange<double>& range, bool selected);
    // Points with left <= x < right and top <= y < bottom (edges in either order).
    void Select(const GT::CRectT<double>& rect, bool selected);
    std::vector<int> GetSelected(bool selected) const;
    static std::vector<int> Union(const std::vector<int>& a, const std::vector<int>& b);
    // A new envelope with the attributes and the points whose flag matches.
    std::unique_ptr<CEnvelope> ExtractSelected(bool selected) const;

    bool operator==(const CEnvelopeSelector& other) const { return mEnvelope == other.mEnvelope; }
    void Swap(CEnvelopeSelector& other) { std::swap(mEnvelope, other.mEnvelope); }

private:
    CEnvelope* mEnvelope;
};

} // namespace SL
