// The domain's display and edit controls: pans shown and set, volume and tempo handed on, the
// tempo knob's steps, time-signature rows, name and velocity edits, the number static, the
// modified listener, the silk text and the note drum pad.

#include "EditorTestSupport.h"

#include "GE/QXE_Editor/Executable/Com/DomainControls.h"
#include "General/Com/Previewer.h"
#include "General/Com/SynthesizeGenerator.h"
#include "Tests/GeneralControls/KeywordFactory.h"
#include "Tests/General/PreviewTestSupport.h"

using namespace EditorTest;

// Pans run 0 to 127 and shown values 0 to 100, each rounded to the nearest step: pan 2 gives 200 /
// 127 = 1.57, so 2, and value 2 gives 254 / 100 = 2.54, so 3.
TEST(Pans, ShownValuesAndKitPans)
{
    int moved = 0;
    for (long pan = 0; pan <= 127; ++pan) {
        const long value = PanToValue(pan);
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 100);
        // The nearest value: no other is closer to pan * 100 / 127.
        EXPECT_LE(std::abs(value * 127 - pan * 100), 64) << pan;
        // Counts the pans that do not come back unchanged from a round trip through the shown
        // value.
        moved += ValueToPan(value) != pan ? 1 : 0;
    }
    // 128 pans share 101 values, so at least 27 must move; exactly 27, with the loop below, means
    // each value has exactly one pan that maps back to itself.
    EXPECT_EQ(moved, 27);
    for (long value = 0; value <= 100; ++value) {
        EXPECT_EQ(PanToValue(ValueToPan(value)), value);
    }
    struct Case {
        long mPan;
        long mBack;
    };
    // Traced through: 7 gives 5.51, so 6, and back 7.62, so 8; 125 gives 98.4, so 98, and back
    // 124.46, so 124.
    for (const Case& c : {Case{0, 0}, Case{2, 3}, Case{7, 8}, Case{63, 64}, Case{64, 64}, Case{125, 124}, Case{127, 127}}) {
        EXPECT_EQ(ValueToPan(PanToValue(c.mPan)), c.mBack) << c.mPan;
    }
    // 64 * 100 / 127 = 50.39 rounds to 50, and 50 * 127 / 100 = 63.5 rounds up to 64, so the
    // centre pan survives a round trip.
    EXPECT_EQ(PanToValue(64), 50);
    EXPECT_EQ(ValueToPan(50), 64);
    EXPECT_EQ(ValueToPan(100), 127);
}

namespace {

// mFactory is declared before f, so the control types are registered before the framework exists
// and before SetUp builds the editor from the script.
struct DisplayControls : ::testing::Test {
    DisplayControls()
    {
        mFactory.Add<CPlayControl>()
            .Add<CPanControl>()
            .Add<CCurrentToneListener>()
            .Add<CModifiedListener>()
            .Add<CNumberStatic>()
            .Add<CNameEdit>()
            .Add<CVelocityEdit>()
            .Add<CTempoKnob>()
            .Add<CSelectTimeSigCombo>()
            .Add<CSilkText>()
            .Add<CNoteDrumPad>();
    }
    void SetUp() override
    {
        const std::string writer = "<textWriterRef>w0</textWriterRef>";
        // The control script holds one control of each registered type, each bound to the value
        // the tests change, with the writers and extra attributes that its type requires.
        const std::string controls =
            Control("playControl", "play", 0, "vs.common.volume") +
            Control("currentToneListener", "tone", 0, "vs.drumKitEdit.noteNumber") +
            Control("panControl", "pan", 0, "vs.drumKitEdit.pan") +
            Control("modifiedListener", "modified", 0, "") +
            Control("numberStatic", "length", 20, "vs.patternEdit.length",
                    writer + "<isEditValueRef>vs.arrangeEdit.isEdit</isEditValueRef>") +
            Control("nameEdit", "name", 40, "vs.patternEdit.name", writer) +
            Control("velocityEdit", "velocity", 60, "vs.patternEdit.velocity",
                    writer + "<decimalDivision>1</decimalDivision>") +
            "<control><type>tempoKnob</type><name>knob</name><position>100,100</position><bitmapRef>knob</bitmapRef>"
            "<valueRef>vs.common.tempo</valueRef></control>" +
            Control("timeSigCombo", "timeSig", 80, "vs.patternEdit.timeSig", writer) +
            Control("silkText", "silk", 100, "", writer + "<text>KICK</text>") +
            "<control><type>noteDrumPad</type><name>pad</name><position>200,10</position><bitmapRef>btn4</bitmapRef>"
            "<valueRef>vs.drumKitEdit.noteNumber</valueRef></control>";
        ASSERT_TRUE(f.BuildEditor(controls)) << f.mMonitor;
        ASSERT_TRUE(f.Start());
        // Discards whatever message the start left, so each test reads only the errors it causes
        // itself.
        f.TakeError();
        // Routes the preview's synthesizer into the offline output so Level can pull frames;
        // TearDown detaches it again before mOutput goes with the fixture.
        Preview()->SetOutput(&mOutput);
    }
    void TearDown() override
    {
        Domain().StopIfPlay();
        Preview()->SetOutput(nullptr);
    }
    double Level()
    {
        std::vector<std::int16_t> samples;
        // 3000 frames at 0.0004 each move the level by up to 1.2, more than the whole 0 to 1
        // range, so any target is reached.
        mOutput.Pull(3000, samples); // the level glides 0.0004 a frame towards its target
        // The modifier holds the synthesizer's lock while the level is read.
        CSynthesizeGenerator::CModifier lock(mOutput.mSynth);
        return mOutput.mSynth.GetVolumeLevel(lock.mLocker);
    }
    // The note value is stored as the note minus 24, so SelectNote(36) sets 12.
    void SelectNote(long note) { f.Change("vs.drumKitEdit.noteNumber", note - 24); }
    CKeywordFactory mFactory;
    CEditorFramework f;
    QxTest::COfflineOutput mOutput;
};

} // namespace

