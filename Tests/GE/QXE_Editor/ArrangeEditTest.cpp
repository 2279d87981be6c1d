// The arrangement timeline on a panel of the test script with the pattern drag symbol: items and
// their texts, moves and stretches with the mouse, inserts (menu and N), deletes, in-place
// edits with their messages, loading a map's pattern, dropping the working pattern, the model
// events, hostile geometry, and writing the result into a song slot on a mounted volume.

#include "ViewsTestSupport.h"

#include "GE/QXE_Editor/Executable/Com/ArrangeEdit.h"
#include "GE/QXE_Editor/Executable/Com/DomainControls.h"
#include "GE/QXE_Editor/Executable/Com/DragSymbol.h"
#include "General/Com/Previewer.h"
#include "Tests/General/PreviewTestSupport.h"

#include <set>

using namespace EditorTest;

namespace {

using CCache = CArrangeEdit::CCache;

// The timeline at (10, 10), 380 x 120: labels 60 wide, a right embankment of 50 and a ruler of
// 20, so its list area is (70, 30)-(330, 130); with measures of 30 pixels nearly nine show.
constexpr long kListLeft = 70;
constexpr long kListTop = 30;
constexpr long kMeasure = 30;

using U::Width;

std::string Timeline(const std::string& extra = std::string())
{
    return "<control><type>arrangeEdit</type><name>arr</name><position>10,10</position><size>380,120</size>"
           "<embankmentLeft>60</embankmentLeft><embankmentRight>50</embankmentRight>"
           "<embankmentTop>20</embankmentTop><textWriterRef>w0</textWriterRef><itemPictureRef>btn3</itemPictureRef>"
           "<cellWidthValueRef>gr.g.cellWidth</cellWidthValueRef>" +
           extra + "</control>";
}

std::string Symbol()
{
    return "<control><type>dragSymbol</type><name>sym</name><position>360,200</position><size>20,20</size>"
           "<bitmapRef>btn3</bitmapRef><valueRef>vs.patternEdit.isEdit</valueRef></control>";
}

struct Timeline_ : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(f.BuildViews(Timeline() + Symbol())) << f.mMonitor;
        arr = f.Get<CArrangeEdit>("arr");
        ASSERT_NE(arr, nullptr);
        ASSERT_TRUE(f.Start());
        f.TakeError();
        f.Set("gr.g.cellWidth", kMeasure);
        ASSERT_EQ(arr->TimelineCache().GetMeasureWidth(), kMeasure);
        // Preset patterns of one and of two measures for the maps.
        const auto& patterns = Model().GetPreset().GetPatterns();
        for (long i = 0; i < static_cast<long>(patterns.size()); ++i) {
            if (patterns[static_cast<std::size_t>(i)].GetMeasure() == 1 && mOne < 0) {
                mOne = i;
            }
            if (patterns[static_cast<std::size_t>(i)].GetMeasure() == 2 && mTwo < 0) {
                mTwo = i;
            }
        }
        ASSERT_GE(mOne, 0);
        ASSERT_GE(mTwo, 0);
    }
    // Maps of the given lengths (the last one takes its pattern's length), tempo 120.0.
    void Arrange(const std::vector<long>& lengths)
    {
        {
            CModel::CArrangeModifier edit(Model());
            auto& maps = edit.Target().GetMaps();
            maps.clear();
            for (long length : lengths) {
                _SEQArngMap_ map;
                map.tempo = 1200;
                map.patternNumber = static_cast<std::uint16_t>(length == 2 ? mTwo : mOne);
                maps.emplace_back(map, length);
            }
            edit.Target().RearrangementMeasure();
        }
        Model().FireUpdateTemporaryArrange(false);
        f.Set("vs.arrangeEdit.isEdit", 0);
        Model().UpdateModified();
    }
    std::vector<std::pair<long, long>> Maps() const
    {
        std::vector<std::pair<long, long>> maps;
        for (const auto& map : Model().GetTemporaryArrange().GetMaps()) {
            maps.emplace_back(map.measure, map.mLength);
        }
        return maps;
    }
    // The control point of a content point.
    GT::CPointT<long> At(long x, long y) const
    {
        const auto& cache = arr->TimelineCache();
        return {kListLeft + x - cache.GetVisibleLeft(), kListTop + y - cache.GetVisibleTop()};
    }
    // Drags from one content x to another at the body's height, moving in steps.
    void Drag(long from, long to, long y = 60)
    {
        f.Mouse(CZulMouseInfo::TypePress, At(from, y).x, At(from, y).y);
        const long step = from < to ? 5 : -5;
        for (long x = from; step > 0 ? x < to : x > to; x += step) {
            f.Mouse(CZulMouseInfo::TypeMove, At(x, y).x, At(x, y).y);
        }
        f.Mouse(CZulMouseInfo::TypeMove, At(to, y).x, At(to, y).y);
        f.Mouse(CZulMouseInfo::TypeRelease, At(to, y).x, At(to, y).y);
    }
    std::vector<long> Selected() const
    {
        std::vector<long> out;
        for (const auto& item : arr->TimelineCache().GetItems()) {
            if (item->IsSelect()) {
                out.push_back(item->GetIndex());
            }
        }
        return out;
    }
    const CCache::CItem& Item(long i) const
    {
        return CCache::CastItem(*arr->TimelineCache().GetItems()[static_cast<std::size_t>(i)]);
    }
    std::vector<int> Codes()
    {
        std::vector<int> codes;
        const std::string text = f.TakeError();
        for (int code : {18, 24, 25, 26, 32, 33}) {
            if (!text.empty() && text == CEditorFramework::Text(code)) {
                codes.push_back(code);
            }
        }
        return codes;
    }
    CViewsFramework f;
    CArrangeEdit* arr = nullptr;
    long mOne = -1;
    long mTwo = -1;
};

} // namespace

