// Label text and writer; the bar graph's length from level and total, and its refusals.

#include "ControlTestSupport.h"

#include "GE/Zul/Control/ZulBarGraphControl.h"
#include "GE/Zul/Control/ZulLabelControl.h"

#include <gtest/gtest.h>

// The &amp; in the script reaches the writer as a plain &. The rectangle is logged as left, top,
// right, bottom: position 1,2 plus size 30,10 gives 31,12.
TEST(Label, ShowsItsTextWithEntitiesTurnedBack)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel("<control><type>label</type><name>l</name><position>1,2</position><size>30,10</size>"
                             "<textWriterRef>w2</textWriterRef><label>Kick &amp; Snare</label></control>"))
        << f.mMonitor;
    f.Draw(f.Get<CZulLabelControl>("l"));
    EXPECT_EQ(f.mDraws.mLines, std::vector<std::string>{"text w2 1,2,31,12 Kick & Snare"});
}

TEST(BarGraph, LengthFromLevelAndTotal)
{
    struct Case {
        long mTotal;
        long mLevel;
        long mLength;
    };
    // The cases are a middle level, a zero level, a level above the total, which fills the full
    // 100-pixel width, and a total of 0, which gives no bar at all.
    const Case cases[] = {
        {127, 64, 50}, // 25 pixels from each end
        {100, 51, 51}, // drawn as 50
        {127, 0, 0},
        {10, 63, 100}, // level above total: full
        {0, 63, 0},    // total 0: nothing
    };
    for (const Case& c : cases) {
        CControlFramework f;
        ASSERT_TRUE(f.BuildPanel("<control><type>barGraph</type><name>g</name><position>0,0</position>"
                                 "<size>100,6</size><bitmapRef>bar</bitmapRef><valueRef>gs.g.total</valueRef>"
                                 "<valueRef>gs.g.amount</valueRef></control>"))
            << f.mMonitor;
        f.Change("gs.g.total", c.mTotal);
        f.Change("gs.g.amount", c.mLevel);
        // The message also prints the integers the two values really hold, next to the levels that
        // were asked for.
        EXPECT_EQ(f.Get<CZulBarGraphControl>("g")->GetBarLength(), c.mLength)
            << c.mTotal << " " << c.mLevel << " " << f.Integer("gs.g.amount") << " " << f.Integer("gs.g.total");
        // This draw info has no canvas.
        CFakeDrawInfo draw;
        f.Get<CZulBarGraphControl>("g")->Draw(&draw); // no canvas: must not draw or fail
    }
}

TEST(BarGraph, Refusals)
{
    struct Case {
        const char* mControl;
        const char* mLine;
    };
    // The checks are a missing bitmap reference, a control 101 wide against its bitmap, an unknown
    // bitmap, and a missing or unknown label writer. Only some of the lines use the absolute name
    // main.
    const Case cases[] = {
        {"<type>barGraph</type><name>g</name><size>100,6</size>", "There is no bitmap reference for barGraph. : g\n"},
        {"<type>barGraph</type><name>g</name><size>101,6</size><bitmapRef>bar</bitmapRef><valueRef>gs.g.total"
         "</valueRef><valueRef>gs.g.amount</valueRef>",
         "Bitmap size can not be less than control size for barGraph. : main.g\n"},
        {"<type>barGraph</type><name>g</name><size>10,6</size><bitmapRef>nope</bitmapRef>",
         "Unable to find bitmap for barGraph. : g : nope\n"},
        {"<type>label</type><name>l</name><size>10,6</size>",
         "There is no text writer reference for label control. : main.l\n"},
        {"<type>label</type><name>l</name><textWriterRef>x</textWriterRef>",
         "Unable to find text writer for label. : l : x.\n"},
    };
    for (const Case& c : cases) {
        CControlFramework f;
        // Each refusal uses a new framework and must fail the build and leave its exact line in
        // the monitor.
        EXPECT_FALSE(f.BuildPanel(std::string("<control>") + c.mControl + "</control>")) << c.mLine;
        EXPECT_NE(f.mMonitor.find(c.mLine), std::string::npos) << c.mLine << "\n" << f.mMonitor;
    }
}
