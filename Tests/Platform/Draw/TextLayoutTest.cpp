// Lines drawn again come out as they did the first time, whatever was drawn in between: the
// shaped lines kept between redraws never stand in for another direction, band or text.

#include <gtest/gtest.h>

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

SDrawn DrawLine(const std::string& text, const Draw::SRect& band, const Draw::STextPlacement& placement)
{
    Draw::CImage image;
    EXPECT_TRUE(image.Create(Draw::EPixelFormat::Rgb32, 120, 120));
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            image.Row32(y)[x] = 0xFFFFFF;
    {
        Draw::CCanvas canvas(image);
        Draw::STextStyle style;
        style.pixelSize = 12;
        Draw::DrawTextLine(canvas, band, text, style, placement, Draw::SRgb16{0, 0, 0});
    }
    SDrawn drawn;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            drawn.pixels.push_back(image.Row32(y)[x] & 0xFFFFFF);
    return drawn;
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
