// Preview play and stop through the domain, sounding on an offline output: edits reach the
// running preview, and the play button's stop presses step the pattern preview's stop states.

#include "EditorTestSupport.h"

#include "GE/QXE_Editor/Executable/Com/PlayButton.h"
#include "General/Com/Previewer.h"
#include "Tests/General/PreviewTestSupport.h"

#include <cmath>

using namespace EditorTest;

namespace {

struct PreviewControl : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(f.BuildEditor()) << f.mMonitor;
        ASSERT_TRUE(f.Start());
        f.TakeError();
        Preview()->SetOutput(&mOutput);
        // An empty one-measure pattern of 4/4 at 120.0 beats per minute: one pass is 2 s.
        ASSERT_TRUE(Model().ClearPattern(false));
        f.Change("vs.common.tempo", 1200 - 250);
        ASSERT_EQ(f.Integer("vs.common.tempo"), 1200);
        PatternPreviewer()->SetFragmentMode(false);
    }
    void TearDown() override
    {
        Domain().StopIfPlay();
        Preview()->SetOutput(nullptr);
        PatternPreviewer()->SetFragmentMode(true);
    }
    // Peak of each channel over the frames pulled.
    std::pair<int, int> Pull(long frames)
    {
        std::vector<std::int16_t> samples;
        mOutput.Pull(frames, samples);
        int left = 0;
        int right = 0;
        for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
            left = std::max(left, std::abs(static_cast<int>(samples[i])));
            right = std::max(right, std::abs(static_cast<int>(samples[i + 1])));
        }
        return {left, right};
    }
    static constexpr long kPass = 88200;
    CEditorFramework f;
    QxTest::COfflineOutput mOutput;
};

} // namespace

TEST_F(PreviewControl, EditsReachTheRunningPreview)
{
    Domain().PlayPattern(false);
    ASSERT_TRUE(PatternPreviewer()->IsPlaying());
    EXPECT_EQ(Pull(kPass / 2).first, 0);
    // A note at the start of the measure, added while the preview plays.
    {
        CModel::CPatternModifier edit(Model());
        CPattern::EError error;
        ASSERT_TRUE(edit.Target().AddNoteByEdit(SEQNote{0, 24, 36, 127}, error));
    }
    Domain().PlayPattern(true); // what the grid does after an edit: no restart
    ASSERT_TRUE(PatternPreviewer()->IsPlaying());
    const auto heard = Pull(kPass + kPass / 2);
    EXPECT_GT(heard.first, 500);
    EXPECT_GT(heard.second, 500);

    // Hard left from now on: the next notes leave the right channel silent.
    f.Change("vs.drumKitEdit.noteNumber", 36 - 24);
    ASSERT_EQ(f.Integer("vs.drumKitEdit.noteNumber"), 36);
    EXPECT_TRUE(Model().ChangeCurrentTonePan(0, true));
    EXPECT_EQ(f.Integer("vs.drumKitEdit.isEdit"), 1);
    Pull(kPass); // lets the note already prepared ring out
    const auto panned = Pull(kPass);
    EXPECT_GT(panned.first, 500);
    EXPECT_LT(panned.second, panned.first / 20);
}

TEST_F(PreviewControl, StopPressesStepTheStopStates)
{
    CEventLog events;
    Domain().PlayPattern(false);
    EXPECT_EQ(Domain().GetPatternPreviewState(), CModelEvent::ePreviewStatePatternPlay);
    Pull(kPass / 4);
    CPlayButton::sIsScopeButtonFuncPattern = true;
    for (int press = 0; press < 4; ++press) {
        Domain().StopPattern(true);
    }
    CPlayButton::sIsScopeButtonFuncPattern = false;
    EXPECT_FALSE(PatternPreviewer()->IsPlaying());
    EXPECT_EQ(events.Subjects(), std::vector<int>({15, 12, 13, 14, 14}));
    // The first stop tells where the preview stood: a quarter of the measure, in 96 ticks per
    // quarter note.
    EXPECT_NEAR(events.mEvents[1].mFirst, 96, 8);
    // Stops that do not come from the button leave the state alone.
    Domain().StopPattern(false);
    EXPECT_EQ(events.mEvents.size(), 5u);
    EXPECT_EQ(Domain().GetPatternPreviewState(), CModelEvent::ePreviewStatePatternStop3);
}

TEST_F(PreviewControl, ArrangementPreviewStopsThePatternFirst)
{
    CEventLog events;
    Domain().PlayPattern(false);
    Domain().PlayArrange(false);
    EXPECT_FALSE(PatternPreviewer()->IsPlaying());
    EXPECT_TRUE(ArrangePreviewer()->IsPlaying());
    EXPECT_EQ(events.Subjects(), std::vector<int>({15, 12}));
    Domain().StopArrange(false);
    EXPECT_FALSE(ArrangePreviewer()->IsPlaying());
    Domain().StopArrange(false); // nothing plays: the timeline is told
    EXPECT_EQ(events.Subjects().back(), CModelEvent::ePreviewStateArrangeStop);
    // A restart request starts nothing.
    Domain().PlayPattern(true);
    EXPECT_FALSE(PatternPreviewer()->IsPlaying());
}

TEST_F(PreviewControl, DialogsStopThePreview)
{
    Domain().PlayPattern(false);
    f.mAnswers->mAnswers[10] = 1;
    CDomain::DoCommandFunction("ClearPattern");
    EXPECT_FALSE(PatternPreviewer()->IsPlaying());
    Domain().PlayArrange(false);
    QXE::ErrorDialog(18);
    EXPECT_FALSE(ArrangePreviewer()->IsPlaying());
    // An unknown command does nothing, not even stop.
    Domain().PlayArrange(false);
    CDomain::DoCommandFunction("NoSuchCommand");
    EXPECT_TRUE(ArrangePreviewer()->IsPlaying());
}
