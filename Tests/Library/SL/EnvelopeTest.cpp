// Envelope points, interpolation (linear, logarithmic, natural spline) and the
// per-frame iterator.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Library/SL/Com/Envelope.h"
#include "Library/SL/Com/EnvelopeInterpolator.h"
#include "Library/SL/Com/EnvelopeIterator.h"
#include "Library/SL/Com/EnvelopeSelector.h"
#include "Library/SL/Com/EnvelopeUtility.h"
#include "Library/SL/Com/SplineInterpolator.h"

using SL::CEnvelope;
using SL::CEnvelopePoint;
using CurveType = SL::IEnvelope::CCurveType;

namespace {

// Inserts points one by one, so the envelope's own ordering and duplicate rules apply.
CEnvelope Make(const std::vector<std::pair<double, double>>& points, CurveType curve = CurveType::Linear)
{
    CEnvelope envelope(SL::CWaveFormat::AmplitudeEnvelope);
    envelope.SetCurveType(curve);
    for (const auto& [x, y] : points) {
        envelope.insert(CEnvelopePoint(x, y));
    }
    return envelope;
}

} // namespace

TEST(Envelope, WithoutPointsEveryCurveGivesZero)
{
    for (const CurveType& curve : {CurveType::Linear, CurveType::Log, CurveType::Spline}) {
        const CEnvelope envelope = Make({}, curve);
        EXPECT_EQ(envelope.GetLocation(), GT::CRange<long>(0, 0));
        const SL::CEnvelopeInterpolator interpolator(envelope);
        // The pincher is the pair of points around x; with no points both are the shared null
        // point.
        const auto pincher = interpolator.GetPincher(5.0);
        EXPECT_EQ(pincher.first, &SL::CEnvelopeInterpolator::sNullPoint);
        EXPECT_EQ(pincher.second, &SL::CEnvelopeInterpolator::sNullPoint);
        EXPECT_EQ(interpolator.GetY(5.0), 0.0) << curve.ToString();
    }
}

TEST(Envelope, LinearAndLogarithmicValues)
{
    const CEnvelope linear = Make({{0, 1.0}, {100, 0.5}});
    const SL::CEnvelopeInterpolator lin(linear);
    struct Case {
        double x;
        double y;
    };
    // Linear between the points, 0.75 halfway, and held at the end values outside them.
    for (const Case& c : {Case{50, 0.75}, Case{-10, 1.0}, Case{0, 1.0}, Case{100, 0.5}, Case{250, 0.5}}) {
        EXPECT_DOUBLE_EQ(lin.GetY(c.x), c.y) << c.x;
    }
    // At the last point's x, both ends of the pincher are that point.
    EXPECT_EQ(lin.GetPincher(100).first, &linear.back());
    EXPECT_EQ(lin.GetPincher(100).second, &linear.back());

    const CEnvelope log = Make({{0, 1.0}, {10, std::ldexp(1.0, -20)}}, CurveType::Log);
    const SL::CEnvelopeInterpolator logarithmic(log);
    EXPECT_DOUBLE_EQ(logarithmic.GetY(5.0), std::ldexp(1.0, -8));
    EXPECT_EQ(logarithmic.GetY(10.0), 0.0);
    EXPECT_DOUBLE_EQ(logarithmic.GetY(-3.0), 1.0);
    // Both y are 0, where a logarithm is undefined, and the result must still be 0.
    EXPECT_EQ(SL::CEnvelopeInterpolator(Make({{0, 0.0}, {10, 0.0}}, CurveType::Log)).GetY(5.0), 0.0);
}

