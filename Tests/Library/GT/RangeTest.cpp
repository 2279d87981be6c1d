/*
 * Checks the small value helpers: how CRange intersects and includes, its default, swap,
 * converting and iterator forms, the member order of the rect, point and size types, and how the
 * Round, Clip and RoundClip families treat halves, reversed bounds, NaN and values out of range.
 * Each table pairs inputs with the expected result, and each expectation streams its inputs so
 * that a failing case names itself.
 */
#include "Library/GT/Com/Clip.h"
#include "Library/GT/Com/Geometry.h"
#include "Library/GT/Com/Range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using LRange = GT::CRange<long>;

// Each pair appears in both orders, so the result must not depend on which range comes first.
// Ranges that are apart give {0, 0} and not an empty range at either of their ends: {0, 10} and
// {11, 20} give {0, 0}.
TEST(RangeTest, IntersectionOfFrameRanges) {
    struct Case {
        LRange a, b, expected;
    };
    const Case cases[] = {
        {{0, 10}, {10, 20}, {10, 10}}, // touching: empty range at the touching point
        {{10, 20}, {0, 10}, {10, 10}},
        {{0, 10}, {11, 20}, {0, 0}},   // apart
        {{11, 20}, {0, 10}, {0, 0}},
        {{0, 10}, {5, 8}, {5, 8}},
        {{5, 8}, {0, 10}, {5, 8}},
        {{-5, 5}, {0, 10}, {0, 5}},
        {{100, 200}, {150, 150}, {150, 150}},
    };
    for (const auto& c : cases) {
        const LRange r = LRange::Intersection(c.a, c.b);
        EXPECT_EQ(r.begin, c.expected.begin) << c.a.begin << "," << c.a.end << " / " << c.b.begin << "," << c.b.end;
        EXPECT_EQ(r.end, c.expected.end) << c.a.begin << "," << c.a.end << " / " << c.b.begin << "," << c.b.end;
    }
}

// An empty range counts only strictly inside r, so {5, 5} is included but {0, 0} and {10, 10} at
// the ends are not. A non-empty range that ends on r's end, such as {9, 10}, is included.
TEST(RangeTest, IncludesTreatsEmptyRangesAsPositionsStrictlyInside) {
    const LRange r(0, 10);
    struct Case {
        LRange other;
        bool included;
    };
    const Case cases[] = {
        {{0, 10}, true}, {{2, 5}, true},   {{5, 5}, true},  {{0, 0}, false},
        {{10, 10}, false}, {{5, 11}, false}, {{-1, 3}, false}, {{9, 10}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.Includes(c.other), c.included) << c.other.begin << "," << c.other.end;
    }
}

TEST(RangeTest, ValueSemantics) {
    LRange a;
    EXPECT_EQ(a, LRange(0, 0));
    LRange b(3, 9);
    a.Swap(b);
    EXPECT_EQ(a, LRange(3, 9));
    EXPECT_EQ(b, LRange(0, 0));
    b = a;
    EXPECT_EQ(b, LRange(3, 9));

    // A CRange<long> converts to a CRange<double> end by end, so -2 and 7 become -2.0 and 7.0.
    const GT::CRange<double> d = LRange(-2, 7);
    EXPECT_EQ(d.begin, -2.0);
    EXPECT_EQ(d.end, 7.0);

    std::vector<int> v{1, 2, 3};
    GT::CRange<std::vector<int>::iterator> it(v.begin(), v.end());
    EXPECT_EQ(it.end - it.begin, 3);
    // A default iterator range holds value-initialized iterators, which may only be compared with
    // one another.
    GT::CRange<std::vector<int>::iterator> nullRange;
    EXPECT_EQ(nullRange.begin, std::vector<int>::iterator());
}

TEST(RangeTest, GeometryFieldOrder) {
    // The four arguments are left, top, right and bottom in that order, not a width and a height.
    const GT::CRectT<long> r(1, 2, 3, 4);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_EQ(GT::CPointT<long>(), GT::CPointT<long>(0, 0));
    EXPECT_EQ(GT::CSizeT<long>(5, 6).height, 6);
}

