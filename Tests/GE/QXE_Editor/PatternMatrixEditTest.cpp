// The pattern step grid on a panel of the test script: selecting cells, adding, auditioning and
// deleting notes, velocities by wheel and value, keys, the context menu, the geometry and the
// drawing through the recording drawer, play-position following, and writing the result into a
// song slot on a mounted volume.

#include "ViewsTestSupport.h"

#include "GE/QXE_Editor/Executable/Com/ArrangeEdit.h"
#include "GE/QXE_Editor/Executable/Com/DomainControls.h"
#include "GE/QXE_Editor/Executable/Com/PatternMatrixEdit.h"
#include "General/Com/Previewer.h"
#include "General/Com/SynthesizeGenerator.h"
#include "Tests/General/PreviewTestSupport.h"

#include <algorithm>
#include <functional>

using namespace EditorTest;

namespace {

// A gtest fixture builds the grid control from the test script, starts the framework, routes
// preview audio into an offline output and empties the pattern before each test. The tests then
// drive mouse, key and wheel events through the framework at content points that At maps to
// control coordinates. They check the model's temporary pattern, the panel's values, the grid
// cache's geometry and the drawer's recorded lines. Two standalone tests build their own framework
// on a mounted device to write a pattern into a song slot and to replace the pattern by every
// route while a note is selected.
constexpr long kGridListLeft = 90;

// Notes which items of the last menu were enabled.
class CEnablingMenu : public CRecordingPopupMenu {
public:
    // The enabled flags are copied before the base popup runs, so they describe the menu that was
    // shown even when the base returns a canned answer; clearing first keeps one popup's flags
    // from piling onto the last one's.
    long Popup(const CItems& items, long checked, const GT::CPointT<long>* where, bool relative) override
    {
        mEnabled.clear();
        for (const auto& item : items) {
            mEnabled.push_back(item->mEnabled);
        }
        return CRecordingPopupMenu::Popup(items, checked, where, relative);
    }
    // One flag per item in the order the items were given, which is the order of mTree
    // ("Delete,Add"), so index 0 is Delete and index 1 is Add.
    std::vector<bool> mEnabled;
};

// With 18-pixel rows and 20-pixel cells, content point (x, row) sits kGridListLeft pixels right
// and kGridListTop pixels down in control coordinates.
constexpr long kGridListTop = 30;

// Each test starts from an empty, unedited 4/4 pattern of one measure, with the grid at its
// default 24 ticks per 20-pixel cell: 384 ticks give 16 cells, 320 pixels wide, over 12 rows of 18
// pixels.
struct PatternGrid : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(f.BuildViews(GridControl())) << f.mMonitor;
        grid = f.Get<CPatternMatrixEdit>("grid");
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(f.Start());
        // Clears any error raised while starting, so that later TakeError calls see only what the
        // test itself caused.
        f.TakeError();
        // Synthesized preview audio goes into mOutput, so the tests can pull samples to advance
        // playback and look up sounding voices.
        Preview()->SetOutput(&mOutput);
        EmptyPattern();
    }
    void TearDown() override
    {
        // Playback is stopped before the output is detached, so no preview is still rendering into
        // mOutput when it is removed.
        Domain().StopIfPlay();
        Preview()->SetOutput(nullptr);
    }
    // An empty pattern of one measure of 4/4, not edited.
    void EmptyPattern()
    {
        ASSERT_TRUE(Model().ClearPattern(false));
        // Resets the edited flag, so that each test can check whether its own actions set it.
        f.Change("vs.patternEdit.isEdit", 0);
        ASSERT_EQ(Model().GetTemporaryPattern().GetMeasureTick(), 384);
    }
    // Control coordinates of a content point.
    static GT::CPointT<long> At(long x, long row) { return {kGridListLeft + x, kGridListTop + row * 18 + 5}; }
    void Click(long x, long row) { f.Click(At(x, row).x, At(x, row).y); }
    // A plain click comes first and selects the cell, followed by the double press, as a real
    // double click delivers them.
    void DoubleClick(long x, long row)
    {
        Click(x, row);
        f.Mouse(CZulMouseInfo::TypeDoublePress, At(x, row).x, At(x, row).y);
    }
    // The selected cell's rectangle in content coordinates, or the none rectangle when no cell is
    // selected.
    GT::CRectT<long> Cell() const
    {
        const auto* cell = grid->GridCache().GetSelectCell();
        return cell != nullptr ? cell->GetRect() : U::NoneRect();
    }
    const std::vector<SEQNote>& Notes() const { return Model().GetTemporaryPattern().GetNotes(); }
    // The modifier sits in its own scope, so the edit is finished before the grid is told about
    // it. The second field is 10, as in the notes the grid adds itself.
    void AddNote(std::uint32_t tick, std::uint8_t note, std::uint8_t velocity = 100)
    {
        {
            CModel::CPatternModifier edit(Model());
            CPattern::EError error;
            ASSERT_TRUE(edit.Target().AddNoteByEdit(SEQNote{tick, 10, note, velocity}, error));
        }
        // Edits made through the model do not pass through the grid, so it must be told to rebuild
        // its cache from the pattern.
        grid->UpdateTarget(Model().GetTemporaryPattern(), false, false);
    }
    bool VoiceSounds(const std::string& id)
    {
        // The modifier holds the synth's lock for the lookup. FindVoice takes the locker to show
        // that the lock is held.
        CSynthesizeGenerator::CModifier lock(mOutput.mSynth);
        return mOutput.mSynth.FindVoice(lock.mLocker, id) != nullptr;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const std::string& line : f.mDraws.mLines) {
            // Only recorded "text" lines count. The last space-separated word of each is kept,
            // which is the label that was drawn.
            if (line.rfind("text ", 0) == 0) {
                texts.push_back(line.substr(line.rfind(' ') + 1));
            }
        }
        return texts;
    }
    CViewsFramework f;
    // Owned by f. It points into the built views for the life of the fixture.
    CPatternMatrixEdit* grid = nullptr;
    QxTest::COfflineOutput mOutput;
};

} // namespace

