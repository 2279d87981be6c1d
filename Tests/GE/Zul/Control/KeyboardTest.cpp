// The keyboard: the key layout from the bitmap's rectangles, the control's size, the hit test,
// notes released before notes pressed, the octave, and the script's faults.

#include "ControlTestSupport.h"

#include "GE/Zul/Control/ZulKeyboardControl.h"
#include "GE/Zul/FrameWork/ZulMidiMan.h"

#include <gtest/gtest.h>

namespace {

// Ivory fronts 10 wide; upside strips C 7, D 4, E 7, F 7, G 4, A 4, B 7 around ebony keys 6
// wide: an octave of 70 pixels, upside 20 high over a downside 10 high.
std::string Rects(const char* except = "")
{
    struct SRect {
        const char* mName;
        const char* mUp;
        const char* mPressed;
    };
    const SRect rects[] = {
        {"cKeyUpsideRectangle", "0,0,7,20", "0,30,7,50"},       {"dKeyUpsideRectangle", "10,0,14,20", "10,30,14,50"},
        {"eKeyUpsideRectangle", "20,0,27,20", "20,30,27,50"},   {"fKeyUpsideRectangle", "30,0,37,20", "30,30,37,50"},
        {"gKeyUpsideRectangle", "40,0,44,20", "40,30,44,50"},   {"aKeyUpsideRectangle", "50,0,54,20", "50,30,54,50"},
        {"bKeyUpsideRectangle", "60,0,67,20", "60,30,67,50"},   {"ebonyKeyRectangle", "70,0,76,20", "70,30,76,50"},
        {"ivoryKeyDownsideRectangle", "0,20,10,30", "0,50,10,60"},
    };
    std::string text;
    for (const SRect& r : rects) {
        if (std::string(r.mName) != except) {
            text += std::string("<") + r.mName + ">" + r.mUp + "</" + r.mName + ">";
        }
        text += std::string("<") + r.mName + "Pressed>" + r.mPressed + "</" + r.mName + "Pressed>";
    }
    return text;
}

std::string Keyboard(const std::string& extra, const char* range = "0,59")
{
    return std::string("<control><type>keyboard</type><name>k</name><position>10,10</position><bitmapRef>keys"
                       "</bitmapRef><physicalKeyRange>") +
           range + "</physicalKeyRange><valueRef>ms.ch[0].note</valueRef><octaveValueRef>vs.c.n</octaveValueRef>"
                   "<onVelocityValueRef>gs.g.total</onVelocityValueRef>" +
           extra + "</control>";
}

struct CKeyboardFramework {
    bool Build(const std::string& control)
    {
        InstallZulMidi(*f.mZul);
        return f.Build(ReadViewFixture("Controls/Base.xml") + "<midiStruct><name>ms</name></midiStruct>"
                       "<panelType><type>M</type><name>main</name><size>400,300</size>" +
                       control + "</panelType><panel><type>M</type></panel>") &&
               f.mViews->OpenRootPanel("main");
    }
    std::vector<long> Notes() const { return f.Value("ms.ch[0].note")->GetIntegers(); }
    CControlFramework f;
};

struct KeyboardFixture : ::testing::Test, CKeyboardFramework {};

} // namespace

TEST_F(KeyboardFixture, SizeAndHitTest)
{
    ASSERT_TRUE(Build(Keyboard(Rects()))) << f.mMonitor;
    auto* k = f.Get<CZulKeyboardControl>("k");
    // Five octaves from C to B, whatever the script's size.
    EXPECT_EQ(k->GetRect(), GT::CRectT<long>(10, 10, 360, 40));
    struct Case {
        long mX;
        long mY;
        long mKey;
    };
    const Case cases[] = {
        {15, 35, 0},  {17, 15, 1},  {12, 15, 0},  {22, 35, 1 + 1}, {76, 15, 11}, {79, 15, 11},
        {81, 15, 12}, {359, 39, 59}, {500, 15, 59}, // clamped into the control
    };
    for (const Case& c : cases) {
        EXPECT_EQ(k->PointToKey(GT::CPointT<long>(c.mX, c.mY)), c.mKey) << c.mX << "," << c.mY;
    }
    CFakeDrawInfo draw;
    k->Draw(&draw); // no canvas: nothing drawn, nothing read
}

