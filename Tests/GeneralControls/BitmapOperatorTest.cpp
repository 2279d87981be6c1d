// The bitmap stretcher: which pixels of a state each layout shows, drawn into an offscreen
// image from strips whose pixels name their source; nothing from a neighbouring state or from
// outside the picture, whatever the target's size.

#include "General/Com/Controls/BitmapOperator.h"

#include "StripBitmaps.h"
#include "Tests/GE/Zul/Control/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

namespace {

// Source indexes from..to, or count times -1 (untouched).
std::vector<long> Span(long from, long to)
{
    // Span(0, 4) sizes the vector to 4 - 0 + 1 = 5 and fills it with 0, 1, 2, 3, 4, so both ends
    // are included.
    std::vector<long> v(static_cast<std::size_t>(to - from + 1));
    std::iota(v.begin(), v.end(), from);
    return v;
}
std::vector<long> Gap(long count)
{
    // The -1 entries are what Expect reads as "no source here", so a Gap in a column or row list
    // requires background across that whole stripe.
    return std::vector<long>(static_cast<std::size_t>(count), -1);
}
std::vector<long> Join(std::initializer_list<std::vector<long>> parts)
{
    // Parts are appended in the order given, so Join({Span(0, 29), Span(70, 99)}) is 60 entries:
    // target x = 30 maps to source column 70.
    std::vector<long> all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

struct StretcherFixture : ::testing::Test {
    void SetUp() override
    {
        // vstrip and hstrip hold the same 100 x 20 states and differ only in this flag and in the
        // direction given in the markup below; thin's states are one pixel high.
        ASSERT_TRUE(mStrips.Make("vstrip", 100, 20, 3, false));
        ASSERT_TRUE(mStrips.Make("hstrip", 100, 20, 3, true));
        ASSERT_TRUE(mStrips.Make("thin", 10, 1, 2, false));
        // Each bitmap's stateCount matches the count its strip was made with; if the build fails,
        // the monitor text is printed with the failure.
        ASSERT_TRUE(f.Build("<bitmap><name>vstrip</name><stateCount>3</stateCount></bitmap>"
                            "<bitmap><name>hstrip</name><stateCount>3</stateCount><direction>1</direction></bitmap>"
                            "<bitmap><name>thin</name><stateCount>2</stateCount></bitmap>"))
            << f.mMonitor;
    }
    CZulStateBitmap* Bitmap(const std::string& name)
    {
        // EXPECT rather than ASSERT, because a fatal assertion cannot return a value; the bitmap
        // must be created before the operator can draw from it.
        CZulStateBitmap* bitmap = f.mZul->mResourceManager.FindBitmap(name);
        EXPECT_TRUE(bitmap != nullptr && bitmap->CreateBitmap()) << name;
        return bitmap;
    }
    // Each target pixel shows source (columns[x], rows[y]) of the state, or the background where
    // either is -1; everything beyond the two lists stays background.
    void Expect(ImageTest::CImageDrawInfo& image, long state, const std::vector<long>& columns,
                const std::vector<long>& rows)
    {
        // The scan covers the whole 230 x 60 image that each case draws into, so a pixel drawn
        // outside the expected area is also caught.
        for (long y = 0; y < 60; ++y) {
            for (long x = 0; x < 230; ++x) {
                const SStripPixel p = DecodeStrip(image.At(static_cast<int>(x), static_cast<int>(y)));
                // A pixel counts as drawn only if both its column and its row are listed and
                // neither is -1; empty lists therefore demand an untouched image.
                const bool inside = x < static_cast<long>(columns.size()) && y < static_cast<long>(rows.size()) &&
                                    columns[static_cast<std::size_t>(x)] >= 0 && rows[static_cast<std::size_t>(y)] >= 0;
                if (!inside) {
                    ASSERT_EQ(p.mState, -1) << "drawn at " << x << "," << y;
                    continue;
                }
                ASSERT_EQ(p.mState, state) << "at " << x << "," << y;
                ASSERT_EQ(p.mX, columns[static_cast<std::size_t>(x)]) << "at " << x << "," << y;
                ASSERT_EQ(p.mY, rows[static_cast<std::size_t>(y)]) << "at " << x << "," << y;
            }
        }
    }
    CStripFolder mStrips;
    CViewFramework f;
};

using FDraw = std::function<void(CBitmapOperator&, UL::ADrawInfo*, const GT::CRectT<long>&, long)>;
// Wrapping each layout in the same signature lets the case table choose the drawing method as
// data.
const FDraw kOmit = [](CBitmapOperator& o, UL::ADrawInfo* i, const GT::CRectT<long>& r, long s) { o.OmitDraw(i, r, s); };
const FDraw kOmitLeft = [](CBitmapOperator& o, UL::ADrawInfo* i, const GT::CRectT<long>& r, long s) {
    o.OmitLeftDraw(i, r, s);
};
const FDraw kOmitRight = [](CBitmapOperator& o, UL::ADrawInfo* i, const GT::CRectT<long>& r, long s) {
    o.OmitRightDraw(i, r, s);
};
const FDraw kMiddle = [](CBitmapOperator& o, UL::ADrawInfo* i, const GT::CRectT<long>& r, long s) {
    o.MiddleHorizontalDraw(i, r, s);
};
const FDraw kUniversal = [](CBitmapOperator& o, UL::ADrawInfo* i, const GT::CRectT<long>& r, long s) {
    o.UniversalDraw(i, r, s);
};

} // namespace

TEST_F(StretcherFixture, EachLayoutShowsItsColumnsAndRows)
{
    const std::vector<long> allRows = Span(0, 19);
    // The tall target: bands of the top and bottom five rows, a last slice of five (two and three).
    const std::vector<long> band = Join({Span(0, 4), Span(15, 19)});
    // 10 + 10 + 10 + (2 + 3) + 10 = 45 rows, the height of the tall target below.
    const std::vector<long> tallRows = Join({band, band, band, Span(0, 1), Span(17, 19), band});
    struct Case {
        const char* mName;
        const char* mBitmap;
        FDraw mDraw;
        GT::CRectT<long> mRect;
        long mState;
        std::vector<long> mColumns;
        std::vector<long> mRows;
    };
    // Worked cases: 60 wide keeps 30 columns from each edge (0..29, 70..99); 61 x 11 gives the odd
    // column to the right (69..99) and the odd row to the bottom (14..19); middle takes the
    // centred 40 columns 30..69; targets larger than the state get it whole at the near edge, a
    // gap, then again at the far edge; a wider omit-left or middle target shifts the state right
    // by the full or half excess (20 or 10).
    const Case cases[] = {
        {"omit to 60 wide", "vstrip", kOmit, {0, 0, 60, 20}, 1, Join({Span(0, 29), Span(70, 99)}), allRows},
        {"omit odd sizes", "vstrip", kOmit, {0, 0, 61, 11}, 1, Join({Span(0, 29), Span(69, 99)}),
         Join({Span(0, 4), Span(14, 19)})},
        {"omit left", "vstrip", kOmitLeft, {0, 0, 40, 20}, 0, Span(60, 99), allRows},
        {"omit right", "vstrip", kOmitRight, {0, 0, 40, 20}, 2, Span(0, 39), allRows},
        {"middle", "vstrip", kMiddle, {0, 0, 40, 20}, 1, Span(30, 69), allRows},
        {"universal, own size", "vstrip", kUniversal, {0, 0, 100, 20}, 2, Span(0, 99), allRows},
        {"universal, smaller", "hstrip", kUniversal, {0, 0, 50, 10}, 1, Join({Span(0, 24), Span(75, 99)}),
         Join({Span(0, 4), Span(15, 19)})},
        {"universal, tall", "vstrip", kUniversal, {0, 0, 50, 45}, 2, Join({Span(0, 24), Span(75, 99)}), tallRows},
        {"universal, wider", "vstrip", kUniversal, {0, 0, 120, 20}, 1, {}, {}},
        {"universal, as tall but wider", "hstrip", kUniversal, {0, 0, 101, 20}, 1, {}, {}},
        // Targets larger than the state: only the state's own pixels, never its neighbours'.
        {"omit, larger (vertical strip)", "vstrip", kOmit, {0, 0, 220, 50}, 1,
         Join({Span(0, 99), Gap(20), Span(0, 99)}), Join({Span(0, 19), Gap(10), Span(0, 19)})},
        {"omit, larger (horizontal strip)", "hstrip", kOmit, {0, 0, 220, 50}, 1,
         Join({Span(0, 99), Gap(20), Span(0, 99)}), Join({Span(0, 19), Gap(10), Span(0, 19)})},
        {"omit left, wider", "hstrip", kOmitLeft, {0, 0, 120, 20}, 1, Join({Gap(20), Span(0, 99)}), allRows},
        {"middle, wider", "hstrip", kMiddle, {0, 0, 120, 20}, 2, Join({Gap(10), Span(0, 99)}), allRows},
        {"state past the strip", "vstrip", kOmit, {0, 0, 60, 20}, 3, {}, {}},
        {"negative state", "hstrip", kOmit, {0, 0, 60, 20}, -1, {}, {}},
        // A one-pixel-high state has no half to slice a taller target from: nothing, and back.
        {"one pixel high, taller", "thin", kUniversal, {0, 0, 10, 5}, 1, {}, {}},
        {"one pixel high, own size", "thin", kUniversal, {0, 0, 10, 1}, 1, Span(0, 9), Span(0, 0)},
    };
    // A new operator and a fresh image per case, so no cache or pixels carry over from one case to
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        CBitmapOperator op;
        op.SetBitmap(Bitmap(c.mBitmap));
        ImageTest::CImageDrawInfo image(230, 60);
        // Target rectangle and state come from the case; Expect then checks every pixel against
        // the same state.
        c.mDraw(op, &image, c.mRect, c.mState);
        Expect(image, c.mState, c.mColumns, c.mRows);
    }
}

