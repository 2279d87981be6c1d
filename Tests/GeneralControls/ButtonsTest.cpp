// The editor's buttons: values written on press and release, label order and writers, the
// rectangular button's omission, the round button's circle and halves, and the attributes they
// refuse.

#include "General/Com/Controls/Buttons.h"

#include "KeywordFactory.h"
#include "StripBitmaps.h"
#include "Tests/GE/Zul/Control/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Buttons that log the frame and label they are asked to draw.
template <class T> class CLogged : public T {
public:
    // Records the rectangle and state, then draws as usual, so drawing output is still produced,
    // e.g. "frame 10,10,110,30 0".
    void DrawFrame(UL::ADrawInfo* info, const GT::CRectT<long>& rect, long state) override
    {
        sLog.push_back("frame " + RectText(rect) + GT::FormatString(" %ld", state));
        T::DrawFrame(info, rect, state);
    }
    void DrawLabel(UL::ADrawInfo* info, const GT::CRectT<long>& rect, long state) override
    {
        sLog.push_back("label " + RectText(rect) + GT::FormatString(" %ld", state));
        T::DrawLabel(info, rect, state);
    }
    // One static log per instantiation: CLogged<CRectButton> and CLogged<CCircleButton> keep
    // separate logs that outlive each panel, hence the clearing in SButtonPanel.
    static std::vector<std::string> sLog;
};
template <class T> std::vector<std::string> CLogged<T>::sLog;

struct SButtonPanel {
    SButtonPanel()
    {
        // The logging subclasses are registered under the real type names, so rectButton and
        // circleButton controls built from markup log their drawing.
        mFactory.Add<CLogged<CRectButton>>(CRectButton::Type()).Add<CLogged<CCircleButton>>(CCircleButton::Type());
        // The plain button type, used by the press-integer test as "button".
        mFactory.Add<AButton>();
        // wide is 100 x 20 and round 40 x 30, each with two states; round's size sets the circle
        // button's rectangle.
        EXPECT_TRUE(mStrips.Make("wide", 100, 20, 2, false));
        EXPECT_TRUE(mStrips.Make("round", 40, 30, 2, false));
        // Logs are static, so each panel starts them empty.
        CLogged<CRectButton>::sLog.clear();
        CLogged<CCircleButton>::sLog.clear();
    }
    bool Build(const std::string& controls)
    {
        // The base fixture, both bitmaps and a 400 x 300 "main" panel holding the given controls;
        // the result is true only if the build and the opening of the root panel both succeed.
        return f.Build(ReadViewFixture("Controls/Base.xml") +
                       "<bitmap><name>wide</name><stateCount>2</stateCount></bitmap>"
                       "<bitmap><name>round</name><stateCount>2</stateCount></bitmap>"
                       "<panelType><type>M</type><name>main</name><size>400,300</size>" +
                       controls + "</panelType><panel><type>M</type></panel>") &&
               f.mViews->OpenRootPanel("main");
    }
    // A round button "c" of 40 x 30 at (100, 100).
    bool BuildCircle(const std::string& extra)
    {
        // The rectangle is 100..140 by 100..130, so its centre is (120, 115), which the hit and
        // half tests use.
        return Build("<control><type>circleButton</type><name>c</name><position>100,100</position>"
                     "<bitmapRef>round</bitmapRef><valueRef>vs.c.n</valueRef><textWriterRef>w0</textWriterRef>"
                     "<label>Go</label>" +
                     extra + "</control>");
    }
    CKeywordFactory mFactory;
    CControlFramework f;
    CStripFolder mStrips;
};

} // namespace

TEST(Buttons, PressAndReleaseWriteTheirValues)
{
    struct Case {
        const char* mAttributes;
        long mAfterPress;
        long mAfterRelease;
    };
    // 64 is what vs.c.n holds after the build (a missed press on the round button leaves it
    // there); without releaseValue the release leaves the press value, so 5 stays 5; the
    // expression value is expected to yield 6.
    const Case cases[] = {
        {"", 64, 64},
        {"<pressValue>5</pressValue>", 5, 5},
        {"<releaseValue>7</releaseValue>", 64, 7},
        {"<pressValue>5</pressValue><releaseValue>7</releaseValue>", 5, 7},
        {"<pressValue>vs.c.ten,2,*</pressValue>", 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mAttributes);
        SButtonPanel panel;
        ASSERT_TRUE(panel.Build(std::string("<control><type>rectButton</type><name>b</name><position>10,10</position>"
                                            "<bitmapRef>wide</bitmapRef><valueRef>vs.c.n</valueRef><action>1</action>") +
                                c.mAttributes + "</control>"))
            << panel.f.mMonitor;
        // (15, 15) lies inside the 100 x 20 button placed at (10, 10).
        panel.f.Mouse(CZulMouseInfo::TypePress, 15, 15);
        EXPECT_EQ(panel.f.Integer("vs.c.n"), c.mAfterPress);
        panel.f.Mouse(CZulMouseInfo::TypeRelease, 15, 15);
        EXPECT_EQ(panel.f.Integer("vs.c.n"), c.mAfterRelease);
    }
}