TEST_F(PatternGrid, VelocityValueHoldsMinusOne)
{
    f.Change("vs.patternEdit.velocity", 100);
    CZulValue* velocity = f.Value("vs.patternEdit.velocity");
    // The velocity value must accept -1, because the grid writes -1 there while an empty cell is
    // selected.
    U::ModifyIntegerValue(velocity, -1, nullptr, false, true);
    EXPECT_EQ(velocity->GetInteger(), -1);
}

TEST_F(PatternGrid, DoubleClickAddsTheRowsDrumAuditionsAndSelectsIt)
{
    // Content x 85 falls in cell 80..100. That is cell 4, and at 24 ticks per cell it starts at
    // tick 96. Row 10 holds note 38, so the added note is {96, 10, 38, 100}.
    DoubleClick(85, 10);
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0], (SEQNote{96, 10, 38, 100}));
    EXPECT_EQ(Cell(), GT::CRectT<long>(80, 180, 100, 198));
    EXPECT_NE(grid->SelectedNote(), nullptr);
    EXPECT_EQ(f.Integer("vs.patternEdit.velocity"), 100);
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 1);
    // The cursor the grid set over the cell after the double click.
    EXPECT_EQ(f.mCursor.mKind, 10);
    const auto kit = Preview()->GetDrumKit();
    ASSERT_NE(kit, nullptr);
    ASSERT_NE(kit->GetKitNote(38), nullptr);
    // The audition plays the kit note's voice for note 38 through the synth that renders into
    // mOutput.
    EXPECT_TRUE(VoiceSounds(kit->GetKitNote(38)->mVoiceId));

    // A second double click on the same cell adds nothing; Return neither.
    f.Mouse(CZulMouseInfo::TypeDoublePress, At(85, 10).x, At(85, 10).y);
    f.Key(CZulKeyInfo::KeyReturn);
    EXPECT_EQ(Notes().size(), 1u);

    // Two notches up, then with shift, then three down (the square of the notches).
    const GT::CPointT<long> p = At(85, 10);
    // Each 1000 of wheel delta is one notch, and the step is the square of the notches: two
    // notches give +4, so 100 becomes 104.
    EXPECT_TRUE(f.WheelAt(p.x, p.y, 2000, 0));
    EXPECT_EQ(Notes()[0].velocity, 104);
    // With shift the step is five times larger: two notches give +20, so 104 becomes 124.
    // Repeating it would give 144, which is held at 127.
    EXPECT_TRUE(f.WheelAt(p.x, p.y, 2000, 1));
    EXPECT_EQ(Notes()[0].velocity, 124);
    EXPECT_TRUE(f.WheelAt(p.x, p.y, 2000, 1));
    EXPECT_EQ(Notes()[0].velocity, 127); // clamped to the value's range
    // Three notches down give -9, so 127 becomes 118. The panel's velocity value follows the
    // selected note.
    EXPECT_TRUE(f.WheelAt(p.x, p.y, -3000, 0));
    EXPECT_EQ(Notes()[0].velocity, 118);
    EXPECT_EQ(f.Integer("vs.patternEdit.velocity"), 118);

    // The next added note takes the velocity last given.
    Click(105, 10);
    // Cell 100..120 (tick 120) is empty, so the velocity value shows -1 there.
    EXPECT_EQ(f.Integer("vs.patternEdit.velocity"), -1);
    // Return adds a note in the selected empty cell with the velocity last given to a note, which
    // is 118.
    f.Key(CZulKeyInfo::KeyReturn);
    ASSERT_EQ(Notes().size(), 2u);
    EXPECT_EQ(Notes()[1], (SEQNote{120, 10, 38, 118}));

    // Delete removes the selected note; the selection stays on the now empty cell.
    EXPECT_TRUE(f.Key(CZulKeyInfo::KeyDelete));
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].tick, 96u);
    EXPECT_EQ(Cell(), GT::CRectT<long>(100, 180, 120, 198));
    EXPECT_FALSE(f.Key(CZulKeyInfo::KeyDelete));
}

TEST_F(PatternGrid, AnEmptyCellTakesNoVelocityAndTheWheelScrolls)
{
    // Row 11 is note 36. A note at tick 0 lies in cell 0..20.
    AddNote(0, 36, 50);
    Click(5, 11);
    EXPECT_EQ(f.Integer("vs.patternEdit.velocity"), 50);
    Click(25, 11);
    EXPECT_EQ(f.Integer("vs.patternEdit.velocity"), -1);
    // The value is written while the empty cell is selected. The note at tick 0 is not selected,
    // so it keeps its velocity.
    f.Change("vs.patternEdit.velocity", 80);
    EXPECT_EQ(Notes()[0].velocity, 50);
    // Over the unselected note the wheel is the base's scrolling: the note keeps its velocity.
    f.WheelAt(At(5, 11).x, At(5, 11).y, 2000, 0);
    EXPECT_EQ(Notes()[0].velocity, 50);
    // The 80 written for the empty cell is not used for the next note: the new note takes the
    // default of 100.
    f.Key(CZulKeyInfo::KeyReturn);
    EXPECT_EQ(Notes().back().velocity, 100);
}