TEST(Envelope, SplineOfFewPoints)
{
    const CEnvelope three = Make({{0, 0}, {1, 1}, {2, 0}}, CurveType::Spline);
    const SL::CSplineInterpolator<const CEnvelopePoint*> spline(&three.front(), &three.back() + 1);
    // For (0,0), (1,1), (2,0) the natural spline has second derivative 0 at the ends and -3 in the
    // middle, from 4M = 6(-1 - 1); the expected entry -0.5 is -3/6.
    EXPECT_DOUBLE_EQ(spline.Table()[1], -0.5);
    // On [0, 1] this spline is 1.5x - 0.5x^3, so x = 0.5 gives 0.75 - 0.0625 = 0.6875.
    EXPECT_DOUBLE_EQ(SL::CEnvelopeInterpolator(three).GetY(0.5), 0.6875);
    // Two points give a straight line, 2 + 0.25*2 = 2.5, and one point gives a constant.
    EXPECT_DOUBLE_EQ(SL::CEnvelopeInterpolator(Make({{0, 2}, {10, 4}}, CurveType::Spline)).GetY(2.5), 2.5);
    EXPECT_DOUBLE_EQ(SL::CEnvelopeInterpolator(Make({{3, 0.7}}, CurveType::Spline)).GetY(10.0), 0.7);
}

// Reference values from scipy's natural CubicSpline (Tests/Fixtures/SL/make_spline_reference.py).
TEST(Envelope, SplineMatchesAnIndependentNaturalSpline)
{
    // A P line gives a count, then x y pairs for a new set; a Q line gives x and the reference y.
    std::ifstream in(std::string(QX_FIXTURES_DIR) + "/SL/spline_reference.txt");
    ASSERT_TRUE(in) << "missing fixture";
    std::string line;
    std::unique_ptr<CEnvelope> envelope;
    std::unique_ptr<SL::CEnvelopeInterpolator> interpolator;
    int sets = 0;
    int queries = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        if (tag == "P") {
            int count = 0;
            fields >> count;
            // The old interpolator goes before the envelope it was built from is replaced.
            interpolator.reset();
            envelope = std::make_unique<CEnvelope>(SL::CWaveFormat::AmplitudeEnvelope);
            envelope->SetCurveType(CurveType::Spline);
            for (int i = 0; i < count; ++i) {
                double x = 0;
                double y = 0;
                fields >> x >> y;
                envelope->insert(CEnvelopePoint(x, y));
            }
            ASSERT_EQ(static_cast<int>(envelope->size()), count);
            interpolator = std::make_unique<SL::CEnvelopeInterpolator>(*envelope);
            ++sets;
        } else if (tag == "Q") {
            double x = 0;
            double y = 0;
            fields >> x >> y;
            ASSERT_NE(interpolator, nullptr);
            // 1e-12 leaves room only for rounding between the two implementations.
            EXPECT_NEAR(interpolator->GetY(x), y, 1e-12) << "set " << sets << " x " << x;
            ++queries;
        }
    }
    EXPECT_EQ(sets, 5);
    EXPECT_GT(queries, 200);
}

TEST(Envelope, SteppingGivesTheValuesAskedForAtEachPosition)
{
    for (const CurveType& curve : {CurveType::Linear, CurveType::Log, CurveType::Spline}) {
        // Uneven gaps, one only 0.5 wide, test the iterator over short and long spans.
        const CEnvelope envelope = Make({{3, 0.2}, {10, 1.0}, {10.5, 0.9}, {24, 0.4}, {40, 0.05}}, curve);
        const SL::CEnvelopeInterpolator interpolator(envelope);
        SL::CEnvelopeIterator iterator(envelope);
        EXPECT_EQ(iterator.GetX(), 3.0);
        // Each step moves x by 1, so 60 steps from 3 pass the last point at 40 and 70 back pass
        // the first; at every step the running value must match a fresh GetY.
        for (int step = 0; step < 60; ++step) {
            EXPECT_DOUBLE_EQ(iterator.GetValue(), interpolator.GetY(iterator.GetX())) << curve.ToString() << step;
            iterator.Increment();
        }
        for (int step = 0; step < 70; ++step) {
            iterator.Decrement();
            EXPECT_DOUBLE_EQ(iterator.GetValue(), interpolator.GetY(iterator.GetX())) << curve.ToString() << step;
        }
    }
}

