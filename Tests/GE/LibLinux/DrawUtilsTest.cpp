#include "GE/LibLinux/Utility/UDrawUtils.h"
#include "Platform/Draw/Canvas.h"

#include <gtest/gtest.h>

namespace {

// The leftmost and rightmost columns holding ink inside the image, or -1.
std::pair<int, int> InkColumns(const Draw::CImage& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.Width(); ++x) {
        for (int y = 0; y < image.Height(); ++y) {
            if ((image.PixelArgb(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

struct SPicture {
    Draw::CImage image;
    SPicture()
    {
        image.Create(Draw::EPixelFormat::Rgb32, 200, 40);
        Draw::CCanvas canvas(image);
        canvas.FillRect({0, 0, 200, 40}, {0xFFFF, 0xFFFF, 0xFFFF});
        canvas.Flush();
    }
    void Draw(const std::string& text, const GT::CRectT<long>& rect, short h, short v)
    {
        Draw::CCanvas canvas(image);
        UDrawUtils::DrawString(canvas, text, rect, h, v, Draw::STextStyle{"DEFAULT", 14}, {0, 0, 0});
        canvas.Flush();
    }
};

TEST(DrawUtils, AlignsInItsRectangleAndNeverDrawsOutsideIt)
{
    SPicture left, right, centre;
    left.Draw("Ab", {20, 5, 180, 35}, 0, 1);
    right.Draw("Ab", {20, 5, 180, 35}, -1, 1);
    centre.Draw("Ab", {20, 5, 180, 35}, 1, 1);
    const auto l = InkColumns(left.image), r = InkColumns(right.image), c = InkColumns(centre.image);
    EXPECT_GE(l.first, 20);
    EXPECT_LT(l.first, 25);
    EXPECT_LE(r.second, 179);
    EXPECT_GT(r.second, 170);
    EXPECT_GT(c.first, l.first + 40);
    EXPECT_LT(c.second, r.second - 40);

    // Wider than its rectangle: right alignment starts at the left edge and is cut at the right.
    SPicture wide;
    wide.Draw("A text far wider than the rectangle", {50, 5, 90, 35}, -1, 1);
    const auto w = InkColumns(wide.image);
    EXPECT_GE(w.first, 50);
    EXPECT_LT(w.first, 55);
    EXPECT_LE(w.second, 89);
}

} // namespace