TEST_F(PatternGrid, KeysWalkTheCells)
{
    struct SCase {
        int mKey;
        GT::CRectT<long> mCell;
    };
    const SCase cases[] = {
        {CZulKeyInfo::KeyHome, {0, 72, 20, 90}},       // tick 0, COWBELL
        {CZulKeyInfo::KeyUp, {0, 54, 20, 72}},
        {CZulKeyInfo::KeyLeft, {0, 54, 20, 72}},       // the grid's edge: stays
        {CZulKeyInfo::KeyRight, {20, 54, 40, 72}},
        {CZulKeyInfo::KeyDown, {20, 72, 40, 90}},
        {CZulKeyInfo::KeyEnd, {300, 198, 320, 216}},   // tick 383, KICK
        {CZulKeyInfo::KeyDown, {300, 198, 320, 216}},
        {CZulKeyInfo::KeyRight, {300, 198, 320, 216}},
    };
    // Starts the walk from cell 0 of the top row. Home then moves to tick 0 and the COWBELL row,
    // and End moves to the last cell (300..320) of the bottom row.
    Click(5, 0);
    for (const SCase& c : cases) {
        f.Key(c.mKey);
        EXPECT_EQ(Cell(), c.mCell) << c.mKey;
    }
}

TEST_F(PatternGrid, ContextMenuEnablesItsItemsByTheCell)
{
    // Notes at tick 0 and tick 1 both fall in cell 0..20 of row 10, so that cell holds two notes.
    // Row 11 has one note at tick 0.
    AddNote(0, 36);
    AddNote(0, 38);
    AddNote(1, 38);
    auto menu = std::make_shared<CEnablingMenu>();
    f.mZul->SetPopupMenu(menu);
    struct SCase {
        long mX;
        long mRow;
        std::vector<bool> mEnabled;
    };
    const SCase cases[] = {
        {45, 11, {false, true}}, // empty: only Add
        {5, 11, {true, false}},  // one note: only Delete
        {5, 10, {false, false}}, // two notes share the cell
    };
    for (const SCase& c : cases) {
        // A control click opens the context menu on the clicked cell.
        f.Mouse(CZulMouseInfo::TypeControlClick, At(c.mX, c.mRow).x, At(c.mX, c.mRow).y);
        EXPECT_EQ(menu->mTree, "Delete,Add");
        EXPECT_EQ(menu->mEnabled, c.mEnabled) << c.mX << " " << c.mRow;
    }
    // "Add" on the empty cell, "Delete" on the single note; the shared cell refuses Delete.
    menu->mAnswer = 1;
    f.Mouse(CZulMouseInfo::TypeControlClick, At(45, 11).x, At(45, 11).y);
    EXPECT_EQ(Notes().size(), 4u);
    menu->mAnswer = 0;
    f.Mouse(CZulMouseInfo::TypeControlClick, At(5, 11).x, At(5, 11).y);
    EXPECT_EQ(Notes().size(), 3u);
    // With the shared cell selected, the Delete key is not handled and all three notes remain.
    f.Click(At(5, 10).x, At(5, 10).y);
    EXPECT_FALSE(f.Key(CZulKeyInfo::KeyDelete));
    EXPECT_EQ(Notes().size(), 3u);
}

TEST_F(PatternGrid, TheFullPatternRefusesWithMessage35)
{
    {
        CModel::CPatternModifier edit(Model());
        auto& notes = edit.Target().GetNotes();
        // The notes are pushed straight into the vector, bypassing AddNoteByEdit, so the pattern
        // reaches kMaxNoteCount. The ticks cycle through 300..379, all in row 11.
        for (long i = 0; i < CPattern::kMaxNoteCount; ++i) {
            notes.push_back(SEQNote{static_cast<std::uint32_t>(300 + i % 80), 10, 36, 100});
        }
    }
    grid->UpdateTarget(Model().GetTemporaryPattern(), false, false);
    f.Change("vs.patternEdit.isEdit", 0);
    // The added note is refused: the count stays at the maximum, message 35 is reported, and the
    // pattern is not marked edited.
    DoubleClick(5, 10);
    EXPECT_EQ(Notes().size(), static_cast<std::size_t>(CPattern::kMaxNoteCount));
    EXPECT_EQ(f.TakeError(), CEditorFramework::Text(35));
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 0);
}

