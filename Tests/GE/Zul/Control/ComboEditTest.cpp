// Combo and edits: the menu tree a combo shows, its checked entry and position, the choice
// sent even when unchanged, division tables; the wheel; edits' text, the editor's rectangle and
// typed text stored within the bounds.

#include "ControlTestSupport.h"

#include "GE/Zul/Control/ZulEditDoubleControl.h"
#include "GE/Zul/Control/ZulPopComboControl.h"
#include "GE/Zul/Control/ZulPopEditControl.h"

#include <gtest/gtest.h>

namespace {

// Builds a combo's script text with a fixed field at 10,20 sized 60,12, so it spans x 10 to 70 and
// y 20 to 32 and the tests' clicks at 15,25 land inside it; value names the value reference and
// extra is appended verbatim before the closing tag.
std::string Combo(const std::string& value, const std::string& extra)
{
    return "<control><type>combo</type><name>c</name><position>10,20</position><size>60,12</size>"
           "<textWriterRef>w0</textWriterRef><valueRef>" +
           value + "</valueRef>" + extra + "</control>";
}

// Same fixed field as Combo, but named e and bound to writer w1, which the edit tests check
// reaches the pop-up editor; type picks edit or editDouble.
std::string Edit(const std::string& type, const std::string& value, const std::string& extra)
{
    return "<control><type>" + type + "</type><name>e</name><position>10,20</position><size>60,12</size>"
           "<textWriterRef>w1</textWriterRef><valueRef>" + value + "</valueRef>" + extra + "</control>";
}

// The labels of the top level of a described tree, sub-menus left out.
std::string TopLevel(const std::string& tree)
{
    std::string labels;
    // Counts bracket nesting and keeps characters only at depth zero, so
    // "Drums[a0],Bass[Synth[b0]]" gives "Drums,Bass"; commas and spaces outside brackets stay. A
    // stray ']' drives depth below zero, after which nothing more is kept.
    int depth = 0;
    for (char ch : tree) {
        if (ch == '[') {
            ++depth;
        } else if (ch == ']') {
            --depth;
        } else if (depth == 0) {
            labels += ch;
        }
    }
    return labels;
}

} // namespace

TEST(Combo, LongListsSplitIntoNumberedSubMenus)
{
    struct Case {
        const char* mExtra;
        const char* mLabels;
    };
    // The second case's offset of 1 shifts every label by one, so the groups of 25 read 1...,26...
    // while the stored index stays the same.
    const Case cases[] = {{"", " 0...,25...,50...,75..."}, {"<offsetValue>1</offsetValue>", " 1...,26...,51...,76..."}};
    for (const Case& c : cases) {
        CControlFramework f;
        ASSERT_TRUE(f.BuildPanel(Combo("vs.c.hundred", c.mExtra))) << f.mMonitor;
        f.Change("vs.c.hundred", 30);
        EXPECT_TRUE(f.Click(15, 25));
        EXPECT_EQ(TopLevel(f.mMenu.mTree), c.mLabels);
        // In both cases the checked entry is the stored index 30, not the offset label.
        EXPECT_EQ(f.mMenu.mChecked, 30);
        // Below the text area, on the screen, not relative to the mouse.
        EXPECT_EQ(f.mMenu.mWhere, GT::CPointT<long>(1010, 534));
        EXPECT_FALSE(f.mMenu.mRelative);
    }
}

TEST(Combo, AShortListIsFlatAndAChoiceIsAlwaysSent)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel(Combo("vs.c.twenty", ""))) << f.mMonitor;
    auto* c = f.Get<CZulPopComboControl>("c");
    // The recording menu returns this as the user's choice on the next pop-up.
    f.mMenu.mAnswer = 7;
    f.Click(15, 25);
    EXPECT_EQ(f.mMenu.mTree, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19");
    EXPECT_EQ(f.Index("vs.c.twenty"), 7);
    // With no string table the shown text is the chosen index itself.
    EXPECT_EQ(c->GetText(), "7");
    EXPECT_FALSE(c->IsPressed());
    EXPECT_FALSE(c->IsActive());
    // The same choice again still refreshes the views bound to it.
    f.mRedraws.Clear();
    f.Click(15, 25);
    EXPECT_TRUE(f.Redrawn(c));
    // Dismissed: nothing changes.
    f.mMenu.mAnswer = -1;
    f.Click(15, 25);
    EXPECT_EQ(f.Index("vs.c.twenty"), 7);
}

TEST(Combo, AValueOutsideTheTableIsShownClampedAndPopsUpUnchecked)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel(Combo("vs.c.ten", "<stringTableRef>three</stringTableRef>"))) << f.mMonitor;
    // Index 7 lies past the three-entry table: the text shows the last entry and the pop-up marks
    // nothing checked (-1).
    f.Change("vs.c.ten", 7);
    EXPECT_EQ(f.Get<CZulPopComboControl>("c")->GetText(), "three");
    f.Click(15, 25);
    EXPECT_EQ(f.mMenu.mTree, "one,two,three");
    EXPECT_EQ(f.mMenu.mChecked, -1);
}

