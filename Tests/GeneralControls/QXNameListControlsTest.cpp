// The entity name lists: the rows each list builds from its sources, the row a list opens at,
// the hooks a subclass sees, and the rows in view.

#include "General/Com/Controls/QXNameListControls.h"

#include "KeywordFactory.h"
#include "Tests/GE/Zul/Control/ControlTestSupport.h"

#include "General/Com/Preset.h"
#include "General/Com/Song.h"
#include "General/Verso/QXReader.h"

#include <gtest/gtest.h>

namespace {

// Values of the name list: first and end both default to 1, and open is 0 until Open sets it to 1,
// which meets the modal panel's open condition.
const char* kNameListValues =
    "<structType><type>Names</type><name>l</name><address>00 00 00 00</address>"
    "<value><type>int2x7</type><name>first</name><range>0,1000</range><default>1</default></value>"
    "<value><type>int2x7</type><name>end</name><range>0,1000</range><default>1</default></value>"
    "<value><type>int2x7</type><name>current</name><range>0,1000</range><default>0</default></value>"
    "<value><type>int2x7</type><name>top</name><range>0,1000</range><default>0</default></value>"
    "<value><type>int2x7</type><name>bottom</name><range>0,1000</range><default>0</default></value>"
    "<value><type>int1x7</type><name>open</name><range>0,1</range><default>0</default></value>"
    "</structType><structType><type>NamesRoot</type><name>nl</name><address>70 00 00 00</address>"
    "<struct><type>Names</type></struct></structType><struct><type>NamesRoot</type></struct>";

// The sources of the test lists; set by each test.
struct SListSources {
    // A null pointer means that source is left out of the list.
    const CQXCollection* mPreset = nullptr;
    const CQXCollection* mSong = nullptr;
    const CSongInfos* mSongs = nullptr;
};
// Global because the factory builds the list subclasses with no constructor arguments, so their
// source getters can only read from here.
SListSources gListSources;

// Records the hooks' calls.
template <class TBase> class CRecorded : public TBase {
public:
    // Records each row handed over without calling the base, so the list's own behaviour is judged
    // by the values and rows alone.
    void SetCurrentRow(long row) override { mRows.push_back(row); }
    void HandleDblClk() override { ++mDoubleClicks; }
    std::vector<long> mRows;
    int mDoubleClicks = 0;
};

// Each list subclass answers its source getters from gListSources, so a test chooses sources
// before opening the list.
class CPatternList : public CRecorded<APatternNameListControl> {
public:
    const CQXCollection* GetPreset() const override { return gListSources.mPreset; }
    const CQXCollection* GetSong() const override { return gListSources.mSong; }
};
class CArrangeList : public CRecorded<AArrangeNameListControl> {
public:
    const CQXCollection* GetPreset() const override { return gListSources.mPreset; }
    const CQXCollection* GetSong() const override { return gListSources.mSong; }
};
class CDrumKitList : public CRecorded<ADrumKitNameListControl> {
public:
    const CQXCollection* GetPreset() const override { return gListSources.mPreset; }
    const CQXCollection* GetSong() const override { return gListSources.mSong; }
};
class CSongList : public CRecorded<ASongNameListControl> {
public:
    // The song list reads only the song infos, not the preset or song collections.
    const CSongInfos* GetSongInfos() const override { return gListSources.mSongs; }
};

// A modal panel, opened by "nl.l.open", with one list "l" of the keyword at (0, 0), 200 x 220,
// rows 20 high: a header and 10 rows in view.
struct SListPanel {
    SListPanel()
    {
        // Reset both here and in the destructor, so pointers to one test's locals never reach a
        // later panel.
        gListSources = SListSources();
        mFactory.Add<CPatternList>(APatternNameListControl::Type())
            .Add<CArrangeList>(AArrangeNameListControl::Type())
            .Add<CDrumKitList>(ADrumKitNameListControl::Type())
            .Add<CSongList>(ASongNameListControl::Type());
    }
    ~SListPanel() { gListSources = SListSources(); }
    bool Build(const std::string& type)
    {
        // Build succeeds only when the XML builds, panel main opens, and the modal panel's control
        // l is an ANameListControl.
        return f.Build(ReadViewFixture("Controls/Base.xml") + kNameListValues +
                       "<panelType><type>M</type><name>main</name><size>400,300</size></panelType>"
                       "<panelType><type>N</type><name>modal</name><size>400,300</size>"
                       "<openCondition>nl.l.open</openCondition><control><type>" +
                       type +
                       "</type><name>l</name><position>0,0</position><size>200,220</size><rowHeight>20</rowHeight>"
                       "<columnWidths>50</columnWidths>"
                       "<textWriterRef>w0</textWriterRef><headerWriterRef>w1</headerWriterRef>"
                       "<currentWriterRef>w2</currentWriterRef><selectWriterRef>w3</selectWriterRef>"
                       "<inactiveCurrentWriterRef>w2</inactiveCurrentWriterRef>"
                       "<inactiveSelectWriterRef>w3</inactiveSelectWriterRef>"
                       "<firstRowValueRef>nl.l.first</firstRowValueRef><lastRowValueRef>nl.l.end</lastRowValueRef>"
                       "<currentRowValueRef>nl.l.current</currentRowValueRef>"
                       "<firstVisibleRowValueRef>nl.l.top</firstVisibleRowValueRef>"
                       "<lastVisibleRowValueRef>nl.l.bottom</lastVisibleRowValueRef></control></panelType>"
                       "<panel><type>M</type></panel><panel><type>N</type></panel>") &&
               f.mViews->OpenRootPanel("main") && List() != nullptr;
    }
    void Open(long initialRow = -1)
    {
        // The initial row is set before open changes to 1, so the list can apply it as the modal
        // panel opens.
        List()->SetInitialRow(initialRow);
        f.Change("nl.l.open", 1);
    }
    // Null when the control is missing or is not a name list.
    ANameListControl* List() const { return dynamic_cast<ANameListControl*>(f.Control("modal.l")); }
    template <class T> T* As() const { return dynamic_cast<T*>(List()); }
    // Mouse records go to the modal panel's window.
    bool Mouse(int type, long x, long y, int modifiers = 0)
    {
        CZulMouseInfo info(type, GT::CPointT<long>(x, y), modifiers);
        return f.Root(1).HandleMouse(&info);
    }
    void Click(long x, long y, int modifiers = 0)
    {
        Mouse(CZulMouseInfo::TypePress, x, y, modifiers);
        Mouse(CZulMouseInfo::TypeRelease, x, y, modifiers);
    }
    long Current() const { return f.Integer("nl.l.current"); }
    long Top() const { return f.Integer("nl.l.top"); }
    // The rows the list handed its subclass, whatever its keyword.
    const std::vector<long>& RowsSeen() const
    {
        // Tries each recorded type in turn; a list of none of them falls through to the song list
        // cast.
        if (auto* l = As<CPatternList>()) {
            return l->mRows;
        }
        if (auto* l = As<CArrangeList>()) {
            return l->mRows;
        }
        if (auto* l = As<CDrumKitList>()) {
            return l->mRows;
        }
        return As<CSongList>()->mRows;
    }

