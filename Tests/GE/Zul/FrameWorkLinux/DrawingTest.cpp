// Text writers, graph drawers and drawing contexts on an image canvas, checked pixel by pixel.

#include "GE/Zul/FrameWork/Linux/MacDrawInfo.h"
#include "GE/Zul/FrameWork/Linux/MacGraphDrawer.h"
#include "GE/Zul/FrameWork/Linux/MacResourceFactory.h"
#include "GE/Zul/FrameWork/Linux/MacTextWriter.h"
#include "Platform/Draw/ShiftJis.h"
#include "Platform/Draw/TextLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both colours are the ARGB values that PixelArgb returns and that the checks compare against.
// kGreen matches CZulColor(0, 0xFFFF, 0), the background colour and pen colour the tests use.
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kGreen = 0xFF00FF00;

struct SImageCanvas {
    SImageCanvas(int width, int height, std::uint32_t fill = kWhite)
    {
        // Only the RGB bits of the fill are stored. The comparisons with kWhite rely on PixelArgb
        // reading these Rgb32 pixels back as opaque.
        image.Create(Draw::EPixelFormat::Rgb32, width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.Row32(y)[x] = fill & 0xFFFFFF;
        // The canvas wraps the image, and the draw info wraps the canvas. The members are built in
        // that order so each one gets a live pointer to the one before it.
        canvas = std::make_unique<Draw::CCanvas>(image);
        info = std::make_unique<CMacDrawInfo>(canvas.get());
    }
    std::uint32_t At(int x, int y)
    {
        // Drawing can stay pending on the canvas, so it is flushed before any pixel is read.
        // Without the flush, a read could see the old fill.
        canvas->Flush();
        return image.PixelArgb(x, y);
    }
    // The bounding box of every pixel that differs from `background` (and `other`); empty
    // when none does.
    GT::CRectT<long> Ink(std::uint32_t background, std::uint32_t other = 0)
    {
        canvas->Flush();
        // The box starts inverted so the first differing pixel sets all four edges. For example, a
        // single pixel at (3, 4) gives {3, 4, 4, 5}, with right and bottom exclusive. 1 << 20 lies
        // beyond any image size used here.
        GT::CRectT<long> box{1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                if (image.PixelArgb(x, y) != background && image.PixelArgb(x, y) != other) {
                    box.left = std::min<long>(box.left, x);
                    box.top = std::min<long>(box.top, y);
                    box.right = std::max<long>(box.right, x + 1);
                    box.bottom = std::max<long>(box.bottom, y + 1);
                }
        // If no pixel differed, right is still -1, and the default rectangle is returned. The
        // tests compare against that as "no ink".
        return box.right < 0 ? GT::CRectT<long>{} : box;
    }
    bool Same(SImageCanvas& other)
    {
        canvas->Flush();
        other.canvas->Flush();
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                if (image.PixelArgb(x, y) != other.image.PixelArgb(x, y))
                    return false;
        return true;
    }
    Draw::CImage image;
    std::unique_ptr<Draw::CCanvas> canvas;
    std::unique_ptr<CMacDrawInfo> info;
};

// Sets up a face, size and colours with a green background. Mode 0 paints the rectangle green
// (opaque) and mode 1 leaves it untouched. The alignment values are 0, 1 and 2, and the tests read
// them as left/top, centre and right/bottom.
CZulTextWriter::SFontCreationAttribute Attribute(int height, int mode, bool vertical = false, int horizontal = 0,
                                                 int vertical_alignment = 1)
{
    CZulTextWriter::SFontCreationAttribute a;
    a.mFaceName = "DEFAULT";
    a.mHeight = height;
    a.mFontColor = CZulColor(0, 0, 0);
    a.mBackgroundColor = CZulColor(0, 0xFFFF, 0);
    a.mBackgroundMode = mode;
    a.mVertical = vertical;
    a.mAlignmentHorizontal = horizontal;
    a.mAlignmentVertical = vertical_alignment;
    return a;
}

TEST(TextWriter, AttributeIsReportedOnlyOnceAFontWasCreated)
{
    CMacTextWriter writer;
    CZulTextWriter::SFontCreationAttribute out;
    EXPECT_FALSE(writer.GetAttribute(out));
    const auto a = Attribute(14, 1);
    EXPECT_TRUE(writer.CreateFont(a));
    EXPECT_TRUE(writer.GetAttribute(out));
    EXPECT_EQ(out, a);
    EXPECT_EQ(writer.GetTextTraits().mSize, 14);
    EXPECT_EQ(writer.GetTextTraits().mMode, 1);
}

TEST(TextWriter, OpaqueFillsItsRectangleAndTransparentLeavesTheBackground)
{
    for (int mode : {0, 1}) {
        SImageCanvas c(120, 40);
        CMacTextWriter writer;
        writer.CreateFont(Attribute(14, mode));
        // An empty string still takes the opaque fill over the whole rectangle. (9, 7) lies one
        // pixel left of it and must stay white.
        writer.Write(c.info.get(), {10, 5, 110, 35}, "");
        EXPECT_EQ(c.At(12, 7), mode == 0 ? kGreen : kWhite) << mode;
        EXPECT_EQ(c.At(9, 7), kWhite);
        writer.Write(c.info.get(), {10, 5, 110, 35}, "Hello");
        // Ink is measured against whatever the rectangle now holds, so only glyph pixels count.
        const auto ink = c.Ink(mode == 0 ? kGreen : kWhite);
        if (mode == 0) {
            // Against white, the green fill counts as ink too, so the ink box starts at the
            // rectangle's left edge, 10.
            EXPECT_EQ(c.Ink(kWhite).left, 10);  // the whole rectangle took the background
            EXPECT_EQ(c.At(100, 30), kGreen);
        } else {
            EXPECT_EQ(c.At(100, 30), kWhite);
            EXPECT_GE(ink.left, 10);
            EXPECT_LE(ink.right, 110);
        }
    }
}

TEST(TextWriter, AlignsWithinItsRectangle)
{
    struct SCase {
        int horizontal, vertical;
        bool right, bottom;
    } cases[] = {{0, 0, false, false}, {2, 2, true, true}, {1, 1, false, false}};
    for (const auto& k : cases) {
        SImageCanvas c(200, 60);
        CMacTextWriter writer;
        writer.CreateFont(Attribute(12, 1, false, k.horizontal, k.vertical));
        writer.Write(c.info.get(), {0, 0, 200, 60}, "Ab");
        const auto ink = c.Ink(kWhite);
        ASSERT_GT(ink.right, 0);
        EXPECT_EQ(ink.left > 150, k.right) << k.horizontal;
        EXPECT_EQ(ink.top > 40, k.bottom) << k.vertical;
        if (k.horizontal == 1) {
            EXPECT_GT(ink.left, 80);
            EXPECT_LT(ink.right, 120);
        }
    }
}

TEST(TextWriter, TruncatesALongLineWithAnEllipsisOnlyWhenAskedTo)
{
    const std::string text = "WWWWWWWWWWWWWWWWWWWW";
    SImageCanvas cut(60, 20);
    CMacTextWriter writer;
    writer.CreateFont(Attribute(12, 1, false, 0, 1));
    writer.Write(cut.info.get(), {0, 0, 60, 20}, text);
    // The truncated line is some leading W's followed by an ellipsis that ends inside the
    // rectangle: the W's are drawn exactly as the shorter line alone would be.
    const auto cutInk = cut.Ink(kWhite);
    EXPECT_LT(cutInk.right, 60);
    bool matched = false;
    // Each prefix length k is tried in turn. A prefix matches when the cut line's ink reaches more
    // than 3 pixels past the prefix's ink, leaving room for the ellipsis. It must also agree pixel
    // for pixel left of the prefix's last ink column.
    for (std::size_t k = 1; k < text.size() && !matched; ++k) {
        SImageCanvas prefix(60, 20);
        CMacTextWriter plain;
        plain.CreateFont(Attribute(12, 1, false, 0, 1));
        plain.Write(prefix.info.get(), {0, 0, 60, 20}, text.substr(0, k));
        const auto prefixInk = prefix.Ink(kWhite);
        bool same = cutInk.right > prefixInk.right + 3;
        for (int y = 0; y < 20 && same; ++y)
            for (int x = 0; x < prefixInk.right - 1 && same; ++x)
                same = cut.At(x, y) == prefix.At(x, y);
        matched = same;
    }
    EXPECT_TRUE(matched);

    // Without truncation the line starts at the left edge whatever its alignment, and is clipped.
    SImageCanvas clipped(80, 20);
    CMacTextWriter plain;
    // Truncation is switched off before the font is made. Right alignment (2) is then asked for,
    // yet the checks expect the text to start at the left edge and be cut exactly at 70.
    plain.SetTruncate(false);
    plain.CreateFont(Attribute(12, 1, false, 2, 1));
    plain.Write(clipped.info.get(), {10, 0, 70, 20}, text);
    const auto ink = clipped.Ink(kWhite);
    EXPECT_LE(ink.left, 11);
    EXPECT_EQ(ink.right, 70);
}

TEST(TextWriter, VerticalTextReadsUpwardsAndStaysInsideItsRectangle)
{
    // A 400 pixel high rectangle in a larger image: nothing outside the rectangle changes.
    for (int verticalAlignment : {2, 0}) {
        for (int mode : {0, 1}) {
            SImageCanvas c(100, 500);
            CMacTextWriter writer;
            writer.CreateFont(Attribute(12, mode, true, 0, verticalAlignment));
            // The rectangle is 30 pixels wide and 400 high, placed inside a 100×500 image.
            const GT::CRectT<long> rect{20, 50, 50, 450};
            writer.Write(c.info.get(), rect, "Vertical text");
            const auto all = c.Ink(kWhite);
            EXPECT_GE(all.left, rect.left);
            EXPECT_GE(all.top, rect.top);
            EXPECT_LE(all.right, rect.right);
            EXPECT_LE(all.bottom, rect.bottom);
            // Both white and green are ignored here, so in the opaque mode only the glyphs count.
            const auto text = c.Ink(kGreen, kWhite);
            ASSERT_GT(text.right, 0);
            // Left alignment puts the line against the left edge; it runs along the height.
            EXPECT_LT(text.right, rect.left + 20);
            EXPECT_GT(text.bottom - text.top, 50);
            if (verticalAlignment == 2) {
                EXPECT_GT(text.bottom, rect.bottom - 5);  // starts at the bottom
                EXPECT_GT(text.top, rect.top + 200);
            } else {
                EXPECT_LT(text.top, rect.top + 5);  // ends at the top
                EXPECT_LT(text.bottom, rect.bottom - 200);
            }
        }
    }
}

TEST(TextWriter, VerticalTextOfTheLetterLReadsUpwards)
{
    // "L" turned anticlockwise: its foot points up, so the rightmost ink of the upper rows
    // lies further right than that of the lower rows; a tall stem runs along the bottom.
    SImageCanvas c(60, 60);
    CMacTextWriter writer;
    // A 40-pixel "L" is centred both ways in a 60×60 rectangle.
    writer.CreateFont(Attribute(40, 1, true, 1, 1));
    writer.Write(c.info.get(), {0, 0, 60, 60}, "L");
    const auto ink = c.Ink(kWhite);
    ASSERT_GT(ink.right, 0);
    auto rowInk = [&](int y) {
        int n = 0;
        for (int x = 0; x < 60; ++x)
            n += c.At(x, y) != kWhite;
        return n;
    };
    // The stem of the L becomes a long horizontal bar near the bottom of the ink.
    int longest = 0, longestRow = 0;
    // This finds the row with the most ink. Ties keep the upper row because the comparison is
    // strict.
    for (int y = int(ink.top); y < ink.bottom; ++y)
        if (rowInk(y) > longest) {
            longest = rowInk(y);
            longestRow = y;
        }
    EXPECT_GT(longestRow, (ink.top + ink.bottom) / 2);
}

TEST(TextLayout, DefaultAndUnknownFacesUseTheJapaneseFace)
{
    const std::string text = Draw::ShiftJisToUtf8("\x83\x8A\x83\x59\x83\x80 ABC");  // katakana
    // The metrics of the default face are the reference. "DEFAULT" and an unknown name must both
    // give the same width and ascent, and every glyph must be found.
    const auto base = Draw::MeasureText(text, {Draw::DefaultFace(), 20});
    for (const char* face : {"DEFAULT", "No Such Face At All"}) {
        const auto m = Draw::MeasureText(text, {face, 20});
        EXPECT_EQ(m.width, base.width) << face;
        EXPECT_EQ(m.ascent, base.ascent) << face;
        EXPECT_EQ(Draw::CountUnknownGlyphs(text, {face, 20}), 0) << face;
    }
    // This only runs when the face is installed. It checks that a named face really replaces the
    // default.
    if (Draw::IsFaceInstalled("DejaVu Sans")) {
        EXPECT_NE(Draw::MeasureText("ABC", {"DejaVu Sans", 20}).width, Draw::MeasureText("ABC", {"DEFAULT", 20}).width);
    }
    // Sizes are pixels: twice the size, about twice the height.
    const auto small = Draw::MeasureText("A", {"DEFAULT", 10});
    const auto large = Draw::MeasureText("A", {"DEFAULT", 40});
    // Going from 10 to 40 should give a ratio of 4 in total height, within ±0.5.
    EXPECT_NEAR(double(large.ascent + large.descent) / (small.ascent + small.descent), 4.0, 0.5);
}

TEST(GraphDrawer, LineWidthsCentreTheSquarePen)
{
    struct SCase {
        long width;
        int top, bottom, left, right;  // the pixels drawn, right and bottom outside
    } cases[] = {{1, 10, 11, 10, 31}, {3, 9, 12, 9, 32}, {4, 8, 12, 8, 32}};
    for (const auto& k : cases) {
        SImageCanvas c(50, 30);
        CMacGraphDrawer drawer;
        drawer.DrawLine(c.info.get(), {{10, 10}, {30, 10}}, k.width, CZulColor(0, 0xFFFF, 0));
        const auto ink = c.Ink(kWhite);
        EXPECT_EQ(ink, (GT::CRectT<long>{k.left, k.top, k.right, k.bottom})) << k.width;
        EXPECT_EQ(c.At(20, 10), kGreen);
    }
}

TEST(GraphDrawer, EmptyAndSinglePointLinesDrawNothing)
{
    SImageCanvas c(20, 20);
    CMacGraphDrawer drawer;
    // Neither a point list with no points nor one with a single point may leave ink, even with a
    // wide pen.
    drawer.DrawLine(c.info.get(), {}, 1, CZulColor());
    drawer.DrawLine(c.info.get(), {{5, 5}}, 4, CZulColor());
    EXPECT_EQ(c.Ink(kWhite), GT::CRectT<long>{});
    EXPECT_EQ(drawer.GetPen(), (GT::CPointT<long>{3, 3}));
}

TEST(GraphDrawer, LineToFollowsThePenAndTheLineStyle)
{
    int lit[3] = {};
    // Style 0 must light all 60 pixels of row 5. Styles 1 and 2 must light only part of it, each
    // within its own range. Row 4 stays white because the pen is 1 pixel wide.
    for (long style : {0L, 1L, 2L}) {
        SImageCanvas c(60, 10);
        CMacGraphDrawer drawer;
        drawer.SetLineStyle(style);
        drawer.MoveTo(c.info.get(), {0, 5});
        drawer.LineTo(c.info.get(), {59, 5}, 1, CZulColor(0, 0xFFFF, 0));
        EXPECT_EQ(drawer.GetPen(), (GT::CPointT<long>{59, 5}));
        for (int x = 0; x < 60; ++x)
            lit[style] += c.At(x, 5) == kGreen;
        EXPECT_EQ(c.At(10, 4), kWhite);
    }
    EXPECT_EQ(lit[0], 60);
    EXPECT_GT(lit[1], 20);
    EXPECT_LT(lit[1], 40);
    EXPECT_GT(lit[2], 30);
    EXPECT_LT(lit[2], 50);
}

TEST(GraphDrawer, PolygonsAreFilledAndFramedAndRectanglesFilled)
{
    SImageCanvas c(40, 40);
    CMacGraphDrawer drawer;
    // The triangle's corners are painted, so its edges are included. (25, 25) lies beyond the
    // hypotenuse and stays white.
    drawer.FillSolidPolygon(c.info.get(), {{5, 5}, {30, 5}, {5, 30}}, CZulColor(0, 0xFFFF, 0));
    EXPECT_EQ(c.At(5, 5), kGreen);
    EXPECT_EQ(c.At(30, 5), kGreen);
    EXPECT_EQ(c.At(5, 30), kGreen);
    EXPECT_EQ(c.At(10, 10), kGreen);
    EXPECT_EQ(c.At(25, 25), kWhite);
    drawer.FillSolidRect(c.info.get(), {32, 32, 36, 34}, CZulColor(0, 0xFFFF, 0));
    // The box covers both shapes. The rectangle's right edge of 36 and bottom edge of 34 are
    // exclusive.
    EXPECT_EQ(c.Ink(kWhite), (GT::CRectT<long>{5, 5, 36, 34}));
}

TEST(GraphDrawer, ClipsNestAndOneRestoreUndoesThem)
{
    SImageCanvas c(40, 40);
    CMacGraphDrawer drawer;
    const CZulColor green(0, 0xFFFF, 0);
    // Each clip intersects with the one before it, so only {10, 10, 20, 20} can take paint.
    drawer.ClipToIntersection(c.info.get(), {0, 0, 20, 20});
    drawer.ClipToIntersection(c.info.get(), {10, 10, 40, 40});
    drawer.FillSolidRect(c.info.get(), {0, 0, 40, 40}, green);
    EXPECT_EQ(c.Ink(kWhite), (GT::CRectT<long>{10, 10, 20, 20}));
    // A single restore removes both nested clips, so (35, 35) can be painted again.
    drawer.RestoreFromClip(c.info.get());
    drawer.FillSolidRect(c.info.get(), {30, 30, 40, 40}, green);
    EXPECT_EQ(c.At(35, 35), kGreen);
}

TEST(DrawInfo, AnswersForTheRegionItWasMadeWith)
{
    SImageCanvas c(100, 100);
    CMacDrawInfo whole(c.canvas.get());
    // Without a region, the whole 100×100 canvas answers. A rectangle starting at x = 100 lies
    // outside it.
    EXPECT_TRUE(whole.IntersectsDrawRegion({90, 90, 200, 200}));
    EXPECT_FALSE(whole.IntersectsDrawRegion({100, 0, 200, 50}));
    // The region is read as a position and a size, covering 10 to 20 on each axis. The checks at
    // 19 and 20 show this.
    CMacDrawInfo part(c.canvas.get(), {{10, 10, 10, 10}});
    EXPECT_TRUE(part.IntersectsDrawRegion({19, 19, 30, 30}));
    EXPECT_FALSE(part.IntersectsDrawRegion({20, 0, 30, 30}));
    EXPECT_FALSE(part.IntersectsDrawRegion({15, 15, 15, 30}));  // empty
    // With no canvas, nothing intersects.
    CMacDrawInfo none(nullptr);
    EXPECT_FALSE(none.IntersectsDrawRegion({0, 0, 10, 10}));
}

TEST(ResourceFactory, MakesTheHostsWritersAndDrawers)
{
    CMacResourceFactory factory;
    // dynamic_cast checks the concrete type behind each returned pointer; a null result fails the
    // check.
    EXPECT_NE(dynamic_cast<CMacTextWriter*>(factory.CreateTextWriter().get()), nullptr);
    EXPECT_NE(dynamic_cast<CMacGraphDrawer*>(factory.CreateGraphDrawer().get()), nullptr);
}

}  // namespace