TEST_F(Timeline_, ItemsCarryTheirMapsTexts)
{
    Arrange({2, 1, 3, 1});
    ASSERT_EQ(arr->TimelineCache().GetItems().size(), 4u);
    EXPECT_EQ(Item(2).GetRect(), GT::CRectT<long>(3 * kMeasure, 0, 6 * kMeasure, 85));
    EXPECT_EQ(Item(0).mNumberText, GT::FormatString("P%03ld", mTwo + 1));
    EXPECT_EQ(Item(0).mTempoText, "120.0");
    EXPECT_EQ(Item(0).mTimeSigText, Model().GetPreset().GetPatterns()[mTwo].GetTimeSignatureString());
    EXPECT_EQ(Item(3).mStepText, "4");
    std::vector<std::string> tips;
    Item(2).MakeTipbarTexts(tips);
    EXPECT_EQ(tips, (std::vector<std::string>{"[3] measure 4 - 6", "pattern : " + Item(2).mNumberText,
                                              "tempo   : 120.0", "time sig: " + Item(2).mTimeSigText}));
    // Row widths by item width, and the edges of an item.
    auto& cache = arr->TimelineCache();
    EXPECT_EQ(Width(cache.CalcSubItemRect({0, 0, 20, 85}, CCache::SUB_ITEM_AREA_TEMPO)), 20);
    EXPECT_EQ(Width(cache.CalcSubItemRect({0, 0, 40, 85}, CCache::SUB_ITEM_AREA_PATTERN)), 33);
    EXPECT_EQ(cache.CalcSubItemRect({0, 0, 40, 85}, CCache::SUB_ITEM_AREA_STEP), GT::CRectT<long>(3, 65, 42, 85));
    EXPECT_EQ(Item(0).GetBodyRect({0, 0, 5, 85}), GT::CRectT<long>(4, 0, 5, 85));

    f.Draw(arr);
    EXPECT_NE(std::find(f.mDraws.mLines.begin(), f.mDraws.mLines.end(),
                        // The second map's tempo row: one measure wide, written 2 pixels in from its frame.
                        "text w0 " + RectText({kListLeft + 2 * kMeasure + 4, kListTop + 24,
                                               kListLeft + 2 * kMeasure + 2 + kMeasure, kListTop + 36}) +
                            " 120.0"),
              f.mDraws.mLines.end());
}