TEST_F(KeyboardFixture, NotesAreReleasedBeforePressesAndFollowTheOctave)
{
    ASSERT_TRUE(Build(Keyboard(Rects()))) << f.mMonitor;
    EXPECT_TRUE(f.Mouse(CZulMouseInfo::TypePress, 15, 35)); // key 0
    EXPECT_EQ(Notes()[0], 127);
    EXPECT_TRUE(f.Mouse(CZulMouseInfo::TypeMove, 22, 35)); // key 2
    EXPECT_EQ(Notes()[0], -127);
    EXPECT_EQ(Notes()[2], 127);
    // Beyond the end the last key sounds on.
    EXPECT_TRUE(f.Mouse(CZulMouseInfo::TypeMove, 900, 35));
    EXPECT_EQ(Notes()[59], 127);
    EXPECT_TRUE(f.Mouse(CZulMouseInfo::TypeRelease, 900, 35));
    EXPECT_EQ(Notes()[59], -127);
    EXPECT_FALSE(f.Mouse(CZulMouseInfo::TypeRelease, 900, 35));
    // One octave down key 12 plays note 0.
    f.Change("vs.c.n", 63);
    auto* k = f.Get<CZulKeyboardControl>("k");
    EXPECT_EQ(k->KeyToNote(12), 0);
    f.Mouse(CZulMouseInfo::TypePress, 85, 35);
    EXPECT_EQ(Notes()[0], 127);
    f.Mouse(CZulMouseInfo::TypeRelease, 85, 35);
}

TEST_F(KeyboardFixture, Refusals)
{
    struct Case {
        std::string mControl;
        const char* mLine; // empty: refused without a line of its own
    };
    const Case cases[] = {
        {Keyboard(Rects(), "0,129"), "Keyboard physicalKeyRange is invalid. : 0,129\n"},
        {Keyboard(Rects(), "-1,10"), "Keyboard physicalKeyRange is invalid. : -1,10\n"},
        {Keyboard(Rects(), "10,9"), "Keyboard physicalKeyRange is invalid. : 10,9\n"},
        {Keyboard(Rects() + "<ebonyKeyRectangle>1,2,3</ebonyKeyRectangle>"),
         "Keyboard ebonyKeyRectangle is invalid. : 1,2,3\n"},
        {Keyboard(Rects("ebonyKeyRectangle")), ""},
        // Only the pressed twin of the lowest key's image.
        {Keyboard(Rects() + "<lowestKeyUpsideRectanglePressed>0,30,7,50</lowestKeyUpsideRectanglePressed>"), ""},
        // A highest key on G has no image of its own that lines up.
        {Keyboard(Rects(), "0,55"), ""},
        // An octave without width.
        {Keyboard("<cKeyUpsideRectangle>0,0,0,0</cKeyUpsideRectangle>"), ""},
    };
    for (const Case& c : cases) {
        CKeyboardFramework fixture;
        EXPECT_FALSE(fixture.Build(c.mControl)) << c.mLine;
        EXPECT_NE(fixture.f.mMonitor.find(c.mLine), std::string::npos) << c.mLine << "\n" << fixture.f.mMonitor;
    }
    CKeyboardFramework fixture;
    EXPECT_FALSE(fixture.Build("<control><type>keyboard</type><name>k</name>" + Rects() + "</control>"));
    EXPECT_NE(fixture.f.mMonitor.find("Keyboard control k needs bitmap. : bitmapRef\n"), std::string::npos);
}

TEST(Keyboard, KeyKindsAndImages)
{
    for (long key : {0L, 2L, 4L, 5L, 7L, 9L, 11L, 12L}) {
        EXPECT_TRUE(CZulKeyboardControl::IsIvory(key)) << key;
    }
    for (long key : {1L, 3L, 6L, 8L, 10L, 13L}) {
        EXPECT_FALSE(CZulKeyboardControl::IsIvory(key)) << key;
    }
    CZulKeyboardControl k;
    EXPECT_EQ(k.KeyToBitmap(0, false, false), CZulKeyboardControl::BitmapLowest);
    EXPECT_EQ(k.KeyToBitmap(0, true, true), 10);
    EXPECT_EQ(k.KeyToBitmap(127, true, false), 19);
    EXPECT_EQ(k.KeyToBitmap(61, false, false), CZulKeyboardControl::BitmapEbony);
    EXPECT_EQ(k.KeyToBitmap(71, false, false), CZulKeyboardControl::BitmapB);
}
