// Lines drawn again come out as they did the first time, whatever was drawn in between: the
// shaped lines kept between redraws never stand in for another direction, band or text, and a
// kept line drawn elsewhere, turned or scaled comes out as a line shaped there.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Draw/Canvas.h"
#include "Platform/Draw/Image.h"
#include "Platform/Draw/TextLayout.h"

namespace {

struct SDrawn {
    std::vector<std::uint32_t> pixels;
    bool operator==(const SDrawn& other) const { return pixels == other.pixels; }
};

// The turn and scale of the context a line is drawn through, as a window's drawing may set them.
struct SContext {
    double scale = 1.0;
    double turn = 0.0;  // radians, about the image's top-left corner
};

constexpr int kSide = 200;

SDrawn DrawLine(const std::string& text, const Draw::SRect& band, const Draw::STextPlacement& placement,
                const std::string& face = "DEFAULT", const SContext& setup = {})
{
    Draw::CImage image;
    EXPECT_TRUE(image.Create(Draw::EPixelFormat::Rgb32, kSide, kSide));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            image.Row32(y)[x] = 0xFFFFFF;
    {
        Draw::CCanvas canvas(image);
        cairo_scale(canvas.Context(), setup.scale, setup.scale);
        cairo_rotate(canvas.Context(), setup.turn);
        Draw::STextStyle style;
        style.face = face;
        style.pixelSize = 12;
        Draw::DrawTextLine(canvas, band, text, style, placement, Draw::SRgb16{0, 0, 0});
    }
    SDrawn drawn;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            drawn.pixels.push_back(image.Row32(y)[x] & 0xFFFFFF);
    return drawn;
}

int InkedPixels(const SDrawn& drawn)
{
    int inked = 0;
    for (std::uint32_t pixel : drawn.pixels)
        inked += pixel != 0xFFFFFF;
    return inked;
}

}  // namespace

TEST(TextLayoutTest, ALineDrawnAgainIsDrawnAsTheFirstTime)
{
    struct Case {
        const char* name;
        std::string text;
        Draw::SRect band;
        bool truncate;
        bool upwards;
    };
    const std::vector<Case> cases = {
        {"upright", "CRASH CYMBAL", {2, 2, 110, 20}, false, false},
        {"upwards", "CRASH CYMBAL", {2, 2, 20, 110}, false, true},
        {"cut to 60", "CRASH CYMBAL", {2, 2, 60, 20}, true, false},
        {"cut to 40", "CRASH CYMBAL", {2, 2, 40, 20}, true, false},
        {"clipped at 40", "CRASH CYMBAL", {2, 2, 40, 20}, false, false},
        {"cut upwards", "CRASH CYMBAL", {2, 2, 20, 50}, true, true},
        {"other text", "RIDE CYMBAL", {2, 2, 110, 20}, false, false},
    };
    std::vector<SDrawn> first;
    for (const Case& c : cases) {
        Draw::STextPlacement placement;
        placement.truncate = c.truncate;
        placement.upwards = c.upwards;
        first.push_back(DrawLine(c.text, c.band, placement));
    }
    // Each differs from the others, so that a line kept for one case cannot pass for another.
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (std::size_t j = i + 1; j < cases.size(); ++j)
            EXPECT_FALSE(first[i] == first[j]) << cases[i].name << " / " << cases[j].name;
    // Again, in the other order.
    for (std::size_t i = cases.size(); i-- > 0;) {
        Draw::STextPlacement placement;
        placement.truncate = cases[i].truncate;
        placement.upwards = cases[i].upwards;
        EXPECT_TRUE(DrawLine(cases[i].text, cases[i].band, placement) == first[i]) << cases[i].name;
    }
    // Measuring between drawings changes nothing either.
    const Draw::STextMetrics measured = Draw::MeasureText("CRASH CYMBAL", Draw::STextStyle{"DEFAULT", 12});
    EXPECT_GT(measured.width, 60);
    Draw::STextPlacement cut;
    cut.truncate = true;
    EXPECT_TRUE(DrawLine("CRASH CYMBAL", {2, 2, 40, 20}, cut) == first[3]);
    EXPECT_FALSE(DrawLine("CRASH CYMBAL", {2, 2, 40, 20}, Draw::STextPlacement{}) == first[3]);
}

// A kept line is brought up to the context it is drawn through: drawn at another origin, or in a
// context turned or scaled otherwise than where it was shaped, it comes out pixel for pixel as
// the same line shaped there for the first time.
TEST(TextLayoutTest, AKeptLineDrawnElsewhereIsDrawnAsALineShapedThere)
{
    struct Case {
        const char* name;
        SContext shaped;  // where the kept line is drawn first
        SContext drawn;   // where it is drawn again, at another origin
        bool truncate;
        bool upwards;
    };
    const std::vector<Case> cases = {
        {"another origin", {}, {}, false, false},
        // Another origin of the same scaled context lands between device pixels.
        {"another origin, scaled", {1.5, 0.0}, {1.5, 0.0}, false, false},
        {"scaled", {}, {1.5, 0.0}, false, false},
        {"shrunk", {}, {0.75, 0.0}, false, false},
        {"scaled, then plain", {1.5, 0.0}, {}, false, false},
        {"scaled and turned, cut", {}, {1.25, -0.2}, true, false},
        {"upwards, scaled", {}, {1.5, 0.0}, false, true},
        {"upwards, shrunk and turned, cut", {}, {0.8, 0.3}, true, true},
    };
    const std::string text = "CRASH CYMBAL";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Faces that are not installed draw in the default face; under names of their own, one
        // line is kept from its first drawing and the other is shaped afresh where both are drawn.
        const std::string kept = "No Face Kept " + std::to_string(i);
        const std::string fresh = "No Face Fresh " + std::to_string(i);
        ASSERT_FALSE(Draw::IsFaceInstalled(kept) || Draw::IsFaceInstalled(fresh));
        Draw::STextPlacement placement;
        placement.truncate = c.truncate;
        placement.upwards = c.upwards;
        // The cut lines' band is narrower than the text.
        const int length = c.truncate ? 50 : 100;
        const Draw::SRect first = c.upwards ? Draw::SRect{2, 2, 20, length} : Draw::SRect{2, 2, length, 20};
        const Draw::SRect second = c.upwards ? Draw::SRect{37, 23, 20, length} : Draw::SRect{23, 37, length, 20};
        const SDrawn before = DrawLine(text, first, placement, kept, c.shaped);
        const SDrawn again = DrawLine(text, second, placement, kept, c.drawn);
        const SDrawn shaped = DrawLine(text, second, placement, fresh, c.drawn);
        EXPECT_GT(InkedPixels(before), 40) << c.name;
        EXPECT_GT(InkedPixels(shaped), 40) << c.name;
        EXPECT_TRUE(again == shaped) << c.name;
    }
}