TEST_F(Timeline_, AMapWhosePatternIsMissingKeepsItsItem)
{
    Arrange({2, 1, 1});
    {
        CModel::CArrangeModifier edit(Model());
        edit.Target().GetMaps()[1].patternNumber = 399;
    }
    Model().FireUpdateTemporaryArrange(false);
    ASSERT_EQ(arr->TimelineCache().GetItems().size(), 3u);
    EXPECT_EQ(Item(1).mNumberText, "P400");
    EXPECT_EQ(Item(1).mTimeSigText, "");
    EXPECT_EQ(Item(1).mPatternMeasures, 1);
    f.Draw(arr);
    f.Click(At(10, 60).x, At(10, 60).y);
    f.Key(CZulKeyInfo::KeyEnd);
    EXPECT_EQ(arr->TimelineCache().GetCurrentItem(), arr->TimelineCache().GetItems()[2].get());
}

TEST_F(Timeline_, MovesAndStretchesByTheMouse)
{
    struct SCase {
        const char* mWhat;
        long mFrom;
        long mTo;
        std::vector<std::pair<long, long>> mMaps;
        std::vector<long> mSelected;
    };
    const long m = kMeasure;
    // Maps at 0 (2), 2 (2), 4 (2), 6 (last, 2 from its pattern).
    const SCase cases[] = {
        {"the first map before the map at 6", m / 2, 6 * m + 5, {{0, 2}, {2, 2}, {4, 2}, {6, 2}}, {2}},
        {"a map over its own inside: no edit", 4 * m + 10, 5 * m + 10, {{0, 2}, {2, 2}, {4, 2}, {6, 2}}, {}},
        {"a map to the end", 2 * m + 10, 8 * m + 20, {{0, 2}, {2, 2}, {4, 2}, {6, 2}}, {3}},
        {"a stretch of the first map's end from 2 to 4", 2 * m - 2, 4 * m, {{0, 4}, {4, 2}, {6, 2}, {8, 2}}, {0}},
    };
    for (const SCase& c : cases) {
        Arrange({2, 2, 2, 2});
        Drag(c.mFrom, c.mTo);
        EXPECT_EQ(Maps(), c.mMaps) << c.mWhat;
        if (!c.mSelected.empty()) {
            EXPECT_EQ(Selected(), c.mSelected) << c.mWhat;
        }
    }
    // The only map does not move; the last map's right edge does not stretch.
    Arrange({2});
    Drag(10, 3 * kMeasure);
    EXPECT_EQ(Maps(), (std::vector<std::pair<long, long>>{{0, 2}}));
    Arrange({2, 2});
    Drag(4 * kMeasure - 2, 6 * kMeasure);
    EXPECT_EQ(Maps(), (std::vector<std::pair<long, long>>{{0, 2}, {2, 2}}));
    EXPECT_EQ(f.Integer("vs.arrangeEdit.isEdit"), 0);
}