TEST(Combo, ADivisionTableNamesTheSubMenus)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel(Combo("vs.c.pick", "<stringTableRef>fifteen</stringTableRef>"
                                                "<divisionStringTableRef>division</divisionStringTableRef>"
                                                "<delimiter>/</delimiter>")))
        << f.mMonitor;
    f.Click(15, 25);
    // The division table splits the fifteen entries: the first ten go under Drums, and the last
    // five are nested as Bass then Synth.
    EXPECT_EQ(f.mMenu.mTree, "Drums[a0,a1,a2,a3,a4,a5,a6,a7,a8,a9],Bass[Synth[b0,b1,b2,b3,b4]]");
    f.Change("vs.c.pick", 12);
    // Index 12 is the third entry of the second division (12 - 10 = 2), and the delimiter joins
    // the division names and the label into one path.
    EXPECT_EQ(f.Get<CZulPopComboControl>("c")->GetText(), "Bass/Synth/b2");
    f.Change("vs.c.pick", 3);
    EXPECT_EQ(f.Get<CZulPopComboControl>("c")->GetText(), "Drums/a3");
}

TEST(Combo, ButtonClickAndWheel)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel(Combo("vs.c.ten", "<bitmapRef>cbtn</bitmapRef><useWheel>2</useWheel>"))) << f.mMonitor;
    auto* c = f.Get<CZulPopComboControl>("c");
    // With a button bitmap, the right 12 pixels of the 60-wide field become the button, and the
    // text area takes the rest, from 10 to 58.
    EXPECT_EQ(c->GetButtonRect(), GT::CRectT<long>(58, 20, 70, 32));
    EXPECT_EQ(c->GetTextRect(), GT::CRectT<long>(10, 20, 58, 32));
    // Beside the button: focused, nothing opens.
    EXPECT_FALSE(f.Mouse(CZulMouseInfo::TypePress, 15, 25));
    EXPECT_TRUE(c->IsActive());
    EXPECT_EQ(f.mMenu.mCount, 0);
    // 60,25 lies inside the button, so the press is taken and the menu pops up once.
    EXPECT_TRUE(f.Mouse(CZulMouseInfo::TypePress, 60, 25));
    EXPECT_EQ(f.mMenu.mCount, 1);
    // Reversed wheel: a step up steps down.
    EXPECT_TRUE(f.Wheel(15, 25, 1000.0));
    EXPECT_EQ(f.Index("vs.c.ten"), 2);
    // A wheel turn outside the field is not taken.
    EXPECT_FALSE(f.Wheel(200, 200, 1000.0));
}

TEST(Combo, ScriptFaultsAreRefusedWithTheirLines)
{
    struct Case {
        std::string mControl;
        const char* mLine;
    };
    const Case cases[] = {
        {Combo("vs.c.pick", "<stringTableRef>fifteen</stringTableRef><divisionStringTableRef>badDivision"
                            "</divisionStringTableRef>"),
         "Summation of element count in division string table must be same as string table element count for combo "
         "control. : main.c\n"},
        {Combo("vs.c.pick", "<divisionStringTableRef>division</divisionStringTableRef>"),
         "String table must be specified when using division string table for combo control. : main.c\n"},
        {Combo("vs.c.title", ""), "Referred value type must be integer for combo control. : main.c\n"},
        {Combo("vs.c.n", "<useWheel>3</useWheel>"), "useWheel value must be [0,2] for pop control. : c : 3\n"},
        {Combo("vs.c.n", "<bitmapRef>cbtn</bitmapRef><buttonPosition>100,0</buttonPosition>"),
         "Button position is invalid for combo control. : main.c\n"},
        {"<control><type>combo</type><name>c</name><valueRef>vs.c.n</valueRef></control>",
         "There is no text writer reference for pop control. : main.c\n"},
        // Nothing to choose from: refused rather than clicked into a change later.
        {"<control><type>combo</type><name>c</name><size>9,9</size><textWriterRef>w0</textWriterRef></control>",
         "Value reference is missing for control. : main.c\n"},
        {"<control><type>edit</type><name>e</name><size>9,9</size><textWriterRef>w0</textWriterRef></control>",
         "Value reference is missing for control. : main.e\n"},
        {Edit("editDouble", "vs.c.n", "<divisionValue>0</divisionValue>"), "e divisionValue is invalid. : 0\n"},
        {Edit("editDouble", "vs.c.title", ""), "value type is not integer.\n"},
        {Edit("edit", "vs.c.n", "<textPosition>70,0</textPosition><textSize>5,5</textSize>"),
         "Text position is invalid for edit control. : main.e\n"},
    };
    // A failed build alone is not enough: the message check ties each refusal to its own cause,
    // e.g. useWheel 3 falling outside 0 to 2, or a button position of 100 outside a 60-wide field.
    for (const Case& c : cases) {
        CControlFramework f;
        EXPECT_FALSE(f.BuildPanel(c.mControl)) << c.mLine;
        EXPECT_NE(f.mMonitor.find(c.mLine), std::string::npos) << c.mLine << "\n" << f.mMonitor;
    }
}

