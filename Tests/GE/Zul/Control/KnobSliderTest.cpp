// Knob and slider geometry: pointer angle to index, index to image, knob positions along the
// track, the finer steps away from the slider, resolution steps, default on command-click and
// the ignored jump across the knob's bottom.

#include "ControlTestSupport.h"

#include "GE/Zul/Control/ZulKnobControl.h"
#include "GE/Zul/Control/ZulSliderControl.h"

#include <gtest/gtest.h>

namespace {

// A 30 x 30 knob at (100, 100): its centre is (115, 115).
const char* kKnob = "<control><type>knob</type><name>k</name><position>100,100</position><bitmapRef>knob</bitmapRef>"
                    "<valueRef>vs.c.n</valueRef></control>";

} // namespace

// Each case gives a pointer position, the angle MousePositionToAngle must return around the centre
// (115, 115), and the index AngleToIndex must turn that angle into. Angles grow from straight down
// through 9 o'clock to straight up and on to the right.
TEST(Knob, AnglesMapToIndexesOverTheDefaultSweep)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel(kKnob)) << f.mMonitor;
    auto* k = f.Get<CZulKnobControl>("k");
    // The right and bottom edges are the position plus 30, so the centre used for the angles is
    // (115, 115).
    EXPECT_EQ(k->GetRect(), GT::CRectT<long>(100, 100, 130, 130));
    struct Case {
        long mX;
        long mY;
        long mAngle;
        long mIndex;
    };
    // Below the sweep the index is 0, and it grows with the angle. Straight up, at 180 degrees,
    // gives 64, the middle of the 128 indexes 0 to 127.
    const Case cases[] = {
        {115, 130, 0, 0},    // straight down, below the sweep
        {105, 125, 45, 6},   // lower left
        {100, 115, 90, 25},  // 9 o'clock, on the centre line
        {115, 100, 180, 64}, // straight up
        {130, 115, 270, 102},
        {125, 125, 315, 121},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(k->MousePositionToAngle(GT::CPointT<long>(c.mX, c.mY)), c.mAngle) << c.mX << "," << c.mY;
        EXPECT_EQ(k->AngleToIndex(c.mAngle), c.mIndex) << c.mAngle;
    }
    // An angle of -1 returns the current index rather than a mapped one. The panel starts vs.c.n
    // at 64, as the next test reads before any move.
    EXPECT_EQ(k->AngleToIndex(-1), 64); // the current index
    // Four images over 128 indexes.
    EXPECT_EQ(k->IndexToStateId(0), 0);
    // Four images over 128 indexes is 32 indexes per image, with integer division: 64 / 32 = 2 and
    // 127 / 32 = 3.
    EXPECT_EQ(k->IndexToStateId(64), 2);
    EXPECT_EQ(k->IndexToStateId(127), 3);
    // The state id follows the current index 64, so it is image 2.
    EXPECT_EQ(k->GetStateId(), 2);
}

TEST(Knob, DraggingFollowsTheAngleButNotAJumpAcrossTheBottom)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel(kKnob)) << f.mMonitor;
    // The press is taken, so it returns true, but it does not move the value. Only later moves
    // change the index.
    EXPECT_TRUE(f.Mouse(CZulMouseInfo::TypePress, 115, 100));
    EXPECT_EQ(f.Index("vs.c.n"), 64); // a plain press changes nothing
    f.Mouse(CZulMouseInfo::TypeMove, 125, 125);
    EXPECT_EQ(f.Index("vs.c.n"), 121);
    // 355 degrees lies past the end of the sweep, so the index stops at the top value 127.
    f.Mouse(CZulMouseInfo::TypeMove, 117, 140); // about 355 degrees, beyond the sweep
    EXPECT_EQ(f.Index("vs.c.n"), 127);
    // Going from 355 to about 4 degrees crosses the bottom of the knob. The index stays at 127 and
    // does not fall to near 0.
    f.Mouse(CZulMouseInfo::TypeMove, 113, 140); // about 4 degrees: across the bottom, ignored
    EXPECT_EQ(f.Index("vs.c.n"), 127);
    // sCurrentPosition is static and so shared by every knob. It still takes the pointer of the
    // ignored move, so the next move is compared with (117, 140).
    EXPECT_EQ(CZulKnobControl::sCurrentPosition, GT::CPointT<long>(117, 140));
    f.Mouse(CZulMouseInfo::TypeRelease, 113, 140);
    // Release sets x to kNoPosition, so a later drag does not compare its moves with this drag's
    // last point.
    EXPECT_EQ(CZulKnobControl::sCurrentPosition.x, CZulKnobControl::kNoPosition);
}