TEST(Buttons, PressIntegerStartsFromTheGivenValue)
{
    SButtonPanel panel;
    ASSERT_TRUE(panel.Build("<control><type>button</type><name>a</name><position>0,0</position><bitmapRef>wide</bitmapRef>"
                            "<valueRef>vs.c.n</valueRef></control>"
                            "<control><type>button</type><name>b</name><position>0,30</position><bitmapRef>wide</bitmapRef>"
                            "<valueRef>vs.c.n</valueRef><pressValue>36</pressValue></control>"))
        << panel.f.mMonitor;
    // Without a pressValue the argument comes back as given; with one, the configured 36 replaces
    // it.
    EXPECT_EQ(panel.f.Get<AButton>("a")->GetPressInteger(12), 12);
    EXPECT_EQ(panel.f.Get<AButton>("b")->GetPressInteger(12), 36);
    EXPECT_EQ(panel.f.Get<AButton>("a")->GetType(), "button");
}

TEST(Buttons, LabelInFrontOrBehindTheImage)
{
    // With isFrontLabel set the frame is drawn first and the label over it; cleared, the order
    // reverses.
    for (const bool front : {true, false}) {
        SButtonPanel panel;
        ASSERT_TRUE(panel.Build(std::string("<control><type>rectButton</type><name>b</name><position>10,10</position>"
                                            "<bitmapRef>wide</bitmapRef><textWriterRef>w1</textWriterRef>"
                                            "<label>Play</label><isFrontLabel>") +
                                (front ? "1" : "0") + "</isFrontLabel></control>"))
            << panel.f.mMonitor;
        panel.f.Draw(panel.f.Control("main.b"));
        const std::vector<std::string> frameFirst{"frame 10,10,110,30 0", "label 10,10,110,30 0"};
        const std::vector<std::string> labelFirst{"label 10,10,110,30 0", "frame 10,10,110,30 0"};
        EXPECT_EQ(CLogged<CRectButton>::sLog, front ? frameFirst : labelFirst);
        // The text is written once in either order, in the full button rectangle.
        EXPECT_EQ(panel.f.mDraws.mLines, std::vector<std::string>{"text w1 10,10,110,30 Play"});
    }
}

TEST(Buttons, RectangularButtonsOmitTheirMiddle)
{
    struct Case {
        const char* mOmit;
        bool mBuilt;
        GT::CRectT<long> mRect;
        std::vector<std::string> mDrawn;
    };
    // omitSize shrinks the rectangle to the given size; a zero height leaves an empty rectangle
    // with nothing drawn; a size wider (120 > 100) or taller (21 > 20) than the bitmap refuses the
    // build.
    const Case cases[] = {
        {"", true, {10, 10, 110, 30}, {"frame 10,10,110,30 0", "label 10,10,110,30 0"}},
        {"<omitSize>60,20</omitSize>", true, {10, 10, 70, 30}, {"frame 10,10,70,30 0", "label 10,10,70,30 0"}},
        {"<omitSize>60,0</omitSize>", true, {10, 10, 70, 10}, {}},
        {"<omitSize>120,20</omitSize>", false, {}, {}},
        {"<omitSize>100,21</omitSize>", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mOmit);
        SButtonPanel panel;
        const bool built = panel.Build(std::string("<control><type>rectButton</type><name>b</name><position>10,10</position>"
                                                   "<bitmapRef>wide</bitmapRef>") +
                                       c.mOmit + "</control>");
        ASSERT_EQ(built, c.mBuilt) << panel.f.mMonitor;
        if (!built) {
            // The refusal message ends with the type and the qualified control name.
            EXPECT_NE(panel.f.mMonitor.find("less than 'omitSize'. : rectButton : main.b\n"), std::string::npos)
                << panel.f.mMonitor;
            continue;
        }
        CZulControl* b = panel.f.Control("main.b");
        EXPECT_EQ(b->GetRect(), c.mRect);
        panel.f.Draw(b);
        EXPECT_EQ(CLogged<CRectButton>::sLog, c.mDrawn);
    }
}

TEST(Buttons, TheOmittedImageShowsItsOuterColumns)
{
    SButtonPanel panel;
    ASSERT_TRUE(panel.Build("<control><type>rectButton</type><name>b</name><position>10,10</position>"
                            "<bitmapRef>wide</bitmapRef><omitSize>60,20</omitSize></control>"))
        << panel.f.mMonitor;
    ImageTest::CImageDrawInfo image(120, 40);
    panel.f.Control("main.b")->Draw(&image);
    for (long x = 0; x < 120; ++x) {
        const SStripPixel p = DecodeStrip(image.At(static_cast<int>(x), 15));
        // Columns 10..39 show source 0..29 and 40..69 show 70..99; e.g. x = 40 gives 40 - 10 + 40
        // = 70; outside the 60-wide rectangle is background.
        const long expected = x < 10 || x >= 70 ? -1 : x < 40 ? x - 10 : x - 10 + 40;
        EXPECT_EQ(p.mX, expected) << x;
    }
}