TEST_F(Timeline_, InsertsAndDeletes)
{
    auto menu = std::make_shared<CRecordingPopupMenu>();
    f.mZul->SetPopupMenu(menu);
    Arrange({2, 2, 2});
    // "Insert" from the menu on the second map: a one-measure copy before it.
    menu->mAnswer = 1;
    f.Mouse(CZulMouseInfo::TypeControlClick, At(2 * kMeasure + 10, 60).x, At(2 * kMeasure + 10, 60).y);
    EXPECT_EQ(menu->mTree, "Delete,Insert");
    EXPECT_EQ(Maps(), (std::vector<std::pair<long, long>>{{0, 2}, {2, 1}, {3, 2}, {5, 2}}));
    EXPECT_EQ(f.Integer("vs.arrangeEdit.isEdit"), 1);
    // N on the selected map (the new copy) does the same.
    EXPECT_TRUE(f.Key(CArrangeEdit::kKeyN));
    EXPECT_EQ(Maps().size(), 5u);
    // Delete removes the selected map; the one after it takes the selection.
    f.Click(At(10, 60).x, At(10, 60).y);
    EXPECT_TRUE(f.Key(CZulKeyInfo::KeyDelete));
    EXPECT_EQ(Maps().size(), 4u);
    EXPECT_EQ(Selected(), (std::vector<long>{0}));
    // Deleting the last map selects the one before it.
    f.Key(CZulKeyInfo::KeyEnd);
    const long lastStart = Maps().back().first;
    f.Click(At(lastStart * kMeasure + 10, 60).x, At(lastStart * kMeasure + 10, 60).y);
    menu->mAnswer = 0;
    f.Mouse(CZulMouseInfo::TypeControlClick, At(lastStart * kMeasure + 10, 60).x, At(lastStart * kMeasure + 10, 60).y);
    EXPECT_EQ(Maps().size(), 3u);
    EXPECT_EQ(Selected(), (std::vector<long>{2}));
    // With one map left Delete does nothing.
    Arrange({2});
    f.Click(At(10, 60).x, At(10, 60).y);
    EXPECT_FALSE(f.Key(CZulKeyInfo::KeyDelete));
    EXPECT_EQ(Maps().size(), 1u);
    // Fifty maps: message 33, nothing changes.
    Arrange(std::vector<long>(50, 1));
    f.Click(At(10, 60).x, At(10, 60).y);
    f.Key(CArrangeEdit::kKeyN);
    EXPECT_EQ(Maps().size(), 50u);
    EXPECT_EQ(Codes(), (std::vector<int>{33}));
    EXPECT_EQ(f.Integer("vs.arrangeEdit.isEdit"), 0);
}

TEST_F(Timeline_, InPlaceEditsOfPatternNumberAndTempo)
{
    Arrange({2, 2});
    const GT::CPointT<long> number = At(10, 10);
    const GT::CPointT<long> tempo = At(10, 30);
    struct SCase {
        GT::CPointT<long> mAt;
        const char* mTyped;
        std::vector<int> mCodes;
        long mTempo;
        bool mEdited;
    };
    const SCase cases[] = {
        {number, "S5", {26}, 1200, false},     // no song loaded
        {number, "X", {24}, 1200, false},
        {tempo, "0", {}, 1200, false},
        {tempo, "150", {}, 1500, true},
        {tempo, "300", {25}, 2500, true},      // clamped, and said so
        {tempo, "10", {25}, 250, true},
    };
    for (const SCase& c : cases) {
        f.Set("vs.arrangeEdit.isEdit", 0);
        Model().UpdateModified();
        f.mEdit.mTyped = c.mTyped;
        f.Mouse(CZulMouseInfo::TypeDoublePress, c.mAt.x, c.mAt.y);
        EXPECT_EQ(Codes(), c.mCodes) << c.mTyped;
        EXPECT_EQ(Model().GetTemporaryArrange().GetMaps()[0].tempo, c.mTempo) << c.mTyped;
        EXPECT_EQ(f.Integer("vs.arrangeEdit.isEdit"), c.mEdited ? 1 : 0) << c.mTyped;
    }
    // Each box lies over the frame the item draws around its row.
    EXPECT_EQ(f.mEdit.mRect, GT::CRectT<long>(At(2, 24).x, At(2, 24).y, At(2, 24).x + 33, At(2, 36).y)) << "tempo";
    // The pattern it already has: no edit.
    f.Set("vs.arrangeEdit.isEdit", 0);
    Model().UpdateModified();
    f.mEdit.mTyped = GT::FormatString("P%ld", mTwo + 1);
    f.Mouse(CZulMouseInfo::TypeDoublePress, number.x, number.y);
    EXPECT_EQ(f.Integer("vs.arrangeEdit.isEdit"), 0);
    EXPECT_EQ(f.mEdit.mInitial, GT::FormatString("P%03ld", mTwo + 1));
    EXPECT_EQ(f.mEdit.mRect, GT::CRectT<long>(At(2, 4).x, At(2, 4).y, At(2, 4).x + 33, At(2, 16).y)) << "pattern";
    // Another pattern: the map and the working pattern take it.
    f.mEdit.mTyped = GT::FormatString("P%ld", mOne + 1);
    f.Mouse(CZulMouseInfo::TypeDoublePress, number.x, number.y);
    EXPECT_EQ(Model().GetTemporaryArrange().GetMaps()[0].patternNumber, mOne);
    EXPECT_EQ(f.Integer("vs.patternEdit.currentNumber"), mOne);
}

