// The editor's combo and the entity selection combos: their rows, their menus through the
// recording menu, the guarded cache update with its model hook, hidden text and refusals.

#include "General/Com/Controls/ComboControl.h"

#include "KeywordFactory.h"
#include "Tests/GE/Zul/Control/ControlTestSupport.h"

#include "General/Com/Arrange.h"
#include "General/Com/DrumKit.h"
#include "General/Com/Pattern.h"
#include "General/Com/Preset.h"
#include "General/Com/Song.h"

#include <gtest/gtest.h>

namespace {

// The value tree the combos bind to: one int2x7 value "big", ranging from 0 to 16383 and reached
// as cs.k.big. The range is wide enough for every row index the tests write, up to 326 for the 327
// preset patterns.
const char* kValues = "<structType><type>Combo</type><name>k</name><address>00 00 00 00</address>"
                      "<value><type>int2x7</type><name>big</name><range>0,16383</range><default>0</default></value>"
                      "</structType><structType><type>ComboRoot</type><name>cs</name><address>60 00 00 00</address>"
                      "<struct><type>Combo</type></struct></structType><struct><type>ComboRoot</type></struct>";

// What the getters of the test combos hand out; set by each test.
struct SSources {
    // A null pointer here makes the matching getter report no collection. Each test points these
    // at its own locals, which must outlive the panel built over them.
    const CPatterns* mPresetPatterns = nullptr;
    const CPatterns* mSongPatterns = nullptr;
    const CArranges* mSongArranges = nullptr;
    const CDrumKits* mKits = nullptr;
    // Copied into the kit getter's out-parameter even when the kit pointer is null. The rows test
    // shows it choosing between "S" and "P" row prefixes.
    bool mKitsFromSong = false;
    // Only the song pattern getter counts its calls, so the cache test can see how often one
    // update reads the collection.
    int mGetterCalls = 0;
};
// The getters are const overrides on combos that the factory constructs, so a global is the only
// way to reach them. SComboPanel resets it when it is built and when it goes, so no test sees
// another test's pointers.
SSources gSources;

// Counts the model hook's calls; asked to, runs one nested cache update from inside it.
template <class TBase> class CCounting : public TBase {
public:
    // Records the text at the moment of the hook, so tests can check that the text was already
    // updated before the model was told.
    void UpdateModel() override
    {
        ++mModelCalls;
        mTextInModel = this->GetText();
        // mNest is cleared before the nested UpdateCache. If that update reached this hook again,
        // it could not start a third one. The cache test expects the call count to rise by one
        // only.
        if (mNest) {
            mNest = false;
            this->UpdateCache();
        }
    }
    int mModelCalls = 0;
    bool mNest = false;
    std::string mTextInModel;
};

// Only the pattern getter is overridden. The arrange combo below overrides nothing, yet the rows
// test expects 50 rows named after a default CPreset's arranges.
class CPresetPatternCombo : public CCounting<ASelectPresetPatternCombo> {
public:
    const CPatterns* GetPresetPatterns() const override { return gSources.mPresetPatterns; }
};
class CPresetArrangeCombo : public CCounting<ASelectPresetArrangeCombo> {};
class CSongPatternCombo : public CCounting<ASelectSongPatternCombo> {
public:
    const CPatterns* GetSongPatterns() const override
    {
        ++gSources.mGetterCalls;
        return gSources.mSongPatterns;
    }
};
class CSongArrangeCombo : public CCounting<ASelectSongArrangeCombo> {
public:
    const CArranges* GetSongArranges() const override { return gSources.mSongArranges; }
};
class CDrumKitCombo : public CCounting<ASelectDrumKitCombo> {
public:
    // fromSong is written before the return, so the combo reads it together with the collection.
    const CDrumKits* GetDrumKits(bool& fromSong) const override
    {
        fromSong = gSources.mKitsFromSong;
        return gSources.mKits;
    }
};

struct SComboPanel {
    SComboPanel()
    {
        // The reset happens before Build, because building the combo already calls the getters.
        gSources = SSources();
        // Each counting subclass is registered under its base type's keyword, so "combo",
        // "selectSongPattern" and the others build test subclasses that the tests can cast to with
        // As.
        mFactory.Add<CCounting<CComboControl>>(CComboControl::Type())
            .Add<CPresetPatternCombo>(ASelectPresetPatternCombo::Type())
            .Add<CPresetArrangeCombo>(ASelectPresetArrangeCombo::Type())
            .Add<CSongPatternCombo>(ASelectSongPatternCombo::Type())
            .Add<CSongArrangeCombo>(ASelectSongArrangeCombo::Type())
            .Add<CDrumKitCombo>(ASelectDrumKitCombo::Type());
    }
    // Clearing the sources again keeps pointers to a finished test's locals from reaching the next
    // panel.
    ~SComboPanel() { gSources = SSources(); }
    // One combo "c" of the keyword at (10, 20), 60 x 12, over cs.k.big.
    bool Build(const std::string& type, const std::string& extra = "")
    {
        // Returns false if the fixture fails to parse or the root panel fails to open; the reason
        // is left in f.mMonitor, which the assertions print.
        return f.Build(ReadViewFixture("Controls/Base.xml") + kValues +
                       "<panelType><type>M</type><name>main</name><size>400,300</size><control><type>" + type +
                       "</type><name>c</name><position>10,20</position><size>60,12</size>"
                       "<textWriterRef>w0</textWriterRef><valueRef>cs.k.big</valueRef>" +
                       extra + "</control></panelType><panel><type>M</type></panel>") &&
               f.mViews->OpenRootPanel("main");
    }
    CComboControl* Combo() const { return f.Get<CComboControl>("c"); }
    template <class T> T* As() const { return f.Get<T>("c"); }
    // Returns a reference into the combo's own name table, so it is valid only while the panel
    // lives.
    const std::vector<std::string>& Rows() const { return Combo()->GetNameTable().GetElements(); }