TEST_F(StretcherFixture, TheSavingLayoutsKeepTheCacheAndTheRectangleFormReplacesIt)
{
    CBitmapOperator op;
    // Create fails while no bitmap is set and succeeds once one is.
    EXPECT_FALSE(op.Create());
    op.SetBitmap(Bitmap("vstrip"));
    EXPECT_TRUE(op.Create());
    // Sizing the cache for 60 x 20 gives the same split as the "omit to 60 wide" case: 30 left
    // columns, right part read from column 70.
    op.UpdateCache(GT::CSizeT<long>(60, 20));
    const CBitmapOperator::CCache cache = op.GetCache();
    EXPECT_EQ(cache.mLeftWidth, 30);
    EXPECT_EQ(cache.mRightSourceX, 70);
    ImageTest::CImageDrawInfo image(230, 60);
    // These three layouts draw from the current cache without recomputing it; the checks below see
    // the 60 x 20 split unchanged.
    op.OmitLeftDraw(&image, GT::CRectT<long>(0, 0, 40, 20), 0);
    op.MiddleHorizontalDraw(&image, GT::CRectT<long>(0, 0, 40, 20), 0);
    op.UniversalDraw(&image, GT::CRectT<long>(0, 0, 50, 45), 0);
    EXPECT_EQ(op.GetCache().mLeftWidth, cache.mLeftWidth);
    EXPECT_EQ(op.GetCache().mRightSourceX, cache.mRightSourceX);
    EXPECT_EQ(op.GetCache().mTopHeight, cache.mTopHeight);
    // The rectangle form of OmitDraw recomputes the cache from the target: 41 wide splits as 20
    // left and 21 right, the odd column again going right.
    op.OmitDraw(&image, GT::CRectT<long>(0, 0, 41, 20), 0);
    EXPECT_EQ(op.GetCache().mLeftWidth, 20);
    EXPECT_EQ(op.GetCache().mRightWidth, 21);
}
