// The display control: text with unit, pictorial top indexes, typed text read back as a
// number or as the nearest table entry, and the tolerant text ordering and distance.

#include "ControlTestSupport.h"

#include "GE/Zul/Control/ZulDisplay.h"

#include <gtest/gtest.h>

namespace {

// Fixed 40 by 16 field at 10,20, so the text rectangle that is drawn and handed to the editor is
// 10,20,50,36.
std::string Display(const std::string& value, const std::string& extra)
{
    return "<control><type>display</type><name>d</name><position>10,20</position><size>40,16</size>"
           "<textWriterRef>w0</textWriterRef><valueRef>" +
           value + "</valueRef>" + extra + "</control>";
}

} // namespace

TEST(Display, DistanceAndOrdering)
{
    // The expected distances show a changed letter costing 2 while each extra letter costs 1, and
    // letter case is ignored.
    EXPECT_EQ(CZulDisplayControl::GetDistance("abc", "abd"), 2);
    EXPECT_EQ(CZulDisplayControl::GetDistance("abc", "abcde"), 2);
    EXPECT_EQ(CZulDisplayControl::GetDistance("ABC", "abc"), 0);
    // Digit strings compare by number, numbers sort before words, and words differing only in case
    // are neither less than the other.
    EXPECT_TRUE(CZulDisplayControl::StringLess("9", "10"));
    EXPECT_TRUE(CZulDisplayControl::StringLess("10", "apple"));
    EXPECT_FALSE(CZulDisplayControl::StringLess("Apple", "apple"));
    EXPECT_FALSE(CZulDisplayControl::StringLess("apple", "Apple"));
    // An empty table yields -1.
    EXPECT_EQ(CZulDisplayControl::FindString("x", {}), -1);
    const std::vector<std::string> speeds = {"Off", "Slow", "Fast"};
    struct Case {
        const char* mText;
        long mIndex;
    };
    // Prefixes such as "fas" find their entry, and texts that match nothing, such as "zzz", still
    // yield an index rather than -1.
    for (const Case& c : {Case{"fas", 2}, Case{"slew", 1}, Case{"zzz", 1}, Case{"a", 2}, Case{"off", 0}}) {
        EXPECT_EQ(CZulDisplayControl::FindString(c.mText, speeds), c.mIndex) << c.mText;
    }
}

TEST(Display, NumbersWithUnitAndBack)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel(Display("vs.c.n", "<offsetValue>1</offsetValue><unit> dB</unit>"))) << f.mMonitor;
    auto* d = f.Get<CZulDisplayControl>("d");
    f.Change("vs.c.n", 9);
    // With offset 1, index 9 shows as 10, and the unit is added only when drawn, not to the text.
    EXPECT_EQ(d->GetText(), "10");
    f.Draw(d);
    EXPECT_EQ(f.mDraws.mLines, std::vector<std::string>{"text w0 10,20,50,36 10 dB"});
    f.Change("vs.c.n", 0);
    f.mEdit.mTyped = "10";
    EXPECT_TRUE(f.Click(15, 25));
    // The editor starts from the shown number 1 (index 0 plus the offset) without the unit, and
    // typed 10 is stored back as index 9.
    EXPECT_EQ(f.mEdit.mInitial, "1");
    EXPECT_EQ(f.mEdit.mRect, GT::CRectT<long>(10, 20, 50, 36)) << "the box over the field";
    EXPECT_EQ(f.Integer("vs.c.n"), 9);
    EXPECT_FALSE(d->IsActive());
    // Cancelled: unchanged, nothing sent, no focus kept.
    f.mEdit.mAccept = false;
    f.mRedraws.Clear();
    f.Click(15, 25);
    EXPECT_EQ(f.Integer("vs.c.n"), 9);
    // A cancelled edit triggers no redraw of the control.
    EXPECT_FALSE(f.Redrawn(d));
    EXPECT_FALSE(d->IsActive());
}

