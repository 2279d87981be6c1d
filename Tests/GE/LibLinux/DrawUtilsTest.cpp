/*
 * Tests the drawing helpers: text placed in a rectangle by alignment codes, dotted split lines
 * drawn by inverting pixels, window frame margins read from the window manager, and a redraw of
 * every window. The text and line tests draw into off-screen 32-bit images and inspect their
 * pixels. The window tests need a display and run the event loop until draw callbacks arrive. The
 * margin test also sets the frame-extents property itself with xprop.
 */
#include "GE/LibLinux/Utility/UDrawUtils.h"
#include "Platform/Draw/Canvas.h"
#include "Platform/Ui/Window.h"
#include "Tests/GE/LibLinux/UtilityTestSupport.h"
#include "Tests/Platform/Ui/LoopWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace {

// The leftmost and rightmost columns holding ink inside the image, or -1.
std::pair<int, int> InkColumns(const Draw::CImage& image)
{
    // Scans column by column and stops each column at its first non-white pixel, so first is set
    // once and last moves to every later column that has ink.
    int first = -1, last = -1;
    for (int x = 0; x < image.Width(); ++x) {
        for (int y = 0; y < image.Height(); ++y) {
            // The alpha byte is masked off so only the colour is compared with white.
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

// A 200x40 white image. Each Draw opens a fresh canvas on it and flushes, so the pixels are in the
// image before anyone reads them.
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
    // Rectangles here run left, top, right, bottom (20 to 180 across). The assertions show
    // horizontal code 0 aligning left, -1 right and 1 centre.
    left.Draw("Ab", {20, 5, 180, 35}, 0, 1);
    right.Draw("Ab", {20, 5, 180, 35}, -1, 1);
    centre.Draw("Ab", {20, 5, 180, 35}, 1, 1);
    const auto l = InkColumns(left.image), r = InkColumns(right.image), c = InkColumns(centre.image);
    EXPECT_GE(l.first, 20);
    EXPECT_LT(l.first, 25);
    EXPECT_LE(r.second, 179);
    EXPECT_GT(r.second, 170);
    // Short text in a 160-wide rectangle leaves more than 40 columns between each placement and
    // the next, which tells the three apart.
    EXPECT_GT(c.first, l.first + 40);
    EXPECT_LT(c.second, r.second - 40);

    // Wider than its rectangle: right alignment starts at the left edge and is cut at the right.
    SPicture wide;
    // Only 40 columns wide (50 to 90), so the text must be clipped at column 89.
    wide.Draw("A text far wider than the rectangle", {50, 5, 90, 35}, -1, 1);
    const auto w = InkColumns(wide.image);
    EXPECT_GE(w.first, 50);
    EXPECT_LT(w.first, 55);
    EXPECT_LE(w.second, 89);
}

// A picture with something on it: a split line must give back whatever was there.
Draw::CImage Striped()
{
    // A 40x30 white image with a coloured stripe over rows 10 to 14. A line across both colours
    // checks that inversion works on any colour, not just white.
    Draw::CImage image;
    image.Create(Draw::EPixelFormat::Rgb32, 40, 30);
    Draw::CCanvas canvas(image);
    canvas.FillRect({0, 0, 40, 30}, {0xFFFF, 0xFFFF, 0xFFFF});
    canvas.FillRect({0, 10, 40, 5}, {0x1234, 0x8000, 0xC000});
    canvas.Flush();
    return image;
}

TEST(DrawUtils, SplitLinesInvertEveryOtherPixelOfTheirBandAndASecondDrawingRemovesThem)
{
    struct Case {
        const char* what;
        bool horizontal;
        short at, from, to, thickness;
        Draw::SRect band;  // what the line covers
    };
    // The band starts at 'at' minus half the thickness, rounded down, and 'from' to 'to' is
    // inclusive. For example, thickness 4 at 12 covers rows 10 to 13, and 2 to 9 gives width 8.
    // Vertically, thickness 2 at 20 covers columns 19 and 20, and rows 3 to 25 give height 23.
    const Case cases[] = {
        {"horizontal, 1 thick", true, 12, 5, 30, 1, {5, 12, 26, 1}},
        {"horizontal, 3 thick: centred on v", true, 12, 0, 39, 3, {0, 11, 40, 3}},
        {"horizontal, 4 thick: the half rounded down", true, 12, 2, 9, 4, {2, 10, 8, 4}},
        {"vertical, 2 thick", false, 20, 3, 25, 2, {19, 3, 2, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Draw::CImage before = Striped();
        Draw::CImage image = Striped();
        auto draw = [&] {
            Draw::CCanvas canvas(image);
            if (c.horizontal)
                UDrawUtils::DrawHorizSplitLine(canvas, c.at, c.from, c.to, c.thickness);
            else
                UDrawUtils::DrawVertSplitLine(canvas, c.at, c.from, c.to, c.thickness);
            canvas.Flush();
        };
        draw();
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool inBand = x >= c.band.x && x < c.band.x + c.band.width && y >= c.band.y &&
                                    y < c.band.y + c.band.height;
                const std::uint32_t was = before.PixelArgb(x, y) & 0xFFFFFF;
                // Inside the band, only pixels whose x + y is even change, taking the inverse of
                // their colour; for instance, white becomes black. Every other pixel must be
                // untouched.
                const std::uint32_t expected = inBand && (x + y) % 2 == 0 ? (~was & 0xFFFFFF) : was;
                ASSERT_EQ(image.PixelArgb(x, y) & 0xFFFFFF, expected) << x << "," << y;
            }
        }
        // Inverting the same pixels again restores them, so the whole ARGB value, alpha included,
        // must match the untouched copy.
        draw();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(image.PixelArgb(x, y), before.PixelArgb(x, y)) << x << "," << y;
    }
}

// Counts OnDraw calls, so a test can wait until a window has really drawn and can see later
// redraws.
struct SCountingListener : Platform::Ui::IWindowListener {
    int draws = 0;
    void OnDraw(Draw::CCanvas&) override { ++draws; }
};

bool WaitUntil(const std::function<bool()>& done)
{
    // Runs the event loop until done returns true; it returns false if the helper's limit of 20.0
    // runs out first.
    return QxTest::RunLoopUntil(done, 20.0);
}

TEST(DrawUtils, TheContentMarginIsTheFrameTheWindowManagerReports)
{
    QX_REQUIRE_UTILITY_DISPLAY();
    GT::CRectT<long> margin(9, 9, 9, 9);
    // The margin starts as all 9s, so this shows a null window overwrites it with zeros and leaves
    // the rectangle as it was.
    UDrawUtils::GetWindowContentMargin(nullptr, margin);
    EXPECT_EQ(margin, GT::CRectT<long>(0, 0, 0, 0));
    GT::CRectT<long> rect(100, 50, 400, 300);
    UDrawUtils::CalcWindowStructureToContentRect(nullptr, rect);
    EXPECT_EQ(rect, GT::CRectT<long>(100, 50, 400, 300));

    SCountingListener listener;
    Platform::Ui::SWindowOptions options;
    options.title = "Frame Margin Test";
    options.width = 200;
    options.height = 100;
    Platform::Ui::CWindow window(&listener, options);
    window.Show();
    // Waiting for the first draw ensures the window is mapped before its frame is queried.
    ASSERT_TRUE(WaitUntil([&] { return listener.draws > 0; }));

    // A bare display reports no frame.
    UDrawUtils::GetWindowContentMargin(&window, margin);
    EXPECT_EQ(margin, GT::CRectT<long>(0, 0, 0, 0));

    // A window manager says left, right, top, bottom.
    QX_NEED_TOOLS("xprop");
    const std::string command = "xprop -id " + std::to_string(window.NativeId()) +
                                " -f _NET_FRAME_EXTENTS 32c -set _NET_FRAME_EXTENTS '4, 5, 22, 6'";
    // Sets the property as 32-bit cardinals, in the order left, right, top and bottom.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The property change reaches the window asynchronously, so the margin is polled until a
    // non-zero top shows it has arrived.
    ASSERT_TRUE(WaitUntil([&] {
        UDrawUtils::GetWindowContentMargin(&window, margin);
        return margin.top != 0;
    }));
    // The margin comes back in the order left, top, right, bottom: 4, 22, 5, 6.
    EXPECT_EQ(margin, GT::CRectT<long>(4, 22, 5, 6));
    rect = GT::CRectT<long>(100, 50, 400, 300);
    UDrawUtils::CalcWindowStructureToContentRect(&window, rect);
    // Worked through: 100+4=104, 50+22=72, 400-5=395 and 300-6=294.
    EXPECT_EQ(rect, GT::CRectT<long>(104, 72, 395, 294));
}

TEST(DrawUtils, RefreshAllWindowsRedrawsEveryWindowOfOurs)
{
    QX_REQUIRE_UTILITY_DISPLAY();
    SCountingListener first, second;
    Platform::Ui::SWindowOptions options;
    options.title = "Refresh Test";
    Platform::Ui::CWindow a(&first, options);
    options.x = 150;
    Platform::Ui::CWindow b(&second, options);
    a.Show();
    b.Show();
    ASSERT_TRUE(WaitUntil([&] { return first.draws > 0 && second.draws > 0; }));
    // Draining pending events first keeps earlier draws from being counted as answers to the
    // refresh.
    Platform::Ui::ProcessPending();
    const int firstBefore = first.draws, secondBefore = second.draws;
    UDrawUtils::RefreshAllWindows();
    // The refresh only asks for redraws, so updates are processed and both counts must then rise.
    Platform::Ui::ProcessUpdates();
    EXPECT_TRUE(WaitUntil([&] { return first.draws > firstBefore && second.draws > secondBefore; }));
}

} // namespace
