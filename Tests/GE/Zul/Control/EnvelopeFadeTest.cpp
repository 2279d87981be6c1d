// Envelope corners and drawing; fade range positions, the five bevelled parts and refusals.

#include "ControlTestSupport.h"

#include "GE/Zul/Control/ZulEnvelopeControl.h"
#include "GE/Zul/Control/ZulFadeRange.h"

#include <gtest/gtest.h>

namespace {

std::string Envelope(const std::string& refs)
{
    // The control fills 102 by 66 from the origin; the tested corners run from x 1 to 100 and from
    // y 1 (top) to 64 (bottom).
    return "<control><type>envelope</type><name>e</name><position>0,0</position><size>102,66</size>" + refs +
           "</control>";
}

// Binds the three level references and the four time references; the references differ in range,
// as the 20-index arithmetic for L3 below shows.
const char* kAllButL = "<L1ValueRef>vs.c.n</L1ValueRef><L2ValueRef>vs.c.hundred</L2ValueRef>"
                       "<L3ValueRef>vs.c.twenty</L3ValueRef><T1ValueRef>gs.g.total</T1ValueRef>"
                       "<T2ValueRef>gs.g.amount</T2ValueRef><T3ValueRef>gs.g.cl</T3ValueRef>"
                       "<T4ValueRef>gs.g.cu</T4ValueRef>";

std::string Fade(const std::string& extra)
{
    return "<control><type>fadeRange</type><name>f</name><position>0,0</position><size>128,10</size>"
           "<rangeLowerValueRef>gs.g.cl</rangeLowerValueRef><rangeUpperValueRef>gs.g.cu</rangeUpperValueRef>" +
           extra + "</control>";
}

} // namespace

TEST(Envelope, CornersFromLevelsAndTimes)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel(Envelope(kAllButL))) << f.mMonitor;
    f.Change("vs.c.n", 127);     // L1 at the top but one step
    f.Change("vs.c.hundred", 0); // L2 on the bottom line
    f.Change("vs.c.twenty", 19); // L3 of 20 indexes: 64 x 19 / 20 = 60
    f.Change("gs.g.total", 64);  // T1: (100 x 64 / 128) / 5 = 10
    f.Change("gs.g.amount", 0);
    f.Change("gs.g.cl", 127);    // T3: (100 x 127 / 128) / 5 = 19
    f.Change("gs.g.cu", 32);     // T4: (100 x 32 / 128) / 5 = 5
    // Each corner's x adds its time to the last: 1 + 10 = 11, then 11 + 0 = 11 for T2, then 11 +
    // 19 = 30; the release goes from 50 to 50 + 5 = 55, and the line ends at 100. Levels rise from
    // the bottom line at 64, so L3's 60 sits at y 4.
    EXPECT_EQ(PointsText(f.Get<CZulEnvelopeControl>("e")->GetPoints()),
              "(1,64)(11,1)(11,64)(30,4)(50,4)(55,64)(100,64)");
    f.Draw(f.Get<CZulEnvelopeControl>("e"));
    // Three lines are expected; only the background fill and the start of the curve, a 1-wide line
    // in its colour, are compared.
    ASSERT_EQ(f.mDraws.mLines.size(), 3u);
    EXPECT_EQ(f.mDraws.mLines[0], "fill 0,0,102,66 2B0013005800");
    EXPECT_EQ(f.mDraws.mLines[2].substr(0, 19), "line 1 0000FF00DE00");
}

TEST(Envelope, MissingCurveValuesAreNamedInOneLine)
{
    CControlFramework f;
    EXPECT_FALSE(f.BuildPanel(Envelope("<L1ValueRef>vs.c.n</L1ValueRef><L2ValueRef>vs.c.n</L2ValueRef>"
                                       "<L3ValueRef>vs.c.n</L3ValueRef><T1ValueRef>vs.c.n</T1ValueRef>"
                                       "<T3ValueRef>vs.c.n</T3ValueRef>")));
    EXPECT_NE(f.mMonitor.find("There is no value reference T2, T4 for envelope control e.\n"), std::string::npos)
        << f.mMonitor;
}

TEST(FadeRange, PartsOfTheBar)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel(Fade("<displayRange>0,127</displayRange><fadeWidthLowerValueRef>gs.g.position"
                                  "</fadeWidthLowerValueRef><fadeWidthUpperValueRef>gs.g.sl</fadeWidthUpperValueRef>")))
        << f.mMonitor;
    auto* c = f.Get<CZulFadeRangeControl>("f");
    // The display range 0..127 maps each step to one pixel across the 128-wide bar.
    EXPECT_EQ(c->CalculatePosition(64), 64);
    f.Change("gs.g.cl", 32);
    f.Change("gs.g.cu", 96);
    f.Change("gs.g.position", 8);
    f.Change("gs.g.sl", 16);
    f.Draw(c);
    std::vector<std::string> fills;
    for (const std::string& line : f.mDraws.mLines) {
        if (line.rfind("fill", 0) == 0) {
            fills.push_back(line);
        }
    }
    // The lower fade starts at 32 - 8 = 24 and the upper fade ends at 96 + 16 = 112; the areas
    // outside the range and fades share one colour, and the two fades share another.
    const std::vector<std::string> expected = {
        "fill 0,0,24,10 700070007000", "fill 24,0,31,10 1000A0001000", "fill 31,0,96,10 8000F0004000",
        "fill 96,0,112,10 1000A0001000", "fill 112,0,128,10 700070007000"};
    EXPECT_EQ(fills, expected);
    EXPECT_EQ(f.mDraws.mLines.size(), 25u);
    EXPECT_EQ(f.mDraws.mLines[1], "line 1 A933A933A933 (0,0)(24,0)");
}

TEST(FadeRange, AnEmptyDisplayRangeDrawsNothing)
{
    CControlFramework f;
    // With equal lower and upper ends, not even the background is drawn.
    ASSERT_TRUE(f.BuildPanel(Fade("<displayRange>5,5</displayRange>"))) << f.mMonitor;
    f.Draw(f.Get<CZulFadeRangeControl>("f"));
    EXPECT_TRUE(f.mDraws.mLines.empty());
}

TEST(FadeRange, Refusals)
{
    struct Case {
        std::string mControl;
        const char* mLine;
    };
    const Case cases[] = {
        {Fade("<displayRange>0,129</displayRange>"), "Display range upper is invalid for fade range. : f : 0,129\n"},
        {Fade("<displayRange>-1,10</displayRange>"), "Display range lower is invalid for fade range. : f : -1,10\n"},
        {Fade("<displayRange>20,10</displayRange>"), "Display range lower is invalid for fade range. : f : 20,10\n"},
        {Fade("<displayRange>7</displayRange>"), "Display range is invalid for fade range. : f :7\n"},
        {Fade("<fadeWidthLowerValueRef>gs.g.sl</fadeWidthLowerValueRef>"),
         "Either of fade width value references is not defined for fade range. : f\n"},
        {"<control><type>fadeRange</type><name>f</name><rangeLowerValueRef>gs.g.cl</rangeLowerValueRef></control>",
         "Either or both of range value references are not defined for fade range. : f\n"},
    };
    // The cases refuse ranges above 128, below 0, reversed or given as one number, and also refuse
    // only one fade width or only one range reference.
    for (const Case& c : cases) {
        CControlFramework f;
        EXPECT_FALSE(f.BuildPanel(c.mControl)) << c.mLine;
        EXPECT_NE(f.mMonitor.find(c.mLine), std::string::npos) << c.mLine << "\n" << f.mMonitor;
    }
}