TEST_F(PatternGrid, GeometryFollowsTheValues)
{
    auto& cache = grid->GridCache();
    EXPECT_EQ(cache.GetContentsWidth(), 320);
    EXPECT_EQ(cache.GetContentsHeight(), 216);
    f.Change("gr.g.tickResolution", 100);
    // 384 ticks at 100 per cell give 60 pixels, which is three 20-pixel cells.
    EXPECT_EQ(cache.GetContentsWidth(), 60);
    // Guide intervals of 4/4 by resolution.
    const std::pair<long, long> guides[] = {{13, 96}, {12, 48}, {5, 48}, {4, 24}, {3, 24}, {2, 12}, {1, 12}};
    for (const auto& [resolution, guide] : guides) {
        f.Change("gr.g.tickResolution", resolution);
        EXPECT_EQ(cache.GetGuideInterval(), guide) << resolution;
    }
    // Values below 1 are ignored: the last good one stays.
    f.Change("gr.g.tickResolution", 24);
    f.Change("gr.g.tickResolution", 0);
    f.Change("gr.g.cellWidth", 0);
    f.Change("gr.g.cellHeight", 0);
    EXPECT_EQ(cache.GetTickResolution(), 24);
    EXPECT_EQ(cache.GetCellWidth(), 20);
    EXPECT_EQ(cache.GetCellHeight(), 18);
    // After drawing, the width is again 16 cells of 20 pixels, because the zeros were not taken.
    f.Draw(grid);
    EXPECT_EQ(cache.GetContentsWidth(), 320);
    // A note at tick 100 lies in the cell from 80 to 100.
    EXPECT_EQ(cache.NoteToRect(SEQNote{100, 10, 38, 1}, true), GT::CRectT<long>(80, 180, 100, 198));
    // Note 60 has no row in the grid, so it has no rectangle.
    EXPECT_TRUE(U::IsNone(cache.NoteToRect(SEQNote{100, 10, 60, 1}, true)));
}

TEST_F(PatternGrid, VelocityStatesAndSharedCells)
{
    AddNote(0, 36, 127);
    AddNote(24, 36, 0);
    AddNote(48, 36, 64);
    AddNote(72, 36, 64);
    AddNote(72, 36, 90);
    // Cache items follow the order of the pattern's notes.
    const auto state = [this](long i) {
        return dynamic_cast<const CPatternMatrixEdit::CCache::CItem&>(*grid->GridCache().GetItems()[i]);
    };
    // Velocities 127, 0 and 64 map to states 7, 0 and 4.
    EXPECT_EQ(state(0).mState, 7);
    EXPECT_EQ(state(1).mState, 0);
    EXPECT_EQ(state(2).mState, 4);
    EXPECT_TRUE(state(2).mSingle);
    // The notes at tick 72 with velocities 64 and 90 share a cell, so neither is single.
    EXPECT_FALSE(state(3).mSingle);
    EXPECT_FALSE(state(4).mSingle);
    // Deleting one of the two makes the other single again.
    {
        CModel::CPatternModifier edit(Model());
        // Deletes the velocity-90 note through a pointer into the pattern's own notes.
        ASSERT_TRUE(edit.Target().DeleteNote(&edit.Target().GetNotes()[4]));
    }
    grid->UpdateTarget(Model().GetTemporaryPattern(), false, false);
    EXPECT_TRUE(state(3).mSingle);
}

TEST_F(PatternGrid, RulerLabelsByResolution)
{
    struct SCase {
        long mResolution;
        std::vector<std::string> mFirst;
    };
    const SCase cases[] = {
        {12, {"1:1:0", "1:1:48", "1:2:0", "1:2:48"}},
        {24, {"1:1", "1:2", "1:3", "1:4"}},
    };
    for (const SCase& c : cases) {
        f.Change("gr.g.tickResolution", c.mResolution);
        f.Draw(grid);
        std::vector<std::string> texts = Texts();
        // The twelve row labels come first.
        ASSERT_GE(texts.size(), 12u + c.mFirst.size());
        // Row labels run from TOM4 at the top to KICK at the bottom.
        EXPECT_EQ(texts[0], "TOM4");
        EXPECT_EQ(texts[11], "KICK");
        EXPECT_EQ(std::vector<std::string>(texts.begin() + 12, texts.begin() + 12 + c.mFirst.size()), c.mFirst)
            << c.mResolution;
    }
    // At 96 only measure starts are labelled: a pattern of four measures shows 1 to 4.
    f.Set("vs.patternEdit.length", 4);
    EXPECT_EQ(Model().GetTemporaryPattern().GetMeasure(), 4);
    f.Change("gr.g.tickResolution", 96);
    f.Draw(grid);
    const std::vector<std::string> texts = Texts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 12, texts.end()),
              (std::vector<std::string>{"1", "2", "3", "4"}));
    // Drawing with the view at the start reports measure 1 as the first visible one.
    EXPECT_EQ(f.Integer("vs.patternEdit.visibleMeasure"), 1);
}

TEST_F(PatternGrid, ResolutionChangeKeepsTheLeftTickAndEmptiesTheSelection)
{
    f.Set("vs.patternEdit.length", 8);
    Click(5, 0);
    f.Key(CZulKeyInfo::KeyHome);
    ASSERT_FALSE(U::IsNone(Cell()));
    // Scrolls so that content x 400 is shown, which moves the view off the pattern's start.
    grid->ScrollToVisible({400, 0, 401, 1}, false, 0, false, false, false);
    f.Change("gr.g.tickResolution", 24);
    auto& cache = grid->GridCache();
    // The tick at the view's left edge is recorded at resolution 24. After the change to 48, the
    // same tick must be at the left edge.
    const long leftTick = cache.XToTick(cache.GetVisibleLeft());
    f.Change("gr.g.tickResolution", 48);
    EXPECT_EQ(cache.XToTick(cache.GetVisibleLeft()), leftTick);
    // A resolution change leaves no cell selected.
    EXPECT_TRUE(U::IsNone(Cell()));
}