TEST(Display, PictorialTopIndexes)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel(Display("vs.c.n", "<pictorialBitmapRef>pic2</pictorialBitmapRef>"
                                               "<pictorialStringTableRef>pictures</pictorialStringTableRef>")))
        << f.mMonitor;
    auto* d = f.Get<CZulDisplayControl>("d");
    struct Case {
        long mIndex;
        long mState;
        const char* mText;
    };
    // Only the top two indexes map to the two pictorial states and their names; 125, below them,
    // shows as a number with state -1.
    for (const Case& c : {Case{125, -1, "125"}, Case{126, 0, "Sine"}, Case{127, 1, "Square"}}) {
        f.Change("vs.c.n", c.mIndex);
        EXPECT_EQ(d->GetPictorialState(), c.mState) << c.mIndex;
        EXPECT_EQ(d->GetText(), c.mText) << c.mIndex;
    }
    // A number takes the numeric way, a word the nearest pictorial entry on the top indexes.
    struct Typed {
        const char* mText;
        long mIndex;
    };
    // SetValueText alone stores the value; no pop-up is involved.
    for (const Typed& t : {Typed{"42", 42}, Typed{"squ", 127}, Typed{"sin", 126}}) {
        d->SetValueText(t.mText);
        EXPECT_EQ(f.Index("vs.c.n"), t.mIndex) << t.mText;
    }
}

TEST(Display, StringTablesAndStrings)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel(Display("vs.c.ten", "<stringTableRef>speeds</stringTableRef>") +
                             "<control><type>display</type><name>s</name><position>10,60</position><size>40,16</size>"
                             "<textWriterRef>w0</textWriterRef><valueRef>vs.c.title</valueRef></control>"))
        << f.mMonitor;
    auto* d = f.Get<CZulDisplayControl>("d");
    for (const auto& [text, index] : std::vector<std::pair<std::string, long>>{{"fas", 2}, {"slew", 1}, {"zzz", 1}}) {
        d->SetValueText(text);
        EXPECT_EQ(f.Index("vs.c.ten"), index) << text;
    }
    // The last text set was "zzz", which chose index 1.
    EXPECT_EQ(d->GetText(), "Slow");
    f.Get<CZulDisplayControl>("s")->SetValueText("ab");
    // The string value is four characters long, so "ab" is stored padded with two spaces.
    EXPECT_EQ(f.Value("vs.c.title")->GetString(), "ab  ");
}

TEST(Display, Refusals)
{
    struct Case {
        std::string mControl;
        const char* mLine;
    };
    const Case cases[] = {
        {Display("vs.c.n", "<pictorialStringTableRef>pictures</pictorialStringTableRef>"),
         "The pictorial bitmap reference is necessary for pictorial string table on display control. : main.d\n"},
        {Display("vs.c.n", "<pictorialBitmapRef>pic3</pictorialBitmapRef>"
                           "<pictorialStringTableRef>pictures</pictorialStringTableRef>"),
         "'Pictorial bitmap state count and pictorial string table element count must be same for display control. "
         ": main.d\n"},
        {Display("vs.c.n", "<pictorialBitmapRef>none</pictorialBitmapRef>"),
         "Unable to find pictorial bitmap for display control. : d : none.\n"},
        {Display("vs.c.n", "<textPosition>50,0</textPosition><textSize>4,4</textSize>"),
         "Text position is invalid for display control. : main.d\n"},
    };
    // Each refusal builds on its own and must leave its own message in the monitor; for instance,
    // text position 50,0 lies past the 40-wide field.
    for (const Case& c : cases) {
        CControlFramework f;
        EXPECT_FALSE(f.BuildPanel(c.mControl)) << c.mLine;
        EXPECT_NE(f.mMonitor.find(c.mLine), std::string::npos) << c.mLine << "\n" << f.mMonitor;
    }
}