TEST(Envelope, IteratorPairsFollowThePoints)
{
    const CEnvelope envelope = Make({{0, 0}, {10, 1}, {20, 0}});
    const CEnvelopePoint* p = &envelope.front();
    SL::CEnvelopeIterator iterator(envelope);
    // At the first point the pair is that point twice; between points it is the two around x.
    EXPECT_EQ(iterator.GetPair(), std::make_pair(p, p));
    iterator.Increment();
    EXPECT_EQ(iterator.GetPair(), std::make_pair(p, p + 1));
    for (int i = 1; i < 10; ++i) {
        iterator.Increment();
    }
    EXPECT_EQ(iterator.GetX(), 10.0);
    // At a point's exact x the pair is that point and the next, and from the last point on both
    // are the last.
    EXPECT_EQ(iterator.GetPair(), std::make_pair(p + 1, p + 2));
    for (int i = 0; i < 15; ++i) {
        iterator.Increment();
        if (iterator.GetX() >= 20.0) {
            EXPECT_EQ(iterator.GetPair(), std::make_pair(p + 2, p + 2));
        }
    }
    // A default iterator has no points, and one step still moves x to 1.
    SL::CEnvelopeIterator fresh;
    fresh.Increment();
    EXPECT_EQ(fresh.GetX(), 1.0);
}

TEST(Envelope, PointSetKeepsOrderAndFirstPointAtAnX)
{
    CEnvelope envelope = Make({{5, 2}});
    // An x already present is refused, and the first point's y stays.
    const auto repeated = envelope.insert(CEnvelopePoint(5, 1));
    EXPECT_FALSE(repeated.second);
    EXPECT_EQ(envelope.size(), 1u);
    EXPECT_EQ(envelope.front().y, 2.0);
    EXPECT_TRUE(envelope.insert(CEnvelopePoint(3, 0)).second);
    EXPECT_EQ(envelope.front().x, 3.0);
    // Points land in x order whatever the hint, so x = 1 given a hint at index 2 still goes first.
    auto hinted = envelope.insert(envelope.begin(), CEnvelopePoint(4, 7));
    EXPECT_EQ(hinted - envelope.begin(), 1);
    envelope.insert(envelope.begin() + 2, CEnvelopePoint(1, 9));
    std::vector<double> xs;
    for (const auto& point : envelope) {
        xs.push_back(point.x);
    }
    EXPECT_EQ(xs, (std::vector<double>{1, 3, 4, 5}));
    // The span of x, first to last, as longs.
    EXPECT_EQ(envelope.GetLocation(), GT::CRange<long>(1, 5));
}