    CKeywordFactory mFactory;
    CControlFramework f;
};

// How many leaves each sub-menu of a described menu tree holds, in order.
std::vector<std::string> SubMenuSizes(const std::string& tree)
{
    // Reads a menu description in which brackets enclose a sub-menu and commas separate leaves.
    // The result is returned as strings so it compares directly with the expected vectors.
    std::vector<std::string> sizes;
    int depth = 0;
    int leaves = 0;
    for (char ch : tree) {
        if (ch == '[') {
            ++depth;
            // A sub-menu with n leaves holds n - 1 commas, so the count starts at 1. For example,
            // "[a,b],[c]" gives {"2", "1"}.
            leaves = 1;
        } else if (ch == ']') {
            --depth;
            sizes.push_back(std::to_string(leaves));
        } else if (ch == ',' && depth > 0) {
            ++leaves;
        }
    }
    return sizes;
}

// Names are 1-based: NamedPatterns(3, "p") names p1, p2 and p3. This is why the song rows run from
// "S001 : p1" to "S100 : p100".
CPatterns NamedPatterns(long count, const std::string& prefix)
{
    CPatterns patterns(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        patterns[static_cast<std::size_t>(i)].SetName(prefix + std::to_string(i + 1));
    }
    return patterns;
}

} // namespace