    CKeywordFactory mFactory;
    CControlFramework f;
};

CSongInfos MakeSongs(std::initializer_list<const char*> names)
{
    // Each info carries only a name, and the order of names is kept.
    CSongInfos infos;
    for (const char* name : names) {
        CSong::CInfo info;
        info.SetName(name);
        infos.push_back(info);
    }
    return infos;
}

} // namespace

TEST(NameLists, RowsOfEachList)
{
    const CPreset preset;
    CSong song(preset);
    song.GetPatterns()[0].SetName("Intro");
    song.GetDrumKits()[4].SetName("Last");
    const CSongInfos songs = MakeSongs({"Alpha", "Beta"});
    using CRow = std::vector<std::string>;
    struct Case {
        const char* mType;
        std::size_t mCount;
        std::size_t mSongFirst; // index of the first song row
        CRow mFirst;
        CRow mSongRow;
        CRow mLast;
    };
    // Each case holds the row count, the index of the first song row and three sample rows. For
    // instance, the pattern list has 327 preset rows followed by 100 song rows, and the arrange
    // list has 50 followed by 5.
    const Case cases[] = {
        {"patternNameList", 427, 327, {"P001", preset.GetPatterns()[0].GetName()}, {"S001", "Intro"},
         {"S100", song.GetPatterns()[99].GetName()}},
        {"arrangeNameList", 55, 50, {"P01", preset.GetArranges()[0].GetName()}, {"S01", song.GetArranges()[0].GetName()},
         {"S05", song.GetArranges()[4].GetName()}},
        {"drumKitNameList", preset.GetDrumKits().size() + 5, preset.GetDrumKits().size(),
         {"S01", song.GetDrumKits()[0].GetName()}, {"S01", song.GetDrumKits()[0].GetName()}, {"S05", "Last"}},
        {"songNameList", 2, 0, {"001", "Alpha"}, {"001", "Alpha"}, {"002", "Beta"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mType);
        SListPanel panel;
        gListSources.mPreset = &preset;
        gListSources.mSong = &song;
        gListSources.mSongs = &songs;
        ASSERT_TRUE(panel.Build(c.mType)) << panel.f.mMonitor;
        EXPECT_EQ(panel.List()->GetType(), c.mType);
        panel.Open();
        const auto& rows = panel.List()->GetRows();
        ASSERT_EQ(rows.size(), c.mCount);
        EXPECT_EQ(rows.front(), c.mFirst);
        EXPECT_EQ(rows[c.mSongFirst], c.mSongRow);
        EXPECT_EQ(rows.back(), c.mLast);
        // end is one more than the row count: 427 pattern rows starting at row 1 give 428.
        EXPECT_EQ(panel.f.Integer("nl.l.end"), static_cast<long>(c.mCount) + 1);
    }
    // The row entities point into the collections the rows came from.
    SListPanel panel;
    gListSources.mPreset = &preset;
    gListSources.mSong = &song;
    ASSERT_TRUE(panel.Build("patternNameList")) << panel.f.mMonitor;
    panel.Open();
    const auto& entities = panel.As<CPatternList>()->GetRowEntities();
    ASSERT_EQ(entities.size(), 427u);
    EXPECT_EQ(entities[0], &preset.GetPatterns()[0]);
    // Entity 327 is the first song pattern, matching the S001 row found at that index above.
    EXPECT_EQ(entities[327], &song.GetPatterns()[0]);
}

TEST(NameLists, ASourceLeftOutLeavesOnlyTheOther)
{
    const CPreset preset;
    const CSong song(preset);
    SListPanel panel;
    // Only the song is set, so the arrange list holds the song's 5 arranges and begins at S01.
    gListSources.mSong = &song;
    ASSERT_TRUE(panel.Build("arrangeNameList")) << panel.f.mMonitor;
    panel.Open();
    ASSERT_EQ(panel.List()->GetRows().size(), 5u);
    EXPECT_EQ(panel.List()->GetRows().front()[0], "S01");
}

TEST(NameLists, NoSourcesOpenEmptyAtRowOne)
{
    for (const char* type : {"patternNameList", "songNameList"}) {
        SCOPED_TRACE(type);
        SListPanel panel;
        ASSERT_TRUE(panel.Build(type)) << panel.f.mMonitor;
        // Opening at row 3 with no rows still hands the subclass row 1 and leaves the list active,
        // while end stays at its default of 1.
        panel.Open(3);
        EXPECT_TRUE(panel.List()->GetRows().empty());
        EXPECT_EQ(panel.f.Integer("nl.l.end"), 1);
        EXPECT_EQ(panel.RowsSeen(), std::vector<long>{1});
        EXPECT_TRUE(panel.List()->IsActive());
    }
}

TEST(NameLists, TheInitialRowStandsAboutHalfAPageDown)
{
    const CPreset preset;
    struct Case {
        long mInitial;
        long mTop;
        long mCurrent;
    };
    // The top lands six rows above the current row and is then clamped. Row 30 gives 24. Row 5
    // would give -1, which is raised to 1. Row 327 would give 321, which is lowered to 318 so that
    // rows 318 to 327 fill the ten rows in view. Rows -1, 0 and 328 lie outside 1 to 327 and open
    // at row 1.
    const Case cases[] = {{-1, 1, 1}, {0, 1, 1}, {328, 1, 1}, {1, 1, 1}, {5, 1, 5},
                          {10, 4, 10}, {11, 5, 11}, {30, 24, 30}, {320, 314, 320},
                          // The framework keeps the last page full.
                          {327, 318, 327}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mInitial);
        SListPanel panel;
        gListSources.mPreset = &preset;
        ASSERT_TRUE(panel.Build("patternNameList")) << panel.f.mMonitor;
        panel.Open(c.mInitial);
        EXPECT_EQ(panel.Top(), c.mTop);
        EXPECT_EQ(panel.Current(), c.mCurrent);
        // The subclass hears exactly one row on opening: the final current row.
        EXPECT_EQ(panel.RowsSeen(), std::vector<long>{c.mCurrent});
    }
}