TEST(Knob, CommandClickSetsTheDefaultWithoutADragAndShiftCommandIsAPlainPress)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel(kKnob)) << f.mMonitor;
    // The value is moved off its default of 64 first, so a reset to the default can be seen.
    f.Change("vs.c.n", 3);
    auto* k = f.Get<CZulKnobControl>("k");
    // Modifier 3 is shift (1) and command (2) together, the same bits the list test uses. It
    // starts a drag like a plain press and leaves the value at 3.
    f.Mouse(CZulMouseInfo::TypePress, 115, 100, 3);
    EXPECT_TRUE(k->IsDragging());
    EXPECT_EQ(f.Index("vs.c.n"), 3);
    f.Mouse(CZulMouseInfo::TypeRelease, 115, 100, 3);
    // Command alone (2) puts the value back to its default 64 and starts no drag.
    f.Mouse(CZulMouseInfo::TypePress, 115, 100, 2);
    EXPECT_FALSE(k->IsDragging());
    EXPECT_EQ(f.Index("vs.c.n"), 64);
}

TEST(Slider, KnobPositionsAlongTheTrack)
{
    CControlFramework f;
    // 11 indexes over a 100-pixel-high track with a 10 x 10 knob.
    ASSERT_TRUE(f.BuildPanel("<control><type>slider</type><name>v</name><position>10,0</position><size>20,100</size>"
                             "<bitmapRef>sknob</bitmapRef><valueRef>vs.c.ten</valueRef></control>"
                             "<control><type>slider</type><name>h</name><position>100,0</position><size>110,20</size>"
                             "<bitmapRef>sknob</bitmapRef><valueRef>vs.c.ten</valueRef><direction>1</direction>"
                             "</control>"))
        << f.mMonitor;
    auto* v = f.Get<CZulSliderControl>("v");
    auto* h = f.Get<CZulSliderControl>("h");
    struct Case {
        long mIndex;
        GT::CPointT<long> mVertical;
        GT::CPointT<long> mHorizontal;
    };
    // Positions are the knob's top-left corner. Vertically, 100 - 10 leaves 90 pixels for 10
    // steps, 9 per index, counted up from the bottom: index 3 is at 90 - 27 = 63. x is 10 + (20 -
    // 10) / 2 = 15. Horizontally, 110 - 10 leaves 100 pixels, 10 per index from x 100, and y is
    // (20 - 10) / 2 = 5.
    const Case cases[] = {{0, {15, 90}, {100, 5}}, {10, {15, 0}, {200, 5}}, {5, {15, 45}, {150, 5}}, {3, {15, 63}, {130, 5}}};
    for (const Case& c : cases) {
        EXPECT_EQ(v->IndexToKnobPosition(c.mIndex), c.mVertical) << c.mIndex;
        EXPECT_EQ(h->IndexToKnobPosition(c.mIndex), c.mHorizontal) << c.mIndex;
    }
    // The knob follows the value's current index, 3, so it sits at the same point as case 3 above.
    EXPECT_EQ(v->GetKnobPosition(), GT::CPointT<long>(15, 63));
}

TEST(Slider, APressBesideTheKnobCentresItAndDraggingAwayGivesFinerSteps)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel("<control><type>slider</type><name>v</name><position>10,0</position><size>20,100</size>"
                             "<bitmapRef>sknob</bitmapRef><valueRef>vs.c.ten</valueRef></control>"))
        << f.mMonitor;
    auto* v = f.Get<CZulSliderControl>("v");
    // On the knob (index 3 at y 63): nothing changes until the pointer moves.
    f.Mouse(CZulMouseInfo::TypePress, 20, 65);
    // The press at (20, 65) lands on the knob, which covers y 63 to 73, so the index stays 3.
    EXPECT_EQ(f.Index("vs.c.ten"), 3);
    // The offset is the press point minus the knob corner: (20 - 15, 65 - 63) = (5, 2). It is
    // static, and later moves subtract it so that the knob keeps the point where it was gripped.
    EXPECT_EQ(CZulSliderControl::sMouseOffset, GT::CPointT<long>(5, 2));
    f.Mouse(CZulMouseInfo::TypeMove, 20, 11);
    // The pointer at y 11 puts the knob corner at 11 - 2 = 9. That is 81 pixels above the bottom
    // position 90, and 81 / 9 = 9.
    EXPECT_EQ(f.Index("vs.c.ten"), 9);
    f.Mouse(CZulMouseInfo::TypeRelease, 20, 11);
    // Beside it the knob jumps so that its centre is under the pointer.
    f.Mouse(CZulMouseInfo::TypePress, 20, 50);
    // y 50 lies outside the knob, so the offset becomes the knob's centre (5, 5). The corner then
    // goes to 50 - 5 = 45, which is index 5 because (90 - 45) / 9 = 5.
    EXPECT_EQ(CZulSliderControl::sMouseOffset, GT::CPointT<long>(5, 5));
    EXPECT_EQ(f.Index("vs.c.ten"), 5);
    EXPECT_EQ(v->GetKnobPosition(), GT::CPointT<long>(15, 45));
    // 40 pixels from the centre, 20 beyond the slider's width, widens the track by 20 at both
    // ends: the point that gives the top index beside the slider gives 8 out there.
    EXPECT_EQ(v->MousePositionToIndex(GT::CPointT<long>(20, 5)), 10);
    EXPECT_EQ(v->MousePositionToIndex(GT::CPointT<long>(60, 5)), 8);
    f.Mouse(CZulMouseInfo::TypeRelease, 20, 50);
}