TEST(ComboRows, EachComboNumbersItsEntities)
{
    const CPreset preset;
    const CSong song(preset);
    CDrumKits kits(3);
    kits[0].SetName("Rock");
    // The trailing space and the empty name both survive into the rows, as "P2 : Jazz " and "P3 :
    // " show.
    kits[1].SetName("Jazz ");
    kits[2].SetName("");
    struct Case {
        const char* mType;
        std::size_t mCount;
        std::string mFirst;
        std::string mLast;
    };
    // The number width follows the expected data: 327 and 100 rows get three digits, 50 rows get
    // two, and 5 and 3 rows get one.
    const Case cases[] = {
        {"selectPresetPattern", 327, "P001 : " + preset.GetPatterns().front().GetName(),
         "P327 : " + preset.GetPatterns().back().GetName()},
        {"selectPresetArrange", 50, "P01 : " + preset.GetArranges().front().GetName(),
         "P50 : " + preset.GetArranges().back().GetName()},
        {"selectSongPattern", 100, "S001 : p1", "S100 : p100"},
        {"selectSongArrange", 5, "S1 : " + song.GetArranges().front().GetName(),
         "S5 : " + song.GetArranges().back().GetName()},
        {"selectDrumKit", 3, "S1 : Rock", "S3 : "},
    };
    const CPatterns songPatterns = NamedPatterns(100, "p");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mType);
        SComboPanel panel;
        gSources.mPresetPatterns = &preset.GetPatterns();
        gSources.mSongPatterns = &songPatterns;
        gSources.mSongArranges = &song.GetArranges();
        gSources.mKits = &kits;
        // With the kits marked as coming from the song, the kit rows read "S1 : Rock" and onward.
        gSources.mKitsFromSong = true;
        ASSERT_TRUE(panel.Build(c.mType)) << panel.f.mMonitor;
        EXPECT_EQ(panel.Combo()->GetType(), c.mType);
        ASSERT_EQ(panel.Rows().size(), c.mCount);
        EXPECT_TRUE(panel.Combo()->IsNameTableInUse());
        EXPECT_EQ(panel.Rows().front(), c.mFirst);
        EXPECT_EQ(panel.Rows().back(), c.mLast);
    }
    // The preset library's kits read "P".
    SComboPanel panel;
    gSources.mKits = &kits;
    // The fresh panel has reset gSources, so mKitsFromSong is false and the same kits read "P".
    ASSERT_TRUE(panel.Build("selectDrumKit")) << panel.f.mMonitor;
    EXPECT_EQ(panel.Rows(), (std::vector<std::string>{"P1 : Rock", "P2 : Jazz ", "P3 : "}));
}

TEST(ComboRows, MissingCollections)
{
    // No collection: an empty table in use; the kit combo keeps the rows it had.
    for (const char* type : {"selectPresetPattern", "selectSongPattern", "selectSongArrange"}) {
        SCOPED_TRACE(type);
        SComboPanel panel;
        ASSERT_TRUE(panel.Build(type)) << panel.f.mMonitor;
        // For these three combos, a null collection still leaves a name table in use, with no
        // rows.
        EXPECT_TRUE(panel.Combo()->IsNameTableInUse());
        EXPECT_TRUE(panel.Rows().empty());
    }
    SComboPanel panel;
    ASSERT_TRUE(panel.Build("selectDrumKit")) << panel.f.mMonitor;
    // Built with no kits, the kit combo has not put its name table in use at all.
    EXPECT_FALSE(panel.Combo()->IsNameTableInUse());
    CDrumKits kits(2);
    gSources.mKits = &kits;
    // Changing the value runs a cache update, which now finds two unnamed kits, giving "P1 : " and
    // "P2 : ".
    panel.f.Change("cs.k.big", 1);
    EXPECT_EQ(panel.Rows(), (std::vector<std::string>{"P1 : ", "P2 : "}));
    const CDrumKits none;
    gSources.mKits = &none;
    // An empty kit collection leaves the previous two rows in place, and so does a null one below.
    panel.f.Change("cs.k.big", 0);
    EXPECT_EQ(panel.Rows().size(), 2u);
    gSources.mKits = nullptr;
    panel.f.Change("cs.k.big", 1);
    EXPECT_EQ(panel.Rows().size(), 2u);
    EXPECT_TRUE(panel.Combo()->IsNameTableInUse());
}

