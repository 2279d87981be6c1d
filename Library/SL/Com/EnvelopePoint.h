#pragma once
// One breakpoint of an envelope. Equality compares position and value only.

namespace SL {

class CEnvelopePoint {
public:
    struct FLessX {
        bool operator()(const CEnvelopePoint& a, const CEnvelopePoint& b) const { return a.x < b.x; }
    };
    struct FLessY {
        bool operator()(const CEnvelopePoint& a, const CEnvelopePoint& b) const { return a.y < b.y; }
    };

    CEnvelopePoint() = default;
    CEnvelopePoint(double ax, double ay, bool aSelected = false) : x(ax), y(ay), selected(aSelected) {}

    bool operator==(const CEnvelopePoint& o) const { return x == o.x && y == o.y; }

    double x = 0.0;
    double y = 0.0;
    bool selected = false;
};

} // namespace SL