TEST_F(DisplayControls, ShowingAPanNeverChangesTheKit)
{
    for (long pan = 0; pan <= 127; ++pan) {
        SelectNote(36);
        // The assertion accepts a false return only where the tone already has that pan.
        ASSERT_TRUE(Model().ChangeCurrentTonePan(pan, false) || pan == Model().GetCurrentTonePan(36));
        // Selecting another note and then coming back makes the pan control read the kit's pan
        // again.
        SelectNote(38);
        SelectNote(36);
        EXPECT_EQ(f.Integer("vs.drumKitEdit.pan"), PanToValue(pan)) << pan;
        EXPECT_EQ(Model().GetCurrentTonePan(36), pan) << pan;
    }
    // Pans set through the model with false, and then shown, leave the kit's edit flag unset.
    EXPECT_EQ(f.Integer("vs.drumKitEdit.isEdit"), 0);
    // The user's move writes and marks the kit, and stops a playing arrangement preview.
    Domain().PlayArrange(false);
    ASSERT_TRUE(ArrangePreviewer()->IsPlaying());
    // Value 30 becomes pan 30 * 127 / 100 = 38.1, so 38.
    f.Change("vs.drumKitEdit.pan", 30);
    EXPECT_EQ(Model().GetCurrentTonePan(36), ValueToPan(30));
    EXPECT_EQ(f.Integer("vs.drumKitEdit.isEdit"), 1);
    EXPECT_FALSE(ArrangePreviewer()->IsPlaying());
}

TEST_F(DisplayControls, VolumeAndTempoReachSynthesizerAndPreviewers)
{
    CEventLog events;
    struct Case {
        long mVolume;
        double mLevel;
    };
    // Volumes 100 and 127 both give a level of 1.0, and 50 gives 0.2403 rather than half.
    for (const Case& c : {Case{50, 0.2403}, Case{0, 0.0}, Case{100, 1.0}, Case{127, 1.0}}) {
        f.Change("vs.common.volume", c.mVolume);
        EXPECT_NEAR(Level(), c.mLevel, 0.0001) << c.mVolume;
    }
    EXPECT_TRUE(events.mEvents.empty()); // the tempo has not changed since it was first seen
    // The tempo value holds the tempo minus 250, so 1250 stands for 1500, which the event and the
    // previewer carry.
    f.Change("vs.common.tempo", 1500 - 250);
    ASSERT_EQ(events.Subjects(), std::vector<int>({CModelEvent::ePlayControl}));
    EXPECT_EQ(events.mEvents[0].mFirst, 1500);
    Domain().PlayPattern(false);
    // The pattern previewer takes the new tempo when it starts playing.
    EXPECT_EQ(PatternPreviewer()->GetTempo(), 1500u);
}

TEST_F(DisplayControls, TempoKnobStepsByTen)
{
    auto* knob = f.Get<CTempoKnob>("knob");
    ASSERT_NE(knob, nullptr);
    // 2251 indexes over the angles 30 to 330.
    struct Case {
        long mAngle;
        long mIndex;
    };
    // The steps are multiples of ten, rounded down: 180 degrees gives 150 / 300 * 2250 = 1125, so
    // 1120; 31 gives 7.5, so 0; 32 gives 15, so 10. An angle of -1 gives the tempo's current
    // index.
    for (const Case& c : {Case{30, 0}, Case{31, 0}, Case{32, 10}, Case{180, 1120}, Case{329, 2240}, Case{330, 2250},
                          Case{-1, f.Index("vs.common.tempo")}}) {
        EXPECT_EQ(knob->AngleToIndex(c.mAngle), c.mIndex) << c.mAngle;
    }
}

TEST_F(DisplayControls, TimeSignatureRows)
{
    const auto& rows = f.Get<CSelectTimeSigCombo>("timeSig")->GetNameTable().GetElements();
    ASSERT_EQ(rows.size(), 32u);
    EXPECT_EQ(rows[19], "4/4");
    EXPECT_EQ(rows[26], "3/8");
    EXPECT_EQ(rows[0], "1/1");
    EXPECT_EQ(rows[10], "3/2");
}

