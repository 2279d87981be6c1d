// The bias display's three points for each direction and level, its clipping at the bounds,
// the drawing order and colours, and what creation refuses.

#include "ControlTestSupport.h"

#include "GE/Zul/Control/ZulBias.h"

#include <gtest/gtest.h>

namespace {

// 104 x 54 at (0, 0): L 100, R 10200, T 100, B 5200 in hundredths; centre 2650.
const char* kBias = "<control><type>bias</type><name>b</name><position>0,0</position><size>104,54</size>"
                    "<levelValueRef>gs.g.level</levelValueRef><positionValueRef>gs.g.position</positionValueRef>"
                    "<directionValueRef>gs.g.direction</directionValueRef></control>";

} // namespace

TEST(Bias, PointsByDirectionLevelAndPosition)
{
    struct Case {
        long mLevel;
        long mPosition;
        long mDirection;
        std::string mPoints;
    };
    const Case cases[] = {
        // The middle of an odd range slopes nothing.
        {63, 5, 0, "(1,26)(51,26)(102,26)"},
        {63, 5, 3, "(1,26)(51,26)(102,26)"},
        // Highest level, direction 3: rises to the right, falls to the left.
        {126, 5, 3, "(1,51)(51,26)(102,1)"},
        {126, 5, 0, "(1,1)(51,26)(102,26)"},
        {126, 5, 2, "(1,1)(51,26)(102,1)"},
        // Position 0: direction 0 leaves nothing sloped to the left.
        {126, 0, 0, "(1,26)(1,26)(102,26)"},
        // Direction 1 from the far left reaches the top bound half way across.
        {126, 0, 1, "(1,26)(1,26)(52,1)"},
        // An unknown direction draws the flat centre line.
        {126, 5, 4, "(1,26)(51,26)(102,26)"},
    };
    for (const Case& c : cases) {
        CControlFramework f;
        ASSERT_TRUE(f.BuildPanel(kBias)) << f.mMonitor;
        f.Change("gs.g.level", c.mLevel);
        f.Change("gs.g.position", c.mPosition);
        f.Change("gs.g.direction", c.mDirection);
        EXPECT_EQ(PointsText(f.Get<CZulBiasControl>("b")->GetPoints()), c.mPoints)
            << c.mLevel << " " << c.mPosition << " " << c.mDirection;
    }
}

TEST(Bias, DrawsBackgroundAxesThenTheCurveTwice)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel(kBias)) << f.mMonitor;
    f.Draw(f.Get<CZulBiasControl>("b"));
    const std::vector<std::string> expected = {
        "fill 0,0,104,54 2B0013005800",
        "move 0,27",
        "lineto 104,27 1 DE000000FF00",
        "move 52,0",
        "lineto 52,54 1 DE000000FF00",
        "line 3 1E1959CC8033 (1,26)(51,26)(102,26)",
        "line 1 0000FF00DE00 (1,26)(51,26)(102,26)",
    };
    EXPECT_EQ(f.mDraws.mLines, expected);
}

TEST(Bias, ATinyRectangleDrawsNoCurve)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel("<control><type>bias</type><name>b</name><position>0,0</position><size>3,2</size>"
                             "<levelValueRef>gs.g.level</levelValueRef><positionValueRef>gs.g.position"
                             "</positionValueRef><directionValueRef>gs.g.direction</directionValueRef></control>"))
        << f.mMonitor;
    f.Change("gs.g.level", 126);
    EXPECT_TRUE(f.Get<CZulBiasControl>("b")->GetPoints().empty());
    f.Draw(f.Get<CZulBiasControl>("b"));
    EXPECT_EQ(f.mDraws.mLines.size(), 5u); // background and axes only
}

TEST(Bias, CreationRefusals)
{
    struct Case {
        std::string mControl;
        const char* mLine;
    };
    const std::string refs = "<levelValueRef>gs.g.level</levelValueRef><positionValueRef>gs.g.position"
                             "</positionValueRef><directionValueRef>gs.g.direction</directionValueRef>";
    const Case cases[] = {
        {"<name>b</name><size>0,10</size>" + refs, "Rectangle width for bias control main.b can not be 0.\n"},
        {"<name>b</name><size>10,10</size><valueRef>gs.g.level</valueRef>" + refs,
         "There is no value reference for bias control main.b.\n"},
        {"<name>b</name><size>10,10</size><levelValueRef>vs.c.one</levelValueRef><positionValueRef>gs.g.position"
         "</positionValueRef><directionValueRef>gs.g.direction</directionValueRef>",
         "Level value for bias control main.b must have some range.\n"},
        {"<name>b</name><size>10,10</size><levelValueRef>gs.g.level</levelValueRef><positionValueRef>vs.c.one"
         "</positionValueRef><directionValueRef>gs.g.direction</directionValueRef>",
         "Position value for bias control main.b must have some range.\n"},
    };
    for (const Case& c : cases) {
        CControlFramework f;
        EXPECT_FALSE(f.BuildPanel("<control><type>bias</type>" + c.mControl + "</control>")) << c.mLine;
        EXPECT_NE(f.mMonitor.find(c.mLine), std::string::npos) << c.mLine << "\n" << f.mMonitor;
    }
}
