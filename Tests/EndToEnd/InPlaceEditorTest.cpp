// The box in which a field's text is typed opens over the field itself, not beside it.

#include "Tests/EndToEnd/EndToEndSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace EndToEnd;

class InPlaceEditorTest : public CEndToEndTest {};

TEST_F(InPlaceEditorTest, TheEditBoxOpensOverTheFieldItEdits)
{
    ASSERT_GT(StartOnCard(), 0);
    const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
    ASSERT_FALSE(main.empty()) << "the main window; windows: " << WindowList();
    struct Case {
        const char* field;
        int left, top, width, height;  // in the panel, as the script places the field
    };
    const Case cases[] = {
        {"the pattern's name", 486, 84, 96, 20},
        {"the pattern's length", 754, 84, 44, 20},
        {"the arrangement's name", 486, 444, 96, 20},
        {"the tempo", 648, 444, 52, 20},
    };
    for (const Case& c : cases) {
        // Clicks the field's centre; for the pattern's name that is (486 + 48, 84 + 10) = (534,
        // 94) on the panel.
        ClickMain(main, {c.left + c.width / 2, c.top + c.height / 2});
        const std::string box = WaitForEditBox();
        ASSERT_FALSE(box.empty()) << c.field << ": the edit box; windows: " << WindowList();
        const SGeometry window = WindowGeometry(main);
        // The field's place on screen: the window's origin, moved down by ContentTop to reach the
        // panel, plus the field's panel coordinates.
        const SGeometry field{window.x + c.left, window.y + ContentTop(main) + c.top, c.width, c.height};
        const SGeometry g = WindowGeometry(box);
        // The box must start exactly at the field's corner, but it may be larger than the field.
        EXPECT_EQ(g.x, field.x) << c.field;
        EXPECT_EQ(g.y, field.y) << c.field;
        EXPECT_GE(g.width, field.width) << c.field;
        EXPECT_GE(g.height, field.height) << c.field;
        // The box holds the keyboard.
        Shell("xdotool key Escape");
        // The box counts as closed once no visible window of the program's process has its id;
        // that can only happen if the Escape key reached the box.
        EXPECT_TRUE(WaitUntil([&] { return Shell("xdotool search --onlyvisible --pid " + std::to_string(mPid) +
                                                 " | grep -x " + box)
                                               .empty(); }))
            << c.field << ": the box closes on Escape";
    }
}

}  // namespace