TEST_F(PatternGrid, ACodeWithoutMeasuresDrawsNoRuler)
{
    AddNote(0, 38);
    Click(5, 10);
    // Such codes come from song files; the model mirrors them into the value as they are.
    f.Set("vs.patternEdit.timeSig", 40);
    ASSERT_EQ(Model().GetTemporaryPattern().GetTimeSignature(), 40);
    f.Draw(grid);
    EXPECT_EQ(grid->GridCache().GetTicksPerMeasure(), 0);
    EXPECT_EQ(grid->GridCache().GetContentsWidth(), 0);
    // Without measures the content is zero pixels wide, so only the 12 row labels are drawn and
    // there is no ruler.
    EXPECT_EQ(Texts().size(), 12u);
    // The remaining input has no expectations. Each step must simply run through with zero ticks
    // per measure.
    for (int key : {CZulKeyInfo::KeyEnd, CZulKeyInfo::KeyHome, CZulKeyInfo::KeyRight, CZulKeyInfo::KeyDelete}) {
        f.Key(key);
    }
    f.WheelAt(At(5, 10).x, At(5, 10).y, 2000, 0);
    f.Mouse(CZulMouseInfo::TypeDoublePress, At(25, 10).x, At(25, 10).y);
    grid->SetupPlayTickVisibleRange();
    Domain().FirePreviewStatePattern(CModelEvent::ePreviewStatePatternStop1, 500, -1);
    f.Draw(grid);
}

TEST_F(PatternGrid, GeometryOfZeroAndFiftyMeasuresDrawAndTakeInput)
{
    f.Set("vs.patternEdit.length", 999);
    f.Set("gr.g.tickResolution", 1);
    f.Set("gr.g.cellWidth", 1);
    f.Draw(grid);
    // 999 measures of 384 ticks at one pixel per tick give 383616 pixels of content.
    EXPECT_EQ(grid->GridCache().GetContentsWidth(), 999 * 384);
    f.Key(CZulKeyInfo::KeyEnd);
    // Zero sizes and resolution are then written and drawn, to check that both drawing and wheel
    // input still run.
    f.Set("gr.g.cellHeight", 0);
    f.Set("gr.g.cellWidth", 0);
    f.Set("gr.g.tickResolution", 0);
    f.Draw(grid);
    f.WheelAt(At(5, 10).x, At(5, 10).y, -2000, 0);
    f.Tick(100);
}

TEST_F(PatternGrid, StopsSetWhereTheNextPreviewStarts)
{
    f.Set("vs.patternEdit.length", 8);
    // The view starts at x 50. The first measure covers 0..320, so 270 of its pixels are shown and
    // it counts as the floor.
    grid->ScrollToVisible({50, 0, 51, 1}, false, 0, false, false, false);
    grid->UpdateCache();
    // The first measure (0..320) is cut at 50: 270 of 320 pixels shown, so it counts.
    EXPECT_EQ(grid->GetPlayStartFloor(), 0);
    // From x 300 only 20 pixels of the first measure show, so the floor moves on to the second
    // measure at tick 384.
    grid->ScrollToVisible({300, 0, 301, 1}, false, 0, false, false, false);
    grid->UpdateCache();
    EXPECT_EQ(grid->GetPlayStartFloor(), 384);

    // A stop with position 500 sets the next start to 480.
    Domain().FirePreviewStatePattern(CModelEvent::ePreviewStatePatternStop1, 500, -1);
    EXPECT_EQ(grid->GetPlayTickNext(), 480);
    // The second stop kind returns to the play start floor, and the third returns to tick 0.
    Domain().FirePreviewStatePattern(CModelEvent::ePreviewStatePatternStop2, -1, -1);
    EXPECT_EQ(grid->GetPlayTickNext(), grid->GetPlayStartFloor());
    Domain().FirePreviewStatePattern(CModelEvent::ePreviewStatePatternStop3, -1, -1);
    EXPECT_EQ(grid->GetPlayTickNext(), 0);
    // Adding a note leaves the next start alone; replacing the pattern resets it.
    Domain().FirePreviewStatePattern(CModelEvent::ePreviewStatePatternStop1, 500, -1);
    // Adding a note keeps the next start at 480. Loading preset pattern 2 resets it to 0 and
    // clears the edited flag.
    DoubleClick(5, 10);
    EXPECT_EQ(grid->GetPlayTickNext(), 480);
    ASSERT_TRUE(Model().SetTemporaryPattern(CModel::eGroupPreset, 2, false, false));
    EXPECT_EQ(grid->GetPlayTickNext(), 0);
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 0);
}