TEST(Buttons, RoundButtonsHitInsideTheirCircleAndHalf)
{
    struct Case {
        long mHalfMode;
        long mX;
        long mY;
        bool mTaken;
    };
    // Centre (120, 115), radius 15.
    const Case cases[] = {
        {0, 105, 115, false}, // on the circle
        {0, 106, 115, true},  {0, 120, 101, true}, {0, 120, 100, false}, {0, 101, 101, false},
        {1, 120, 115, true},  // the centre row belongs to both halves
        {1, 120, 116, false}, {1, 120, 105, true},  {2, 120, 114, false}, {2, 120, 115, true},
        {2, 120, 125, true},  {3, 120, 125, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mHalfMode << " at " << c.mX << "," << c.mY);
        SButtonPanel panel;
        ASSERT_TRUE(panel.BuildCircle("<halfMode>" + std::to_string(c.mHalfMode) +
                                      "</halfMode><pressValue>1</pressValue>"))
            << panel.f.mMonitor;
        // The mouse call reports whether the button took the press.
        EXPECT_EQ(panel.f.Mouse(CZulMouseInfo::TypePress, c.mX, c.mY), c.mTaken);
        // Only a taken press writes the pressValue 1; a missed one leaves 64.
        EXPECT_EQ(panel.f.Integer("vs.c.n"), c.mTaken ? 1 : 64);
        // The release ends the press before the next panel is built.
        panel.f.Mouse(CZulMouseInfo::TypeRelease, c.mX, c.mY);
    }
}

TEST(Buttons, LeavingTheHalfShowsTheButtonUnpressed)
{
    SButtonPanel panel;
    // A release-time button, so the press leaves it held.
    ASSERT_TRUE(panel.BuildCircle("<halfMode>1</halfMode><action>1</action>")) << panel.f.mMonitor;
    auto* c = panel.f.Get<CCircleButton>("c");
    // (120, 110) is in the upper half, so the press holds the button in state 1.
    panel.f.Mouse(CZulMouseInfo::TypePress, 120, 110);
    EXPECT_EQ(c->GetStateId(), 1);
    // Leaving the half flags the button and requests a redraw, and the next draw shows state 0
    // even though the press is still held.
    panel.f.Mouse(CZulMouseInfo::TypeMove, 120, 120); // lower half, still in the rectangle
    EXPECT_TRUE(c->IsOutsideHalf());
    EXPECT_TRUE(panel.f.Redrawn(c));
    panel.f.Draw(c);
    ImageTest::CImageDrawInfo image(200, 200);
    c->Draw(&image);
    EXPECT_EQ(DecodeStrip(image.At(120, 110)).mState, 0);
    panel.f.Mouse(CZulMouseInfo::TypeMove, 120, 110);
    EXPECT_FALSE(c->IsOutsideHalf());
    // Releasing after returning to the half leaves the flag cleared.
    panel.f.Mouse(CZulMouseInfo::TypeRelease, 120, 110);
    EXPECT_FALSE(c->IsOutsideHalf());
}

TEST(Buttons, RoundButtonLabelsUseTheirHalf)
{
    // Mode 0 labels the whole rectangle, mode 1 the top half (rows 100..115) and mode 2 the bottom
    // half (115..130).
    const char* expected[] = {"text w0 100,100,140,130 Go", "text w0 100,100,140,115 Go", "text w0 100,115,140,130 Go"};
    for (long mode = 0; mode < 3; ++mode) {
        SButtonPanel panel;
        ASSERT_TRUE(panel.BuildCircle("<halfMode>" + std::to_string(mode) + "</halfMode>")) << panel.f.mMonitor;
        panel.f.Draw(panel.f.Control("main.c"));
        EXPECT_EQ(panel.f.mDraws.mLines, std::vector<std::string>{expected[mode]});
    }
}

TEST(Buttons, AttributesTheyRefuse)
{
    struct Case {
        const char* mType;
        const char* mAttribute;
        const char* mMessage;
    };
    // Each refused value is reported as "<attribute> is invalid for <type>. : <name> : <value>".
    const Case cases[] = {
        {"rectButton", "<isFrontLabel>yes</isFrontLabel>", "isFrontLabel is invalid for rectButton. : b : yes\n"},
        {"rectButton", "<omitSize>60</omitSize>", "omitSize is invalid for rectButton. : b : 60\n"},
        {"rectButton", "<pressValue>1,+</pressValue>", "pressValue is invalid for rectButton. : b : 1,+\n"},
        {"rectButton", "<releaseValue>vs.c.none</releaseValue>",
         "releaseValue is invalid for rectButton. : b : vs.c.none\n"},
        {"circleButton", "<halfMode>top</halfMode>", "halfMode is invalid for circleButton. : b : top\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mAttribute);
        SButtonPanel panel;
        EXPECT_FALSE(panel.Build(std::string("<control><type>") + c.mType +
                                 "</type><name>b</name><position>10,10</position><bitmapRef>wide</bitmapRef>" +
                                 c.mAttribute + "</control>"));
        // Only the start of the monitor is compared, so further messages after the refusal do not
        // fail the case.
        EXPECT_EQ(panel.f.mMonitor.substr(0, std::string(c.mMessage).size()), c.mMessage) << panel.f.mMonitor;
    }
}