TEST_F(Timeline_, ADoubleClickOnTheTimeSignatureRowLoadsThePattern)
{
    Arrange({2, 1});
    ASSERT_TRUE(Model().SetTemporaryPattern(CModel::eGroupPreset, mOne == 0 ? 1 : 0, false, false));
    f.Mouse(CZulMouseInfo::TypeDoublePress, At(10, 50).x, At(10, 50).y);
    EXPECT_EQ(f.Integer("vs.patternEdit.currentNumber"), mTwo);
    // An edited working pattern asks first; declining keeps it.
    {
        CModel::CPatternModifier edit(Model());
        edit.Target().SetClipName("MINE");
    }
    f.mAnswers->mDefault = 1;
    f.Mouse(CZulMouseInfo::TypeDoublePress, At(2 * kMeasure + 10, 50).x, At(2 * kMeasure + 10, 50).y);
    EXPECT_EQ(f.mAnswers->Codes().back(), 16);
    EXPECT_EQ(f.Integer("vs.patternEdit.currentNumber"), mTwo);
}

TEST_F(Timeline_, TheDraggedPatternGoesBeforeAMap)
{
    Arrange({2, 2});
    ASSERT_TRUE(Model().SetTemporaryPattern(CModel::eGroupPreset, mOne, false, false));
    f.Set("vs.patternEdit.isEdit", 0);
    const auto drop = [this](long x) {
        f.Mouse(CZulMouseInfo::TypePress, 365, 205);
        f.Mouse(CZulMouseInfo::TypeMove, 366, 205);
        f.Mouse(CZulMouseInfo::TypeMove, At(x, 60).x, At(x, 60).y);
        f.Mouse(CZulMouseInfo::TypeRelease, At(x, 60).x, At(x, 60).y);
    };
    // In a map's middle: refused.
    drop(2 * kMeasure + 25);
    EXPECT_EQ(Maps().size(), 2u);
    // 10 pixels inside the second map: the working pattern's slot before it.
    drop(2 * kMeasure + 10);
    ASSERT_EQ(Maps().size(), 3u);
    EXPECT_EQ(Model().GetTemporaryArrange().GetMaps()[1].patternNumber, mOne);
    EXPECT_EQ(Maps()[1], (std::pair<long, long>{2, 1}));
    // A working pattern that is no stored pattern inserts nothing.
    f.Set("vs.patternEdit.currentBank", 2);
    drop(10);
    EXPECT_EQ(Maps().size(), 3u);
    // The edited pattern disables the symbol.
    f.Set("vs.patternEdit.currentBank", 0);
    f.Set("vs.patternEdit.isEdit", 1);
    drop(10);
    EXPECT_EQ(Maps().size(), 3u);
}