TEST_F(PatternGrid, ThePlayColumnFollowsThePreview)
{
    // Two measures (640 pixels) against a view of 260: the column pages on, then loops back.
    f.Set("vs.patternEdit.length", 2);
    // The tempo value is in tenths, so 1200 means 120 beats a minute.
    f.Set("vs.common.tempo", 1200);
    Domain().FirePreviewStatePattern(CModelEvent::ePreviewStatePatternStop3, -1, -1);
    Domain().PlayPattern(false);
    ASSERT_TRUE(PatternPreviewer()->IsPlaying());
    // At 120 beats a minute a 4/4 measure is 88200 frames; a tenth of one per tick.
    long lastLeft = grid->GridCache().GetVisibleLeft();
    bool paged = false;
    bool loopedBack = false;
    for (int step = 0; step < 30; ++step) {
        std::vector<std::int16_t> samples;
        // 8820 frames are a tenth of a measure. Thirty steps cover three measures, so the
        // two-measure pattern plays through and loops.
        mOutput.Pull(88200 / 10, samples);
        f.Tick(100);
        // On every step the play column must lie inside the visible grid. The view's left edge has
        // to move right (a page) and, after the loop, back left.
        const long x = grid->GetFeedbackPosition();
        const auto& visible = grid->GridCache().GetVisibleGrid();
        EXPECT_GE(x, visible.left) << step;
        EXPECT_LT(x, visible.right) << step;
        const long left = grid->GridCache().GetVisibleLeft();
        paged = paged || left > lastLeft;
        loopedBack = loopedBack || left < lastLeft;
        lastLeft = left;
    }
    EXPECT_TRUE(paged);
    EXPECT_TRUE(loopedBack);
    Domain().StopPattern(true);
}

// Within a page only what the play position moves is drawn again; every drawing that differs
// between before and after the step lies inside what was invalidated for it.
TEST_F(PatternGrid, ThePlayColumnInvalidatesOnlyWhatItMoves)
{
    f.Set("vs.patternEdit.length", 2);
    f.Set("vs.common.tempo", 1200);
    AddNote(96, 38);
    Domain().FirePreviewStatePattern(CModelEvent::ePreviewStatePatternStop3, -1, -1);
    Domain().PlayPattern(false);
    ASSERT_TRUE(PatternPreviewer()->IsPlaying());
    int partial = 0;
    for (int step = 0; step < 30; ++step) {
        f.Draw(grid);
        const std::vector<std::string> before = f.mDraws.mLines;
        const long leftBefore = grid->GridCache().GetVisibleLeft();
        const long xBefore = grid->GetFeedbackPosition();
        std::vector<std::int16_t> samples;
        // A fortieth of a measure per step is 9.6 ticks, so the column usually moves within the
        // same page.
        mOutput.Pull(88200 / 40, samples);
        f.mRedraws.Clear();
        f.Tick(100);
        // Steps that turn a page, or where the column did not move, are skipped. Only moves within
        // a page are checked.
        if (grid->GridCache().GetVisibleLeft() != leftBefore || grid->GetFeedbackPosition() == xBefore)
            continue;
        const std::vector<GT::CRectT<long>> invalid = f.mRedraws.mRects;
        ASSERT_FALSE(invalid.empty()) << step;
        for (const auto& r : invalid)
            EXPECT_FALSE(r == grid->GetRect()) << step << ": the whole grid was invalidated";
        f.Draw(grid);
        EXPECT_NE(f.mDraws.mLines, before) << step;
        // ChangedOutside yields each drawn line that differs between before and after and lies
        // outside every invalidated rectangle.
        for (const std::string& line : ChangedOutside(before, f.mDraws.mLines, invalid))
            ADD_FAILURE() << step << ": drawn outside what was invalidated: " << line;
        ++partial;
    }
    // Requires that enough steps were moves within a page for the check to mean something.
    EXPECT_GT(partial, 5);
    Domain().StopPattern(true);
}

TEST_F(PatternGrid, ATimeSignatureChangeRestartsThePreviewANameChangeDoesNot)
{
    Domain().PlayPattern(false);
    ASSERT_TRUE(PatternPreviewer()->IsPlaying());
    CEventLog log;
    // A name change must not raise an event with subject 15. A time signature change raises
    // exactly one, and the preview keeps playing.
    U::ModifyStringValue(f.Value("vs.patternEdit.name"), "NEWNAME", 8, nullptr, true);
    EXPECT_EQ(Model().GetTemporaryPattern().GetName(), "NEWNAME");
    EXPECT_EQ(std::count(log.Subjects().begin(), log.Subjects().end(), 15), 0);
    f.Change("vs.patternEdit.timeSig", 18);
    EXPECT_EQ(Model().GetTemporaryPattern().GetTimeSignature(), 18);
    const auto subjects = log.Subjects();
    EXPECT_EQ(std::count(subjects.begin(), subjects.end(), 15), 1);
    EXPECT_TRUE(PatternPreviewer()->IsPlaying());
}

TEST_F(PatternGrid, ReplacingThePatternByEveryPathWithANoteSelectedIsClean)
{
    // Double-clicks cell 0 of row 10, which adds a note there and selects it.
    const auto selectOne = [this] {
        DoubleClick(5, 10);
        ASSERT_NE(grid->SelectedNote(), nullptr);
    };
    selectOne();
    // After the pattern is replaced, the wheel and Delete are sent at the place of the old
    // selected note.
    ASSERT_TRUE(Model().SetTemporaryPattern(CModel::eGroupPreset, 3, false, false));
    f.WheelAt(At(5, 10).x, At(5, 10).y, 2000, 0);
    f.Key(CZulKeyInfo::KeyDelete);
    selectOne();
    Model().ClearPattern(false);
    f.WheelAt(At(5, 10).x, At(5, 10).y, 2000, 0);
    f.Key(CZulKeyInfo::KeyDelete);
    selectOne();
    // A change behind the grid's back: the note it points to is gone; it finds nothing.
    {
        CModel::CPatternModifier edit(Model());
        edit.Target().GetNotes().clear();
        // shrink_to_fit also releases the vector's storage, so nothing of the old note stays in
        // the pattern.
        edit.Target().GetNotes().shrink_to_fit();
    }
    f.WheelAt(At(5, 10).x, At(5, 10).y, 2000, 0);
    f.Change("vs.patternEdit.velocity", 30);
    // The grid finds no note to delete, and the emptied pattern stays empty.
    EXPECT_FALSE(f.Key(CZulKeyInfo::KeyDelete));
    EXPECT_TRUE(Notes().empty());
}

