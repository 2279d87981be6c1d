// The decimal edit: the texts it offers for each division, the numbers typed into it, and the
// attribute it refuses.

#include "General/Com/Controls/DecimalEditControl.h"

#include "KeywordFactory.h"
#include "Tests/GE/Zul/Control/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Two int2x7 values, "hundred" from 0 to 100 and "big" from 0 to 16383, so divisions can be tried
// against a narrow range and a wide one.
const char* kDecimalValues = "<structType><type>Dec</type><name>d</name><address>00 00 00 00</address>"
                      "<value><type>int2x7</type><name>hundred</name><range>0,100</range><default>0</default></value>"
                      "<value><type>int2x7</type><name>big</name><range>0,16383</range><default>0</default></value>"
                      "</structType><structType><type>DecRoot</type><name>ds</name><address>50 00 00 00</address>"
                      "<struct><type>Dec</type></struct></structType><struct><type>DecRoot</type></struct>";

struct SDecimalPanel {
    SDecimalPanel() { mFactory.Add<CDecimalEditControl>(); }
    // One decimal edit "e" over the value, at (0, 0).
    bool Build(const std::string& value, const std::string& attributes)
    {
        return f.Build(ReadViewFixture("Controls/Base.xml") + kDecimalValues +
                       "<panelType><type>M</type><name>main</name><size>400,300</size>"
                       "<control><type>decimalEdit</type><name>e</name><position>0,0</position><size>40,20</size>"
                       "<textWriterRef>w0</textWriterRef><valueRef>" +
                       value + "</valueRef>" + attributes + "</control></panelType><panel><type>M</type></panel>") &&
               f.mViews->OpenRootPanel("main");
    }
    // Converts the integer to an index through the value's spec before writing it, so the cases
    // can be stated in integers rather than indexes.
    std::string Shown(const std::string& value, long integer)
    {
        CZulValue* v = f.Value(value);
        f.Change(value, v->Spec()->ConvertIntegerToIndex(integer));
        return f.Get<CDecimalEditControl>("e")->GetText();
    }
    CKeywordFactory mFactory;
    CControlFramework f;
};

} // namespace

TEST(DecimalEdit, TextsFollowTheDivision)
{
    struct Case {
        const char* mValue;
        long mDivision;
        long mInteger;
        const char* mText;
    };
    // Each text is the integer divided by the division, traced through the cases. 37 / 10 gives
    // "3.7", 5 / 100 gives "0.05" and 1 / 2000 gives "0.000500". 3 / 2 gives "1.5" and 202 / 101
    // gives "2.000". A division of 1, 0 or -10 shows the integer unchanged.
    const Case cases[] = {
        {"ds.d.hundred", 10, 0, "0.0"},     {"ds.d.hundred", 10, 100, "10.0"}, {"ds.d.hundred", 10, 37, "3.7"},
        {"ds.d.hundred", 100, 5, "0.05"},   {"ds.d.big", 1000, 1234, "1.234"}, {"ds.d.big", 2000, 1, "0.000500"},
        {"ds.d.big", 2, 3, "1.5"},          {"ds.d.big", 101, 202, "2.000"},   {"ds.d.big", 1, 37, "37"},
        {"ds.d.big", 0, 37, "37"},          {"ds.d.big", -10, 37, "37"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mValue) + " / " + std::to_string(c.mDivision));
        // The division is read only when the panel is built, so each case builds its own panel.
        SDecimalPanel fresh;
        ASSERT_TRUE(fresh.Build(c.mValue, "<decimalDivision>" + std::to_string(c.mDivision) + "</decimalDivision>"))
            << fresh.f.mMonitor;
        EXPECT_EQ(fresh.Shown(c.mValue, c.mInteger), c.mText);
    }
}

TEST(DecimalEdit, TypedNumbersTakeTheLastTextNotAboveThem)
{
    SDecimalPanel panel;
    CControlFramework& f = panel.f;
    ASSERT_TRUE(panel.Build("ds.d.hundred", "<decimalDivision>10</decimalDivision>")) << f.mMonitor;
    struct Case {
        const char* mTyped;
        long mInteger;
        const char* mShown;
    };
    // Typed text is scaled by the division and moved down to an offered text within range. 2.34
    // gives 23 ("2.3"), 0.05 gives 0, -5 gives 0, and 99 is held at the top, 100 ("10.0").
    const Case cases[] = {{"2.34", 23, "2.3"}, {"7", 70, "7.0"}, {"-5", 0, "0.0"}, {"99", 100, "10.0"}, {"0.05", 0, "0.0"}};
    std::string shown = "0.0";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mTyped);
        f.mEdit.mTyped = c.mTyped;
        f.Click(5, 5);
        // The editor opens showing the text left by the previous case, starting from "0.0".
        EXPECT_EQ(f.mEdit.mInitial, shown);
        shown = c.mShown;
        EXPECT_EQ(f.Integer("ds.d.hundred"), c.mInteger);
        EXPECT_EQ(f.Get<CDecimalEditControl>("e")->GetText(), c.mShown);
    }
}

TEST(DecimalEdit, ADivisionThatIsNoNumberIsRefused)
{
    SDecimalPanel panel;
    CControlFramework& f = panel.f;
    EXPECT_FALSE(panel.Build("ds.d.hundred", "<decimalDivision>ten</decimalDivision>"));
    // The refusal names the attribute, the control type, the control name and the rejected text,
    // ending with a newline.
    EXPECT_NE(f.mMonitor.find("decimalDivision is invalid for decimalEdit. : e : ten\n"), std::string::npos)
        << f.mMonitor;
}