TEST_F(Timeline_, EscapeEndsTheDragAndItsGap)
{
    Arrange({2, 2});
    f.Set("vs.patternEdit.isEdit", 0);
    f.Mouse(CZulMouseInfo::TypePress, 365, 205);
    f.Mouse(CZulMouseInfo::TypeMove, 366, 205);
    f.Mouse(CZulMouseInfo::TypeMove, At(2 * kMeasure + 10, 60).x, At(2 * kMeasure + 10, 60).y);
    ASSERT_TRUE(CDragSymbol::sDraggingInfo.mDragging);
    GT::CRectT<long> shifted = arr->TimelineCache().CalcDrawRect(Item(1), Item(1).GetRect(), false);
    EXPECT_GT(shifted.left, Item(1).GetRect().left);
    f.Get<CDragSymbol>("sym")->HandleKey([] {
        static CZulKeyInfo key;
        key.mType = CZulKeyInfo::TypeDown;
        key.mKeyCode = CZulKeyInfo::KeyEscape;
        return &key;
    }());
    EXPECT_FALSE(CDragSymbol::sDraggingInfo.mDragging);
    EXPECT_EQ(arr->TimelineCache().CalcDrawRect(Item(1), Item(1).GetRect(), false), Item(1).GetRect());
    f.Mouse(CZulMouseInfo::TypeRelease, 200, 200);
    EXPECT_EQ(Maps().size(), 2u);
}

TEST_F(Timeline_, ModelEventsAndPreview)
{
    Arrange({2, 2});
    // A new common tempo gives every map that tempo; the same again does nothing.
    Model().Fire(CModelEvent(CModelEvent::ePlayControl), 900, -1);
    EXPECT_EQ(Model().GetTemporaryArrange().GetAllTogetherTempo(), 900);
    EXPECT_EQ(Item(1).mTempoText, "90.0");
    f.Set("vs.arrangeEdit.isEdit", 0);
    Model().UpdateModified();
    Model().Fire(CModelEvent(CModelEvent::ePlayControl), 900, -1);
    EXPECT_EQ(f.Integer("vs.arrangeEdit.isEdit"), 0);
    // Before any preview the current item shows its play position at the left; after a
    // preview event none.
    EXPECT_EQ(arr->TimelineCache().GetPlayRatio(), 0.0);
    CPreview::IListener::Fire(CPreview::IListener::EventStopped);
    EXPECT_EQ(arr->TimelineCache().GetPlayRatio(), -1.0);
    // The arrangement's name follows its value.
    U::ModifyStringValue(f.Value("vs.arrangeEdit.name"), "ARRNEW", 8, nullptr, true);
    EXPECT_EQ(Model().GetTemporaryArrange().GetName().substr(0, 6), "ARRNEW");
}

TEST_F(Timeline_, HostileGeometryDrawsAndTakesInput)
{
    std::vector<long> lengths(50, 1);
    Arrange(lengths);
    {
        CModel::CArrangeModifier edit(Model());
        edit.Target().GetMaps()[3].patternNumber = 399;
        edit.Target().GetMaps()[4].mLength = 0;
    }
    Model().FireUpdateTemporaryArrange(false);
    f.Set("gr.g.cellWidth", 0);
    EXPECT_EQ(arr->TimelineCache().GetMeasureWidth(), kMeasure);
    f.Draw(arr);
    for (int key : {CZulKeyInfo::KeyEnd, CZulKeyInfo::KeyHome, CZulKeyInfo::KeyRight, CZulKeyInfo::KeyLeft}) {
        f.Key(key);
    }
    f.Set("gr.g.cellWidth", 1);
    f.Draw(arr);
    Drag(5, 40);
    f.Tick(100);
    f.Draw(arr);
}