TEST(Slider, ResolutionKeepsTheRemainder)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel("<control><type>slider</type><name>h</name><position>0,0</position><size>137,20</size>"
                             "<bitmapRef>sknob</bitmapRef><valueRef>vs.c.n</valueRef><direction>1</direction>"
                             "<resolution>10</resolution></control>"))
        << f.mMonitor;
    auto* h = f.Get<CZulSliderControl>("h");
    // With resolution 10 the result keeps the current value's remainder 23 mod 10 = 3. Index 57
    // snaps to 50, and 50 + 3 gives 53.
    f.Change("vs.c.n", 23);
    // The offset is static and would otherwise carry over from earlier presses. Zeroing it makes
    // the pointer point the knob corner itself.
    CZulSliderControl::sMouseOffset = GT::CPointT<long>(0, 0);
    // The track is 127 pixels for 128 indexes: x 57 is index 57, which becomes 53.
    EXPECT_EQ(h->MousePositionToIndex(GT::CPointT<long>(57, 10)), 53);
}

TEST(KnobSlider, ScriptFaultsAreRefusedWithTheirLines)
{
    struct Case {
        const char* mControl;
        const char* mLine;
    };
    // Lines for script errors give the bare control name and the text at fault. Lines for faults
    // in the referred value or in the sizes give the absolute name main.k or main.s instead.
    const Case cases[] = {
        {"<type>knob</type><name>k</name><valueRef>vs.c.n</valueRef>", "There is no bitmap reference for knob. : k.\n"},
        {"<type>knob</type><name>k</name><bitmapRef>x</bitmapRef>", "Unable to find bitmap for knob. : k : x\n"},
        {"<type>knob</type><name>k</name><bitmapRef>knob</bitmapRef><angleRange>30</angleRange>",
         "Angle range is invalid for knob. : k : 30\n"},
        {"<type>knob</type><name>k</name><bitmapRef>knob</bitmapRef><angleRange>30,30</angleRange>",
         "Angle max must be greater than angle min for knob. : k : 30,30\n"},
        {"<type>knob</type><name>k</name><bitmapRef>knob</bitmapRef><valueRef>vs.c.title</valueRef>",
         "Referred value must be integer for knob. : main.k\n"},
        {"<type>knob</type><name>k</name><bitmapRef>knob</bitmapRef><valueRef>vs.c.one</valueRef>",
         "Referred value range must be greater than 1 for knob. : main.k\n"},
        {"<type>slider</type><name>s</name><size>20,100</size><bitmapRef>sknob</bitmapRef><direction>2</direction>",
         "Direction must be 0 or 1 for slider. : s : 2\n"},
        {"<type>slider</type><name>s</name><size>20,100</size><bitmapRef>sknob</bitmapRef><direction>x</direction>",
         "Direction is invalid for slider. : s : x\n"},
        {"<type>slider</type><name>s</name><size>20,100</size><bitmapRef>sknob</bitmapRef><resolution>0</resolution>",
         "Resolution must be 1 over for slider. : s : 0\n"},
        {"<type>slider</type><name>s</name><size>20,10</size><bitmapRef>sknob</bitmapRef><valueRef>vs.c.n</valueRef>",
         "Knob height must be less than base height for slider. : main.s\n"},
        {"<type>slider</type><name>s</name><size>10,20</size><bitmapRef>sknob</bitmapRef><valueRef>vs.c.n</valueRef>"
         "<direction>1</direction>",
         "Knob width must be less than base width for slider. : main.s\n"},
        {"<type>slider</type><name>s</name><size>20,100</size><bitmapRef>sknob</bitmapRef><valueRef>vs.c.one</valueRef>",
         "Referred value range must be greater than 1 for slider. : main.s\n"},
    };
    for (const Case& c : cases) {
        CControlFramework f;
        // Each case uses a new framework, so the monitor holds only that case's lines. The build
        // must fail, and the exact line, newline included, must appear in the monitor.
        EXPECT_FALSE(f.BuildPanel(std::string("<control>") + c.mControl + "</control>")) << c.mLine;
        EXPECT_NE(f.mMonitor.find(c.mLine), std::string::npos) << c.mLine << "\n" << f.mMonitor;
    }
}