// The write into a song slot on a tmpfs, as the functor does it.
TEST(PatternGridWrite, TheFunctorWritesTheGridsNoteIntoSlot5)
{
    CViewsFramework f;
    ASSERT_TRUE(f.BuildViews(GridControl())) << f.mMonitor;
    auto* grid = f.Get<CPatternMatrixEdit>("grid");
    ASSERT_NE(grid, nullptr);
    std::string root = f.AddTmpfsDevice("QXDISK");
    // Without a tmpfs device the test defers to QX_NEED_MISSING with the reason the mount was
    // refused.
    if (root.empty()) {
        QX_NEED_MISSING(f.mMountRefusal);
    }
    ASSERT_TRUE(f.Start());
    ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
    f.TakeError();
    ASSERT_TRUE(Model().ClearPattern(false));
    // Content x 85 in row 10 gives note 38 at tick 96, as in the fixture's double-click test.
    f.Click(kGridListLeft + 85, kGridListTop + 10 * 18 + 5);
    f.Mouse(CZulMouseInfo::TypeDoublePress, kGridListLeft + 85, kGridListTop + 10 * 18 + 5);
    ASSERT_EQ(Model().GetTemporaryPattern().GetNotes().size(), 1u);
    const std::string song = Model().GetSong().GetInfo().GetFolderPath();

    // Opens the write panel, picks slot 5, then runs the write function. An empty return and no
    // error mean that it succeeded.
    CDomain::DoCommandFunction("WritePatternPanel");
    CWritePatternModalList::sSelectedIndex = 5;
    EXPECT_EQ(FunctionManager().Call("WritePattern", "", -1), "");
    EXPECT_EQ(f.TakeError(), "");
    // Writing clears the edited flag.
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 0);
    std::string output;
    // The external checker must accept the song folder after the write.
    EXPECT_EQ(RunTool("check_song_files.py", "'" + song + "'", &output), 0) << output;
    CSong fresh(Model().GetPreset());
    CSong::CInfo info = Model().GetSong().GetInfo();
    // Reading the song back from disk into a fresh CSong shows what was actually written, not what
    // is held in memory.
    ASSERT_TRUE(fresh.Read(info));
    ASSERT_NE(fresh.GetPattern(5), nullptr);
    EXPECT_EQ(fresh.GetPattern(5)->GetNotes(), (std::vector<SEQNote>{SEQNote{96, 10, 38, 100}}));
}

// Every way the working pattern is replaced while the grid has a note selected: the selection
// combo's value, an import, a clear, a write, a song read and the timeline's double click;
// each followed by the wheel and Delete at the old place. Meant for the sanitizer build too.
TEST(PatternGridReplace, EveryPathWithANoteSelectedIsClean)
{
    CViewsFramework f;
    const std::string combo = "<control><type>selectPresetPattern</type><name>pp</name><position>0,270</position>"
                              "<size>60,12</size><textWriterRef>w0</textWriterRef>"
                              "<valueRef>vs.patternEdit.currentNumber</valueRef></control>";
    const std::string timeline =
        "<control><type>arrangeEdit</type><name>arr</name><position>10,262</position><size>380,30</size>"
        "<embankmentLeft>60</embankmentLeft><embankmentRight>50</embankmentRight></control>";
    ASSERT_TRUE(f.BuildViews(GridControl() + combo + timeline)) << f.mMonitor;
    auto* grid = f.Get<CPatternMatrixEdit>("grid");
    ASSERT_NE(grid, nullptr);
    std::string root = f.AddTmpfsDevice("QXDISK");
    if (root.empty()) {
        // When a tmpfs device cannot be added, an ordinary device is used instead.
        root = f.AddDevice("QXDISK");
    }
    ASSERT_TRUE(f.Start());
    ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
    f.TakeError();
    // Dialog prompts raised along the paths are answered with 0.
    f.mAnswers->mDefault = 0;
    const GT::CPointT<long> cell(kGridListLeft + 5, kGridListTop + 10 * 18 + 5);
    // A pass may find its note still in place, so the double press only happens when the click
    // selected no note.
    const auto selectOne = [&] {
        f.Click(cell.x, cell.y);
        if (grid->SelectedNote() == nullptr) {
            f.Mouse(CZulMouseInfo::TypeDoublePress, cell.x, cell.y);
        }
        ASSERT_NE(grid->SelectedNote(), nullptr);
    };
    // Wheel and Delete at the old selection, followed by a draw, so that each path is exercised by
    // input and by drawing.
    const auto poke = [&] {
        f.WheelAt(cell.x, cell.y, 2000, 0);
        f.Key(CZulKeyInfo::KeyDelete);
        f.Draw(grid);
    };
    CTempFolder files;
    const std::string smf = files.Folder() + "Beat.mid";
    fs::copy_file(QX_FIXTURES_DIR "/SmfImport/tempo_and_drums.mid", smf);
    // Each entry replaces the working pattern by a different route. The write path uses slot 4.
    const std::vector<std::pair<std::string, std::function<void()>>> paths = {
        {"combo", [&] {
             f.Set("vs.patternEdit.currentBank", 0);
             f.Set("vs.patternEdit.currentNumber", 7);
         }},
        {"import", [&] {
             // The host's file chooser returns the copied MIDI file.
             f.mHost.mChosen = smf;
             CDomain::DoCommandFunction("ImportPattern");
         }},
        {"clear", [&] { CDomain::DoCommandFunction("ClearPattern"); }},
        {"write", [&] {
             CDomain::DoCommandFunction("WritePatternPanel");
             CWritePatternModalList::sSelectedIndex = 4;
             FunctionManager().Call("WritePattern", "", -1);
         }},
        {"song read", [&] {
             CDomain::DoCommandFunction("ReadSongPanel");
             FunctionManager().Call("ReadSong", "", -1);
         }},
        {"timeline", [&] {
             const auto* arr = f.Get<CArrangeEdit>("arr");
             ASSERT_NE(arr, nullptr);
             ASSERT_FALSE(arr->TimelineCache().GetItems().empty());
             // 70 is the timeline's content left: the control's x of 10 plus the left embankment
             // of 60. Adding 22 to y 262 lands inside the 30-pixel-high control.
             f.Mouse(CZulMouseInfo::TypeDoublePress, 70 + 10, 262 + 22);
         }},
    };
    CEventLog log;
    for (const auto& [name, replace] : paths) {
        selectOne();
        // The log is cleared per path, so the check that the temporary pattern was replaced counts
        // only this path's events.
        log.mEvents.clear();
        replace();

        f.TakeError();
        poke();
        SCOPED_TRACE(name);
        const auto subjects = log.Subjects();
        EXPECT_NE(std::find(subjects.begin(), subjects.end(), CModelEvent::eTemporaryPattern), subjects.end());
        // Any note still selected afterwards must be a note in row 10.
        EXPECT_TRUE(grid->SelectedNote() == nullptr || grid->SelectedNote()->note == 38);
    }
}