TEST(NameLists, RowChangesAndDoubleClicksReachTheSubclass)
{
    const CPreset preset;
    SListPanel panel;
    gListSources.mPreset = &preset;
    ASSERT_TRUE(panel.Build("patternNameList")) << panel.f.mMonitor;
    panel.Open(3);
    auto* list = panel.As<CPatternList>();
    CZulKeyInfo key;
    key.mType = CZulKeyInfo::TypeDown;
    key.mKeyCode = CZulKeyInfo::KeyDown;
    // The Down key moves the current row from 3 to 4 and reports it to the subclass.
    EXPECT_TRUE(list->HandleKey(&key));
    EXPECT_EQ(panel.Current(), 4);

    // A click on row 6 (y 20 is row 1), then a shift click: single rows only.
    panel.Click(10, 6 * 20 + 5);
    EXPECT_EQ(panel.Current(), 6);
    // Modifier 1 is passed with the second click, and row 7 stays unselected, so no range of rows
    // is chosen.
    panel.Click(10, 8 * 20 + 5, 1);
    EXPECT_EQ(panel.Current(), 8);
    EXPECT_FALSE(list->IsRowSelected(7));
    // Each change of row is reported once: 3 on opening, 4 from the key, then 6 and 8 from the
    // clicks.
    EXPECT_EQ(list->mRows, (std::vector<long>{3, 4, 6, 8}));

    // A double click anywhere inside keeps the row the first press chose.
    EXPECT_FALSE(panel.Mouse(CZulMouseInfo::TypeDoublePress, 10, 215));
    panel.Mouse(CZulMouseInfo::TypeRelease, 10, 215);
    EXPECT_EQ(list->mDoubleClicks, 1);
    EXPECT_EQ(panel.Current(), 8);
    // Outside the list it is not the list's.
    CZulMouseInfo outside(CZulMouseInfo::TypeDoublePress, GT::CPointT<long>(250, 50));
    EXPECT_FALSE(list->HandleMouse(&outside));
    EXPECT_EQ(list->mDoubleClicks, 1);
}