TEST_F(DisplayControls, NameAndVelocityEdits)
{
    auto* name = f.Get<CNameEdit>("name");
    // The typed text reaches the model without its '~' characters and padded to eight characters:
    // "A~B~" becomes "AB" and six spaces.
    f.mEdit.mTyped = "A~B~";
    name->DoPopup();
    EXPECT_EQ(f.String("vs.patternEdit.name"), "AB      ");

    auto* velocity = f.Get<CVelocityEdit>("velocity");
    // Velocity is stored as the shown number minus one, so 89 reads "90".
    f.Change("vs.patternEdit.velocity", 90 - 1);
    velocity->UpdateCache();
    EXPECT_EQ(velocity->GetText(), "90");
    f.Value("vs.patternEdit.velocity")->SetIntegerDirect(0); // no note selected
    EXPECT_EQ(velocity->GetText(), "---");
    // With no note selected, the velocity edit opens no popup and the popup count stays the same.
    const int popups = f.mEdit.mCount;
    velocity->DoPopup();
    EXPECT_EQ(f.mEdit.mCount, popups);
}

TEST_F(DisplayControls, NumberStaticSilkTextAndPad)
{
    auto* length = f.Get<CNumberStatic>("length");
    // The length is stored minus one as well: 2 shows "3".
    f.Change("vs.patternEdit.length", 3 - 1);
    EXPECT_EQ(length->GetText(), "3");
    // While the arrangement is being edited, the value named by isEditValueRef blanks the length
    // to "---".
    f.Change("vs.arrangeEdit.isEdit", 1);
    EXPECT_EQ(length->GetText(), "---");

    f.Draw(f.Get<CSilkText>("silk"));
    ASSERT_EQ(f.mDraws.mLines.size(), 1u);
    EXPECT_EQ(f.mDraws.mLines[0], "text w0 10,100,70,112 KICK");

    // A note whose tone was taken away: its pad draws from the second pair of states.
    auto* pad = f.Get<CNoteDrumPad>("pad");
    // Note 27 is stored as 3 in the note value, and removing its tone leaves the note without a
    // tone.
    SelectNote(27);
    Model().ToneToNoAssign();
    pad->UpdateCache();
    ASSERT_TRUE(pad->HasNote());
    EXPECT_EQ(pad->GetNote().GetTone(), nullptr);
    // Drawing a note without a tone leaves the pad's state id as UpdateCache set it.
    const long state = pad->GetStateId();
    f.Draw(pad);
    EXPECT_EQ(pad->GetStateId(), state);
    // Releasing a pad stops a playing arrangement preview.
    Domain().PlayArrange(false);
    // The point 210,15 lies inside the pad placed at 200,10.
    f.Click(210, 15);
    EXPECT_FALSE(ArrangePreviewer()->IsPlaying());
}

TEST_F(DisplayControls, FirstEditWithoutASongNotices)
{
    Domain().Disconnect(false, false); // arms the notice again, whatever ran before in this process
    f.mAnswers->mAlerts.clear();
    ASSERT_TRUE(Model().ClearPattern(false)); // the edit flag's change reaches the listener
    // The first edit since the disconnect raises alert 17, and the second edit adds no further
    // alert.
    EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({17}));
    ASSERT_TRUE(Model().ClearArrange(false));
    EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({17}));
}

TEST(DisplayControlAttributes, Refusals)
{
    CKeywordFactory factory;
    factory.Add<CNumberStatic>().Add<CSilkText>();
    struct Case {
        std::string mControl;
        std::string mMonitor;
    };
    // Every case fails to build; the last one expects an empty message, which find matches at
    // position 0, so that case only checks that the build is refused.
    const Case cases[] = {
        {Control("numberStatic", "n", 0, "vs.patternEdit.length", "<textWriterRef>w0</textWriterRef>"),
         "isEditValueRef is invalid for numberStatic. : n : \n"},
        {Control("numberStatic", "n", 0, "vs.patternEdit.length",
                 "<textWriterRef>w0</textWriterRef><isEditValueRef>vs.none</isEditValueRef>"),
         "isEditValueRef is invalid for numberStatic. : n : vs.none\n"},
        {Control("silkText", "s", 0, "", "<textWriterRef>nowriter</textWriterRef>"),
         "textWriterRef is invalid for silkText. : s : nowriter\n"},
        {Control("silkText", "s", 0, "", "<text>no writer</text>"), ""},
    };
    for (const Case& c : cases) {
        // A fresh framework for each case, so one refused build leaves nothing behind for the
        // next.
        CEditorFramework f;
        EXPECT_FALSE(f.BuildEditor(c.mControl)) << c.mControl;
        EXPECT_NE(f.mMonitor.find(c.mMonitor), std::string::npos) << f.mMonitor;
    }
}