TEST(ClipTest, RoundHalvesAwayFromZero) {
    struct Case {
        double in, out;
    };
    // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3, while 0.49 and -0.49 both fall
    // to zero.
    const Case cases[] = {{2.5, 3.0}, {-2.5, -3.0}, {0.49, 0.0}, {-0.49, -0.0}, {1.5, 2.0}, {-1.5, -2.0}, {7.0, 7.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(GT::Round(c.in), c.out) << c.in;
    }
    EXPECT_TRUE(std::isnan(GT::Round(std::nan(""))));
}

TEST(ClipTest, ClipTakesBoundsInEitherOrderAndSendsNaNUp) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN goes to the larger bound whichever order the bounds are given in. A double clipped
    // into a long is truncated toward zero, so 1.9 gives 1 and -1.9 gives -1.
    EXPECT_EQ((GT::Clip<double, double>(nan, 0.0, 1.0)), 1.0);
    EXPECT_EQ((GT::Clip<double, double>(nan, 1.0, 0.0)), 1.0);
    EXPECT_EQ(GT::Clip(5L, 10L, 0L), 5L);
    EXPECT_EQ(GT::Clip(-5L, 10L, 0L), 0L);
    EXPECT_EQ(GT::Clip(50L, 0L, 10L), 10L);
    EXPECT_EQ(GT::Clip<long>(1.9, 0L, 10L), 1L);
    EXPECT_EQ(GT::Clip<long>(-1.9, -10L, 10L), -1L);
    EXPECT_EQ(GT::Clip<short>(nan, short(-10), short(10)), 10);
    EXPECT_EQ(GT::Clip<unsigned char>(-3.0, 0, 255), 0);
    EXPECT_EQ(GT::Clip<signed char>(1e9, -128, 127), 127);
}

TEST(ClipTest, RoundClipFamilies) {
    // RoundClip rounds first and then clips, so 1.5 gives 2 even between the reversed bounds 10
    // and -10, and -0.5 gives -1.
    EXPECT_EQ(GT::RoundClip<unsigned char>(300.0, 0, 255), 255);
    EXPECT_EQ(GT::RoundClip<short>(1.5, 10, -10), 2);
    EXPECT_EQ(GT::RoundClip<short>(-40000.0, -32768, 32767), -32768);
    EXPECT_EQ(GT::RoundClip<signed char>(-0.5, -128, 127), -1);
    EXPECT_EQ(GT::RoundClip<long>(std::nan(""), -5L, 5L), 5L);

    // Without bounds, RoundClipA clips an unsigned long to 0 through 4294967295, the 32-bit range.
    // A NaN also lands on that top.
    EXPECT_EQ(GT::RoundClipA<unsigned long>(-1.0), 0UL);
    EXPECT_EQ(GT::RoundClipA<unsigned long>(5.0e9), 4294967295UL);
    EXPECT_EQ(GT::RoundClipA<unsigned long>(3000000000.4), 3000000000UL);
    EXPECT_EQ(GT::RoundClipA<unsigned long>(std::nan("")), 4294967295UL);
    EXPECT_EQ(GT::RoundClipA<long>(2.5, -3L, 3L), 3L);

    // RoundClipPrivate clips symmetrically, to plus or minus 2147483647 for long and plus or minus
    // 127 for char, so the most negative value of the type is never produced.
    EXPECT_EQ(GT::RoundClipPrivate<long>(-3.0e9), -2147483647L);
    EXPECT_EQ(GT::RoundClipPrivate<long>(3.0e9, GT::Int2Type<1>()), 2147483647L);
    EXPECT_EQ(GT::RoundClipPrivate<char>(-200.0), -127);
    EXPECT_EQ(GT::RoundClipPrivate<char>(126.5), 127);
    EXPECT_EQ(GT::RoundClipPrivate<char>(-3.4), -3);

    EXPECT_EQ((GT::Convert<double, long>(-42L)), -42.0);
}

} // namespace