TEST(NameLists, OnlyTheRowsInViewAreDrawn)
{
    const CPreset preset;
    CSong song(preset);
    SListPanel panel;
    gListSources.mPreset = &preset;
    gListSources.mSong = &song;
    ASSERT_TRUE(panel.Build("patternNameList")) << panel.f.mMonitor;
    // Row 330 puts the top at 324, so the view shows preset rows 324 to 327 and then song rows 328
    // to 333, labelled S001 to S006.
    panel.Open(330);
    EXPECT_EQ(panel.Top(), 324);
    panel.f.Draw(panel.List());
    // The first column's texts, header left out: "text <writer> 0,<top>,<right>,<bottom>  <label>".
    std::vector<std::string> labels;
    for (const std::string& line : panel.f.mDraws.mLines) {
        // Skips header texts drawn with writer w1 and any text not starting at x 0, leaving only
        // first-column cells; each label follows the two spaces.
        if (line.rfind("text w1", 0) == 0 || line.find(" 0,") == std::string::npos) {
            continue;
        }
        labels.push_back(line.substr(line.find("  ") + 2));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"P324", "P325", "P326", "P327", "S001", "S002", "S003", "S004",
                                                "S005", "S006"}));
    std::vector<std::string> texts;
    // Row 328 is the first song pattern. Row 0 lies before the first row 1 and still yields S001
    // in texts[0].
    panel.List()->UpdateRowTexts(texts, 328);
    EXPECT_EQ(texts[0], "S001");
    panel.List()->UpdateRowTexts(texts, 0);
    EXPECT_EQ(texts[0], "S001");
}

TEST(NameLists, ARowRangeFromZeroShowsAnEmptyRowZero)
{
    // A script whose first row is 0 puts a row 0 in view that no entity stands for.
    const CPreset preset;
    SListPanel panel;
    gListSources.mPreset = &preset;
    ASSERT_TRUE(panel.Build("patternNameList")) << panel.f.mMonitor;
    // The first row is lowered before opening. The top is set only after opening, because Open(1)
    // positions the view itself.
    panel.f.Change("nl.l.first", 0);
    panel.Open(1);
    panel.f.Change("nl.l.top", 0);
    EXPECT_EQ(panel.Top(), 0);
    panel.f.Draw(panel.List());
    std::vector<std::string> firstColumn;
    for (const std::string& line : panel.f.mDraws.mLines) {
        if (line.rfind("text w1", 0) != 0 && line.find(" 0,") != std::string::npos) {
            firstColumn.push_back(line.substr(line.find("  ") + 2));
        }
    }
    // Ten rows are in view, with row 0 first and drawn with empty text, then P001.
    ASSERT_EQ(firstColumn.size(), 10u);
    EXPECT_EQ(firstColumn[0], "");
    EXPECT_EQ(firstColumn[1], "P001");
}