TEST(ComboMenu, RowsSplitIntoSubMenusAndTheCurrentRowIsMarked)
{
    const CPreset preset;
    const CPatterns songPatterns = NamedPatterns(100, "p");
    CDrumKits kits(5);
    struct Case {
        const char* mType;
        std::vector<std::string> mSubMenus;
        long mLeaves; // of a flat menu
    };
    // The 327 preset patterns split into ten sub-menus of 30 and one of 27 (10 × 30 + 27 = 327).
    // The 100 song patterns split into four of 25, and the five kits stay in one flat menu.
    const Case cases[] = {
        {"selectPresetPattern",
         {"30", "30", "30", "30", "30", "30", "30", "30", "30", "30", "27"},
         0},
        {"selectSongPattern", {"25", "25", "25", "25"}, 0},
        {"selectDrumKit", {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mType);
        SComboPanel panel;
        gSources.mPresetPatterns = &preset.GetPatterns();
        gSources.mSongPatterns = &songPatterns;
        gSources.mKits = &kits;
        ASSERT_TRUE(panel.Build(c.mType)) << panel.f.mMonitor;
        // Index 3 becomes the checked entry in each menu.
        panel.f.Change("cs.k.big", 3);
        // The point (15, 25) lies inside the combo placed at (10, 20) with size 60 × 12.
        EXPECT_TRUE(panel.f.Click(15, 25));
        EXPECT_EQ(panel.f.mMenu.mCount, 1);
        EXPECT_EQ(SubMenuSizes(panel.f.mMenu.mTree), c.mSubMenus);
        if (c.mLeaves > 0) {
            EXPECT_EQ(panel.f.mMenu.mTree, "P1 : ,P2 : ,P3 : ,P4 : ,P5 : ");
        }
        EXPECT_EQ(panel.f.mMenu.mChecked, 3);
        EXPECT_EQ(panel.f.mMenu.mWhere, GT::CPointT<long>(1010, 534));
        // After the menu returns, the combo is not left in its pressed state.
        EXPECT_FALSE(panel.Combo()->IsPressed());
    }
}

TEST(ComboMenu, ChoosingAndCancelling)
{
    const CPatterns songPatterns = NamedPatterns(100, "p");
    SComboPanel panel;
    gSources.mSongPatterns = &songPatterns;
    ASSERT_TRUE(panel.Build("selectSongPattern")) << panel.f.mMonitor;
    auto* combo = panel.As<CSongPatternCombo>();
    panel.f.Change("cs.k.big", 4);
    // Index 4 shows the fifth row, because the rows are numbered from 1.
    EXPECT_EQ(combo->GetText(), "S005 : p5");
    const int calls = combo->mModelCalls;

    // An answer of -1 cancels the menu: the value stays at 4 and the model hook does not run.
    panel.f.mMenu.mAnswer = -1;
    panel.f.Click(15, 25);
    EXPECT_EQ(panel.f.Index("cs.k.big"), 4);
    EXPECT_EQ(combo->mModelCalls, calls);

    // The current row again: written again, and the model hook runs again.
    panel.f.mMenu.mAnswer = 4;
    panel.f.Click(15, 25);
    EXPECT_EQ(panel.f.Index("cs.k.big"), 4);
    EXPECT_EQ(combo->mModelCalls, calls + 1);

    panel.f.mMenu.mAnswer = 9;
    panel.f.Click(15, 25);
    // Choosing row 9 writes index 9, and the text becomes the tenth row, "S010 : p10".
    EXPECT_EQ(panel.f.Index("cs.k.big"), 9);
    EXPECT_EQ(combo->mModelCalls, calls + 2);
    EXPECT_EQ(combo->GetText(), "S010 : p10");
}

TEST(ComboMenu, AnExplicitRowCountMarksOnlyARowInside)
{
    SComboPanel panel;
    ASSERT_TRUE(panel.Build("combo")) << panel.f.mMonitor;
    struct Case {
        long mCurrent;
        long mMarked;
    };
    for (const Case& c : {Case{2, 2}, Case{-1, -1}, Case{5, -1}, Case{6, -1}}) {
        SCOPED_TRACE(c.mCurrent);
        panel.f.mMenu.mAnswer = -1;
        // A plain combo given an explicit count of 5 shows the rows "0" to "4". The current index
        // is checked only when it lies between 0 and 4, so -1, 5 and 6 mark nothing.
        panel.Combo()->DoPopup(5, c.mCurrent);
        EXPECT_EQ(panel.f.mMenu.mTree, "0,1,2,3,4");
        EXPECT_EQ(panel.f.mMenu.mChecked, c.mMarked);
    }
    panel.f.mMenu.mAnswer = 3;
    // The answer is written whatever current index was passed in.
    panel.Combo()->DoPopup(5, 0);
    EXPECT_EQ(panel.f.Index("cs.k.big"), 3);
}

TEST(ComboCache, ANestedUpdateDoesNothingButTheSongRowsAreStillRebuilt)
{
    CPatterns songPatterns = NamedPatterns(100, "p");
    SComboPanel panel;
    gSources.mSongPatterns = &songPatterns;
    ASSERT_TRUE(panel.Build("selectSongPattern")) << panel.f.mMonitor;
    auto* combo = panel.As<CSongPatternCombo>();
    const int calls = combo->mModelCalls;
    const int getterCalls = gSources.mGetterCalls;
    // The slot is renamed in place after the build, without telling the combo.
    songPatterns[2].SetName("new");
    // The hook will start a second UpdateCache from inside the first one.
    combo->mNest = true;
    panel.f.Change("cs.k.big", 2);
    // The hook ran once, so the nested update returned before reaching it.
    EXPECT_EQ(combo->mModelCalls, calls + 1);
    // The getter was read twice, once by the outer update and once by the nested one, so the
    // nested update still rebuilds the rows.
    EXPECT_EQ(gSources.mGetterCalls, getterCalls + 2);
    // The text is printed from the rows as they stand now: a slot renamed shows its new name.
    EXPECT_EQ(combo->GetText(), "S003 : new");
    EXPECT_EQ(panel.Rows()[2], "S003 : new");
}

TEST(ComboDraw, HiddenTextLeavesOnlyTheButton)
{
    for (const bool drawText : {true, false}) {
        SCOPED_TRACE(drawText);
        SComboPanel panel;
        // The attribute is given only for the hidden case; by default the text is drawn.
        ASSERT_TRUE(panel.Build("combo", drawText ? "" : "<isDrawText>0</isDrawText>")) << panel.f.mMonitor;
        EXPECT_EQ(panel.Combo()->IsDrawText(), drawText);
        panel.f.Change("cs.k.big", 7);
        panel.f.Draw(panel.Combo());
        // mLines counts the text lines drawn: one with text shown, none with text hidden.
        EXPECT_EQ(panel.f.mDraws.mLines.size(), drawText ? 1u : 0u);
        // Pressing still pops up the menu, and a choice still changes the value.
        panel.f.mMenu.mAnswer = 2;
        panel.f.Click(15, 25);
        EXPECT_EQ(panel.f.Index("cs.k.big"), 2);
        panel.f.Draw(panel.Combo());
        EXPECT_EQ(panel.f.mDraws.mLines.size(), drawText ? 1u : 0u);
    }
}

TEST(ComboDraw, AnIsDrawTextThatIsNoNumberIsRefused)
{
    SComboPanel panel;
    EXPECT_FALSE(panel.Build("selectSongPattern", "<isDrawText>no</isDrawText>"));
    // The first 52 characters cover the attribute, the control type, the control name "c" and the
    // first letter of the refused text.
    EXPECT_EQ(panel.f.mMonitor.substr(0, 52), "isDrawText is invalid for selectSongPattern. : c : n");
}