TEST_F(PatternGrid, AVelocityOutsideTheNotesRangeIsClampedAndDrawingWritesNoValue)
{
    AddNote(0, 38, 60);
    Click(5, 10);
    ASSERT_EQ(f.Integer("vs.patternEdit.velocity"), 60);
    // A value written past the script's range (no clamping on the way in).
    U::ModifyIntegerValue(f.Value("vs.patternEdit.velocity"), 300, nullptr, false, true);
    EXPECT_EQ(Notes()[0].velocity, 127);
    EXPECT_EQ(grid->GetCurrentVelocity(), 127);

    // Drawing leaves the values alone, even where they disagree with what is shown.
    // A press on the labels leaves no cell selected.
    f.Click(30, 100);
    ASSERT_TRUE(U::IsNone(Cell()));
    // These writes happen with no cell selected. Drawing must leave both the visible measure and
    // the velocity as written.
    U::ModifyIntegerValue(f.Value("vs.patternEdit.visibleMeasure"), 5, nullptr, false, false);
    U::ModifyIntegerValue(f.Value("vs.patternEdit.velocity"), 70, nullptr, false, false);
    f.Draw(grid);
    EXPECT_EQ(f.Integer("vs.patternEdit.visibleMeasure"), 5);
    EXPECT_EQ(f.Integer("vs.patternEdit.velocity"), 70);
}

TEST_F(PatternGrid, APatternTheLengthOrTimeSignatureValueCannotHoldIsShownUnchangedAndUnedited)
{
    struct SCase {
        long measure;
        long timeSig;
    };
    // Measure counts and time signature codes that the panel's values cannot hold, written as a
    // song file might hold them.
    for (const SCase& c : {SCase{0, 19}, SCase{1200, 19}, SCase{4, 200}, SCase{20000, 255}}) {
        SCOPED_TRACE(std::to_string(c.measure) + " measures, code " + std::to_string(c.timeSig));
        EmptyPattern();
        {
            // As a song file may hold it.
            CModel::CPatternModifier edit(Model());
            edit.Target().SetMeasure(c.measure);
            edit.Target().SetTimeSignature(c.timeSig);
        }
        // The edits above mark the pattern as edited, so the flag is reset and the test must
        // confirm that the model is not modified before the pattern is shown.
        f.Change("vs.patternEdit.isEdit", 0);
        ASSERT_FALSE(Model().IsModified());
        // Shown as a pattern taken from a collection is.
        Model().FireUpdateTemporaryPattern(CModel::eGroupPreset, 0, true);
        f.Draw(grid);
        EXPECT_EQ(Model().GetTemporaryPattern().GetMeasure(), c.measure);
        EXPECT_EQ(Model().GetTemporaryPattern().GetTimeSignature(), c.timeSig);
        EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 0);
        EXPECT_FALSE(Model().IsModified());

        // A change the user makes is written, and only that one.
        f.Set("vs.patternEdit.length", 3);
        EXPECT_EQ(Model().GetTemporaryPattern().GetMeasure(), 3);
        EXPECT_EQ(Model().GetTemporaryPattern().GetTimeSignature(), c.timeSig);
        EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 1);
    }
}