TEST(Envelope, UtilityIndicesAndWholeFrames)
{
    CEnvelope envelope = Make({{0, 0}, {10, 1}, {20, 0}});
    const SL::CEnvelopeUtility utility(envelope);
    // Ceil is the first index strictly above and floor the last strictly below, so at x = 10 both
    // skip point 1; at -1, floor is -1.
    EXPECT_EQ(utility.GetCeilIndex(10), 2);
    EXPECT_EQ(utility.GetFloorIndex(10), 0);
    EXPECT_EQ(utility.GetCeilIndex(-1), 0);
    EXPECT_EQ(utility.GetFloorIndex(-1), -1);
    // At 15, halfway between 10 and 20, the nearest index is the lower one.
    EXPECT_EQ(utility.GetNearestIndex(15), 1);
    EXPECT_EQ(utility.GetNearestIndex(16), 2);
    EXPECT_EQ(SL::CEnvelopeUtility(Make({})).GetCeilIndex(3), 0);

    CEnvelope fractional = Make({{0, 0}, {4.6, 1}, {5.2, 0.5}, {9.4, 0}});
    SL::CEnvelopeUtility snap(fractional);
    // A refused call changes no point: 5.2 stays here, and in the pair case no point is lost.
    EXPECT_FALSE(snap.SetInteger({2}));
    EXPECT_EQ(fractional[2].x, 5.2);
    // Listed together they would meet in frame 5: refused rather than losing a point.
    EXPECT_FALSE(snap.SetInteger({1, 2}));
    EXPECT_EQ(fractional.size(), 4u);
    CEnvelope loose = Make({{0, 0}, {3.4, 1}, {5.6, 0.5}, {9.4, 0}});
    // 3.4, 5.6 and 9.4 become 3, 6 and 9 with y unchanged; index 99, past the end, is accepted.
    EXPECT_TRUE(SL::CEnvelopeUtility(loose).SetInteger({1, 2, 3}));
    EXPECT_EQ(loose[1].x, 3.0);
    EXPECT_EQ(loose[2].x, 6.0);
    EXPECT_EQ(loose[3].x, 9.0);
    EXPECT_EQ(loose[2].y, 0.5);
    EXPECT_TRUE(snap.SetInteger({99}));

    // The y span 2 to 4 maps onto 0 to 1; a zero-width horizontal span gives null.
    const auto scaled = SL::CEnvelopeUtility(Make({{0, 2}, {10, 4}})).ScaleVertically({0.0, 1.0});
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ((*scaled)[0].y, 0.0);
    EXPECT_EQ((*scaled)[1].y, 1.0);
    EXPECT_EQ(SL::CEnvelopeUtility(envelope).ScaleHorizontally({1.0, 1.0}), nullptr);
    // With true, points are added at the range ends with the curve's values there: 0.5 at x = 5
    // and at x = 15.
    const auto part = SL::CEnvelopeUtility(envelope).Extract(GT::CRange<double>(5.0, 15.0), true);
    ASSERT_EQ(part->size(), 3u);
    EXPECT_EQ((*part)[0].x, 5.0);
    EXPECT_DOUBLE_EQ((*part)[0].y, 0.5);
    EXPECT_EQ((*part)[1].x, 10.0);
    EXPECT_DOUBLE_EQ((*part)[2].y, 0.5);
}

TEST(Envelope, CopiesAndSelectedAttributes)
{
    CEnvelope source = Make({{0, 0}, {10, 1}}, CurveType::Spline);
    source.SetName("attack");
    SL::CEnvelopeSelector(source).SelectAll(true);

    // The false copy keeps name, curve type and format but takes no points.
    const CEnvelope bare(source, false);
    EXPECT_EQ(bare.GetName(), "attack");
    EXPECT_EQ(bare.GetCurveType(), CurveType::Spline);
    EXPECT_EQ(bare.GetFormat(), SL::CWaveFormat::AmplitudeEnvelope);
    EXPECT_TRUE(bare.empty());

    struct Case {
        int mask;
        bool copyAll;
        bool selectedAfter;
    };
    // By the names checked below, 0x10 is points and 0x20 is selection. 0x10 copies points without
    // their selection, 0x30 copies both, and only sCopyAll brings the name.
    for (const Case& c : {Case{0x10, false, false}, Case{0x30, false, true}, Case{0, true, false}}) {
        CEnvelope target(SL::CWaveFormat::None);
        SL::CEntityId id;
        id.Set<SL::CEntityIdConstraint::TypeEnvelope>(0).Attribute(c.mask);
        target.CopyAttribute(source, c.copyAll ? SL::IEntity::sCopyAll : id);
        ASSERT_EQ(target.size(), 2u) << c.mask;
        EXPECT_EQ(target[1].selected, c.selectedAfter) << c.mask;
        EXPECT_EQ(target.GetName().empty(), !c.copyAll) << c.mask;
    }
    // A clone equals its source until a point is added.
    EXPECT_TRUE(source.Equals(*std::unique_ptr<CEnvelope>(source.Clone())));
    std::unique_ptr<CEnvelope> clone(source.Clone());
    EXPECT_TRUE(source == *clone);
    clone->insert(CEnvelopePoint(20, 0));
    EXPECT_FALSE(source == *clone);
    EXPECT_EQ(SL::IEnvelope::ToString(0x31), "(Activity)(Point)(Selection)");
    // SelectAll marked both points.
    EXPECT_EQ(SL::CEnvelopeSelector(source).GetSelected(true), (std::vector<int>{0, 1}));
}