TEST(TimelineWrite, TheFunctorWritesTheArrangementIntoSlot2)
{
    CViewsFramework f;
    ASSERT_TRUE(f.BuildViews(Timeline())) << f.mMonitor;
    auto* arr = f.Get<CArrangeEdit>("arr");
    ASSERT_NE(arr, nullptr);
    const std::string root = f.AddTmpfsDevice("QXDISK");
    if (root.empty()) {
        QX_NEED_MISSING(f.mMountRefusal);
    }
    ASSERT_TRUE(f.Start());
    ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
    f.TakeError();
    f.Set("gr.g.cellWidth", kMeasure);
    ASSERT_GE(Model().GetTemporaryArrange().GetMaps().size(), 1u);
    // A copy of the first map through N, and a new tempo typed into the second.
    f.Click(kListLeft + 10, kListTop + 60);
    ASSERT_TRUE(f.Key(CArrangeEdit::kKeyN));
    f.mEdit.mTyped = "99.5";
    f.Mouse(CZulMouseInfo::TypeDoublePress, kListLeft + kMeasure + 10, kListTop + 30);
    ASSERT_EQ(Model().GetTemporaryArrange().GetMaps()[1].tempo, 995);
    const std::string song = Model().GetSong().GetInfo().GetFolderPath();

    CDomain::DoCommandFunction("WriteArrangePanel");
    CWriteArrangeModalList::sSelectedIndex = 2;
    EXPECT_EQ(FunctionManager().Call("WriteArrange", "", -1), "");
    EXPECT_EQ(f.TakeError(), "");
    EXPECT_EQ(f.Integer("vs.arrangeEdit.isEdit"), 0);
    std::string output;
    EXPECT_EQ(RunTool("check_song_files.py", "'" + song + "'", &output), 0) << output;
    CSong fresh(Model().GetPreset());
    CSong::CInfo info = Model().GetSong().GetInfo();
    ASSERT_TRUE(fresh.Read(info));
    ASSERT_NE(fresh.GetArrange(2), nullptr);
    EXPECT_EQ(fresh.GetArrange(2)->GetMaps(), Model().GetTemporaryArrange().GetMaps());
}

TEST_F(Timeline_, RefusedStretchesShowTheirMessages)
{
    struct SCase {
        std::vector<long> mLengths;
        long mAmount;
        int mCode;
    };
    const SCase cases[] = {
        {{2, 2}, -5, 18},     // a map cannot become shorter than one measure
        {{990, 2, 2}, 8, 32}, // the last map would start after measure 999
    };
    for (const SCase& c : cases) {
        Arrange(c.mLengths);
        const auto before = Maps();
        // The release of a stretch dragged to that amount.
        arr->TimelineCache().InsertInfo() = {CCache::INSERT_STRETCH, 0, 0, c.mAmount};
        arr->HandleMouseRelease(AFreeRectsControl::CMotionInfo(), false);
        EXPECT_EQ(Maps(), before) << c.mCode;
        EXPECT_EQ(Codes(), std::vector<int>{c.mCode});
        EXPECT_EQ(f.Integer("vs.arrangeEdit.isEdit"), 0) << c.mCode;
    }
}

TEST_F(Timeline_, ThePlayedMapBecomesCurrent)
{
    QxTest::COfflineOutput output;
    Preview()->SetOutput(&output);
    Arrange({1, 1, 1});
    f.Set("vs.common.tempo", 2500);
    Domain().PlayArrange(false);
    ASSERT_TRUE(ArrangePreviewer()->IsPlaying());
    std::set<long> currents;
    bool ratioSeen = false;
    for (int step = 0; step < 60; ++step) {
        std::vector<std::int16_t> samples;
        output.Pull(4410, samples);
        f.Tick(100);
        if (const auto* item = arr->TimelineCache().GetCurrentItem()) {
            currents.insert(item->GetIndex());
        }
        ratioSeen = ratioSeen || arr->TimelineCache().GetPlayRatio() > 0.0;
    }
    Domain().StopArrange(true);
    Preview()->SetOutput(nullptr);
    EXPECT_TRUE(ratioSeen);
    EXPECT_GE(currents.size(), 2u);
    EXPECT_EQ(arr->TimelineCache().GetPlayRatio(), -1.0);
}