TEST(Edit, IntegerTextAndTableEdits)
{
    struct Case {
        const char* mValue;
        const char* mExtra;
        long mStart;
        const char* mShown;
        const char* mTyped;
        long mStoredIndex;
    };
    // Each case sets the stored index, checks the shown text, types into the recorded editor and
    // checks the index stored back. With offset 1, typed 128 becomes index 127, while unreadable
    // text and -40 both end at index 0.
    const Case cases[] = {
        {"vs.c.n", "<offsetValue>1</offsetValue>", 0, "1", "128", 127},
        {"vs.c.n", "<offsetValue>1</offsetValue>", 0, "1", "abc", 0},
        {"vs.c.n", "<offsetValue>1</offsetValue>", 9, "10", "-40", 0},
        {"vs.c.ten", "<stringTableRef>numbers</stringTableRef>", 1, "3", "8", 3},
        {"vs.c.ten", "<stringTableRef>numbers</stringTableRef>", 1, "3", "100", 4},
    };
    for (const Case& c : cases) {
        CControlFramework f;
        ASSERT_TRUE(f.BuildPanel(Edit("edit", c.mValue, c.mExtra))) << f.mMonitor;
        f.Change(c.mValue, c.mStart);
        auto* e = f.Get<CZulPopEditControl>("e");
        EXPECT_EQ(e->GetText(), c.mShown);
        f.mEdit.mTyped = c.mTyped;
        EXPECT_TRUE(f.Click(15, 25));
        EXPECT_EQ(f.mEdit.mInitial, c.mShown);
        // The editor is placed exactly over the 60 by 12 field.
        EXPECT_EQ(f.mEdit.mRect, GT::CRectT<long>(10, 20, 70, 32)) << "the box over the field";
        EXPECT_EQ(f.mEdit.mWriter, "w1");
        EXPECT_EQ(f.Index(c.mValue), c.mStoredIndex) << c.mTyped;
        // Focus is not kept after the edit closes.
        EXPECT_FALSE(e->IsActive());
    }
    // Cancelled: nothing changes.
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel(Edit("edit", "vs.c.n", "")));
    // The recording editor then returns false without touching the result.
    f.mEdit.mAccept = false;
    f.mEdit.mTyped = "5";
    f.Click(15, 25);
    // 64 is the value vs.c.n holds after the build, since nothing changed it before the cancelled
    // edit.
    EXPECT_EQ(f.Integer("vs.c.n"), 64);
}

TEST(Edit, TextIsCutOrPaddedAndCharactersKeptWithinTheBounds)
{
    struct Case {
        std::string mTyped;
        std::string mStored;
    };
    // vs.c.title holds four characters: shorter text is padded with spaces, longer text is cut,
    // and the byte 0xC3, outside plain ASCII, is stored as a space.
    const Case cases[] = {{"ab", "ab  "}, {"abcdef", "abcd"}, {std::string("a\xC3") + "b", "a b "}};
    for (const Case& c : cases) {
        CControlFramework f;
        ASSERT_TRUE(f.BuildPanel(Edit("edit", "vs.c.title", ""))) << f.mMonitor;
        EXPECT_EQ(f.Get<CZulPopEditControl>("e")->GetText(), "Song");
        f.mEdit.mTyped = c.mTyped;
        f.Click(15, 25);
        EXPECT_EQ(f.Value("vs.c.title")->GetString(), c.mStored);
    }
}

TEST(EditDouble, ShowsAndReadsDecimals)
{
    struct Case {
        const char* mExtra;
        long mStart;
        const char* mShown;
        const char* mTyped;
        long mStored;
    };
    // With division 10 and precision 1, index 125 shows as 12.5 and typed 3.14 stores 31, while
    // negative input ends at 0. Offset 5 shows (125 + 5) / 10 = 13.0 and reads 13.0 back as 125.
    // Without precision the text has no decimals, and nan and 1e300 end at 0 and 127.
    const Case cases[] = {
        {"<divisionValue>10</divisionValue><precision>1</precision>", 125, "12.5", "3.14", 31},
        {"<divisionValue>10</divisionValue><precision>1</precision>", 125, "12.5", "-0.05", 0},
        {"<divisionValue>10</divisionValue><precision>1</precision><offsetValue>5</offsetValue>", 125, "13.0", "13.0",
         125},
        {"<divisionValue>10</divisionValue>", 125, "12", "nan", 0},
        {"<divisionValue>10</divisionValue>", 125, "12", "1e300", 127},
    };
    for (const Case& c : cases) {
        CControlFramework f;
        ASSERT_TRUE(f.BuildPanel(Edit("editDouble", "vs.c.n", c.mExtra))) << f.mMonitor;
        f.Change("vs.c.n", c.mStart);
        EXPECT_EQ(f.Get<CZulEditDoubleControl>("e")->GetText(), c.mShown);
        f.mEdit.mTyped = c.mTyped;
        f.Click(15, 25);
        EXPECT_EQ(f.Integer("vs.c.n"), c.mStored) << c.mTyped;
    }
}