// While the arrangement plays, only what its position moves is drawn again: within a map the
// line, at a new map the two items. Every drawing that differs after a step lies inside what was
// invalidated for it, and the whole list area is never invalidated.
TEST_F(Timeline_, ThePlayPositionInvalidatesOnlyWhatItMoves)
{
    QxTest::COfflineOutput output;
    Preview()->SetOutput(&output);
    Arrange({2, 2, 1});
    Domain().PlayArrange(false);
    ASSERT_TRUE(ArrangePreviewer()->IsPlaying());
    const GT::CRectT<long> list = arr->TimelineCache().GetAreaRect(CCache::CONTROL_AREA_LIST);
    // The start redraws everything; the checks begin once the first position is shown.
    std::vector<std::int16_t> samples;
    for (int step = 0; step < 20 && U::IsNone(arr->TimelineCache().PlayLineRect()); ++step) {
        output.Pull(4410, samples);
        f.Tick(100);
    }
    ASSERT_FALSE(U::IsNone(arr->TimelineCache().PlayLineRect()));
    bool lineMoved = false;
    bool mapChanged = false;
    for (int step = 0; step < 100 && ArrangePreviewer()->IsPlaying(); ++step) {
        f.Draw(arr);
        const std::vector<std::string> before = f.mDraws.mLines;
        const auto* current = arr->TimelineCache().GetCurrentItem();
        const GT::CRectT<long> line = arr->TimelineCache().PlayLineRect();
        output.Pull(4410, samples);
        f.mRedraws.Clear();
        f.Tick(100);
        if (arr->TimelineCache().PlayLineRect() == line) {
            continue;
        }
        const std::vector<GT::CRectT<long>> invalid = f.mRedraws.mRects;
        ASSERT_FALSE(invalid.empty()) << step;
        for (const auto& r : invalid) {
            EXPECT_FALSE(r == list || r == arr->GetRect()) << step << ": the whole list was invalidated";
        }
        f.Draw(arr);
        for (const std::string& drawn : ChangedOutside(before, f.mDraws.mLines, invalid)) {
            ADD_FAILURE() << step << ": drawn outside what was invalidated: " << drawn;
        }
        (arr->TimelineCache().GetCurrentItem() == current ? lineMoved : mapChanged) = true;
    }
    Domain().StopArrange(true);
    Preview()->SetOutput(nullptr);
    EXPECT_TRUE(lineMoved);
    EXPECT_TRUE(mapChanged);
}

TEST_F(Timeline_, DrawingOfRulerLabelsAndCells)
{
    Arrange({1, 3, 1, 2, 2, 2, 2});
    const auto texts = [this] {
        std::vector<std::string> out;
        for (const std::string& line : f.mDraws.mLines) {
            if (line.rfind("text ", 0) == 0) {
                out.push_back(line.substr(line.rfind(' ') + 1));
            }
        }
        return out;
    };
    const auto lattice = [this](long y) {
        long count = 0;
        for (const std::string& line : f.mDraws.mLines) {
            if (line.rfind("line 1 F1008A003E00 ", 0) == 0 && line.find("," + std::to_string(y) + ")(") != std::string::npos) {
                ++count;
            }
        }
        return count;
    };
    f.Draw(arr);
    // The first ruler label: the first text written in the ruler (its top is the control's).
    const auto firstMeasure = [this](const std::vector<std::string>&) {
        for (const std::string& line : f.mDraws.mLines) {
            if (line.rfind("text w0 ", 0) == 0 && line.find(",10,") != std::string::npos) {
                return line.substr(line.rfind(' ') + 1);
            }
        }
        return std::string();
    };
    std::vector<std::string> drawn = texts();
    EXPECT_EQ(firstMeasure(drawn), "1");
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "MEASURE"), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "SIG."), drawn.end());
    // Every measure cell that lies horizontally inside the control gets its row lines: ten
    // cells of 30 from x 70 to 370, and the step row's line in the label column.
    EXPECT_EQ(lattice(kListTop + 65), 11);
    // Scrolled to 120 the ruler starts with measure 5.
    arr->ScrollToVisible({120, 0, 121, 1}, false, 0, false, false, false);
    arr->UpdateCache();
    f.Draw(arr);
    EXPECT_EQ(firstMeasure(texts()), "5");
}
