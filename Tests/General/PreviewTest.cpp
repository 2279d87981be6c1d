/*
 * Unit tests of the preview sequencer: the velocity table, how prepared events become frames,
 * tempo rate scaling, feedback lookup by frame, pattern fragments and looping, arrangement maps,
 * and the two previewers stopping each other. PreviewFixture caches a short click wave and builds
 * a kit in which every note plays it, then binds that kit to the process-wide preview. Tests
 * either build a list by hand with ResetPrepare and the Prepare calls, then Start_ and query it,
 * or let a previewer DoPrepare one round and read back the list through Prepared(). TearDown stops
 * and unbinds both previewers and the preview itself, since some tests start the preview directly.
 */
#include "General/Com/Preview.h"

#include "General/Com/Preset.h"
#include "General/Com/Previewer.h"
#include "PreviewTestSupport.h"
#include "SongFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

using CUserData = CPreview::CEventInfo::CUserData;
using CModifier = CSynthesizeGenerator::CModifier;


// Every test leaves the process-wide sequencer and previewers idle and unbound.
class PreviewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QxTest::CacheWave("test.click", std::vector<double>(400, 0.5));
        mTones.resize(1);
        mTones[0].mWaveId = "test.click";
        // Every note number maps to tone 0 with voice id "t.<number>". That is why note 36 is
        // later expected to carry "t.36".
        mKit = CDrumKit(mTones, nullptr);
        mKit.GetNotes().resize(CDrumKit::kNoteCount);
        for (long i = 0; i < CDrumKit::kNoteCount; ++i) {
            CDrumKit::CNote& note = mKit.GetNotes()[static_cast<std::size_t>(i)];
            note.mNoteNumber = CDrumKit::IndexToNoteNumber(i);
            note.mVoiceId = "t." + std::to_string(note.mNoteNumber);
            note.mToneGroup = 0;
            note.mToneNumber = 0;
        }
        mKit.AdoptNotes();
        Preview()->SetDrumKit(mKit);
    }
    void TearDown() override
    {
        PatternPreviewer()->Stop_();
        ArrangePreviewer()->Stop_();
        PatternPreviewer()->SetPattern(nullptr);
        ArrangePreviewer()->SetArrange(nullptr, nullptr, nullptr);
        // Some tests Start_ the preview without a previewer, so it is stopped on its own as well.
        Preview()->Stop_();
        Preview()->SetOutput(nullptr);
        Preview()->ClearDrumKit();
        {
            CModifier modifier(mOutput.mSynth);
            mOutput.mSynth.RemoveAllVoices(modifier.mLocker);
        }
        BufferedWaveSamples().RemoveObject("test.click");
    }

    static CPattern MakePattern(long measures, std::vector<std::uint32_t> ticks, long signature = 19)
    {
        CPattern pattern;
        pattern.SetTimeSignature(signature); // 19: 4/4
        pattern.SetMeasure(measures);
        for (std::uint32_t tick : ticks) {
            // Each note lasts 10 ticks on note 36 at velocity 127. The tests rely only on the
            // ticks given.
            pattern.GetNotes().push_back(SEQNote{tick, 10, 36, 127});
        }
        return pattern;
    }

    // Kinds, deltas as frames and user data of the prepared list.
    static std::vector<CPreview::CEventInfo> Prepared() { return Preview()->GetPrepareEvents(); }

    CTones mTones;
    CDrumKit mKit;
    QxTest::COfflineOutput mOutput;
};

} // namespace

TEST(PreviewVelocity, CurveAndLinearLevels)
{
    std::uint32_t table[128];
    CPreview::MakeVelocityTable(table);
    struct Case {
        int velocity;
        std::uint32_t entry;
    };
    // Velocity 0 gives 1. Every other velocity gives (v + 1)^2 / 64 in integer division, but never
    // below 2. For example, 64 gives 4225 / 64 = 66 and 127 gives 256.
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{12, 2}, Case{13, 3}, Case{32, 17}, Case{64, 66},
                         Case{100, 159}, Case{126, 252}, Case{127, 256}}) {
        EXPECT_EQ(table[c.velocity], c.entry) << c.velocity;
    }
    for (int v = 1; v < 128; ++v) {
        EXPECT_EQ(table[v], std::max<std::uint32_t>(2, (v + 1) * (v + 1) / 64)) << v;
    }
    CPreview* preview = Preview();
    // Curve levels are table entries over 256, with velocity 255 reading the same as 127. The
    // linear level is velocity over 127.
    EXPECT_DOUBLE_EQ(preview->VelocityToLevel(0, false), 1.0 / 256);
    EXPECT_DOUBLE_EQ(preview->VelocityToLevel(127, false), 1.0);
    EXPECT_DOUBLE_EQ(preview->VelocityToLevel(255, false), 1.0);
    EXPECT_DOUBLE_EQ(preview->VelocityToLevel(64, true), 64 / 127.0);
}

TEST_F(PreviewFixture, PreparedFramesKeepTheirFractionAndVelocity)
{
    CPreview* preview = Preview();
    preview->ResetPrepare();
    ASSERT_TRUE(preview->PrepareTempo(1200, 0, CUserData(0, 0, 0)));
    ASSERT_TRUE(preview->PrepareNote(SEQNote{96, 0, 36, 64}, 96, CUserData(0, 96, -1)));
    // Note 99 has no kit slot, so it becomes a silent note that still holds its place and user
    // data.
    ASSERT_TRUE(preview->PrepareNote(SEQNote{97, 0, 99, 127}, 1, CUserData(1, 97, -1))); // not in the kit
    ASSERT_TRUE(preview->PrepareEvent(CPreview::EventPosition, 1, CUserData(2, 98, -1)));
    // A tempo of 0 is accepted but adds no event.
    ASSERT_TRUE(preview->PrepareTempo(0, 0, CUserData(0, 0, 0)));
    const auto events = Prepared();
    ASSERT_EQ(events.size(), 4u) << "a tempo of 0 adds no event";
    EXPECT_EQ(events[0].mKind, CPreview::EventTempo);
    EXPECT_EQ(events[1].mKind, CPreview::EventNote);
    // At tempo 1200 one tick is 229.6875 frames, so 96 ticks are exactly 22,050.
    EXPECT_EQ(events[1].mFrame, 22050u);
    EXPECT_DOUBLE_EQ(events[1].mNote.mLevel, 66 / 256.0);
    EXPECT_EQ(events[1].mNote.mVoiceId, "t.36");
    EXPECT_EQ(events[2].mKind, CPreview::EventSilentNote);
    // 22,050 + 229.6875 = 22,279.6875 is stored truncated. The next tick adds to the unrounded
    // sum, giving 22,509 rather than 22,508.
    EXPECT_EQ(events[2].mFrame, 22279u);
    EXPECT_EQ(events[3].mFrame, 22509u) << "22,509.375: the fraction carried on";
    EXPECT_EQ(events[3].mUserData, CUserData(2, 98, -1));
    EXPECT_EQ(preview->GetPrepareTempo(), 1u);
    EXPECT_DOUBLE_EQ(CPreview::TickToFrame(1, 96, 1200, 44100), 229.6875);
    EXPECT_DOUBLE_EQ(CPreview::FrameToTick(22050, 96, 1200, 44100), 96.0);

    // Without a kit a note is refused.
    preview->ClearDrumKit();
    preview->ResetPrepare();
    // With the kit cleared, PrepareNote returns false instead of adding a silent note.
    EXPECT_FALSE(preview->PrepareNote(SEQNote{0, 0, 36, 64}, 0, CUserData()));
}

TEST_F(PreviewFixture, AHeldKitOutlivesItsReplacement)
{
    // The shared pointer handed out is the kit's owner for as long as it is held. Each note points
    // back at it through mOwner.
    std::shared_ptr<const CDrumKit> held = Preview()->GetDrumKit();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetNotes().size(), mKit.GetNotes().size());
    const CDrumKit::CNote* note = held->GetKitNote(36);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->mOwner, held.get());

    // Replacing and clearing the preview's kit leaves the held one whole, tones included.
    CTones other(1);
    other[0].mWaveId = "other";
    Preview()->SetDrumKit(CDrumKit(other, nullptr));
    EXPECT_NE(Preview()->GetDrumKit(), held);
    Preview()->ClearDrumKit();
    EXPECT_EQ(Preview()->GetDrumKit(), nullptr);
    ASSERT_NE(note->GetTone(), nullptr);
    EXPECT_EQ(note->GetTone()->mWaveId, "test.click");
}

TEST_F(PreviewFixture, TempoRateStretchesDueFramesAndRefusesZero)
{
    CPreview* preview = Preview();
    preview->SetOutput(&mOutput);
    preview->ResetPrepare();
    preview->PrepareTempo(1200, 0, CUserData(0, 0, 0));
    preview->PrepareNote(SEQNote{96, 0, 36, 127}, 96, CUserData(0, 96, -1)); // frame 22,050
    preview->PrepareEvent(CPreview::EventPosition, 96, CUserData(1, 192, -1));
    preview->Start_(true);
    EXPECT_EQ(preview->GetListTempo(), 1200u);

    preview->SetTempoRate(0);
    // The rate is kept within bounds: 0 is ignored and 1500 gives 1250.
    EXPECT_EQ(preview->GetTempoRate(), 1000u) << "a rate of 0 is ignored";
    preview->SetTempoRate(1500);
    EXPECT_EQ(preview->GetTempoRate(), 1250u);

    auto voices = [this] {
        CModifier modifier(mOutput.mSynth);
        return mOutput.mSynth.GetOnVoiceCount(modifier.mLocker);
    };
    // At rate 1250, frame 22,050 falls due at 22,050 / 1.25 = 17,640. The window starting at
    // 17,624 ends just short of it, while the one starting at 17,625 covers it.
    preview->ParseEvent(17640 - 16, 16);
    EXPECT_EQ(voices(), 0);
    preview->ParseEvent(17640 - 15, 16);
    EXPECT_EQ(voices(), 1) << "22,050 falls due at 17,640";
    // 17,640 / 229.6875 = 76.8, which gives 76 whole ticks. Multiplied by 1.25, that is 95.
    EXPECT_EQ(preview->FrameToParseTick(17640), 95) << "76 whole ticks at the list tempo, times the rate";
    preview->SetTempoRate(1200);
    EXPECT_EQ(preview->GetTempoRate(), 1000u);
}

TEST_F(PreviewFixture, FeedbackEventAtOrBeforeAFrame)
{
    CPreview* preview = Preview();
    preview->ResetPrepare();
    preview->PrepareTempo(1200, 0, CUserData(0, 0, 0));
    preview->PrepareNote(SEQNote{96, 0, 36, 127}, 96, CUserData(0, 96, -1));  // 22,050
    preview->PrepareNote(SEQNote{192, 0, 36, 127}, 96, CUserData(1, 192, -1)); // 44,100
    preview->PrepareEvent(CPreview::EventPosition, 96, CUserData(2, 288, -1));  // 66,150
    struct Case {
        long frame;
        CPreview::EEvent kind;
        long index;
        CUserData user;
        unsigned long eventFrame;
    };
    // Events sit at frames 0, 22,050, 44,100 and 66,150. A frame reports the last event at or
    // before it. At 66,150 and above, and for a negative frame, the test expects index -1 and
    // frame 0xFFFFFFFF.
    const Case cases[] = {
        {0, CPreview::EventTempo, 0, CUserData(0, 0, 0), 0},
        {22049, CPreview::EventTempo, 0, CUserData(0, 0, 0), 0},
        {22050, CPreview::EventNote, 1, CUserData(0, 96, -1), 22050},
        {50000, CPreview::EventNote, 2, CUserData(1, 192, -1), 44100},
        {66150, CPreview::EventSilentNote, -1, CUserData(-1, -1, -1), 0xFFFFFFFFul},
        {-1, CPreview::EventSilentNote, -1, CUserData(-1, -1, -1), 0xFFFFFFFFul},
    };
    unsigned long count = 0;
    CUserData user;
    unsigned long eventFrame = 0;
    long index = 0;
    // Before Start_ there is no started list, so the lookup reports no event.
    EXPECT_EQ(preview->FindFeedbackEventInfo(0, &index, &count, &user, &eventFrame), CPreview::EventSilentNote);
    EXPECT_EQ(eventFrame, 0xFFFFFFFFul) << "nothing plays";
    preview->Start_(true);
    for (const Case& c : cases) {
        EXPECT_EQ(preview->FindFeedbackEventInfo(c.frame, &index, &count, &user, &eventFrame), c.kind) << c.frame;
        EXPECT_EQ(index, c.index) << c.frame;
        EXPECT_EQ(count, 4u);
        EXPECT_EQ(user, c.user) << c.frame;
        EXPECT_EQ(eventFrame, c.eventFrame) << c.frame;
    }
    // The first event sits at frame 0, so a frame before it needs a list starting later.
    EXPECT_EQ(preview->FindFeedbackEventInfo(10, nullptr, nullptr, nullptr, nullptr), CPreview::EventTempo);
}

TEST_F(PreviewFixture, PatternFragmentsFromThePlayFromTickThenLoop)
{
    const CPattern pattern = MakePattern(1, {0, 110, 200, 370});
    CPatternPreviewer* previewer = PatternPreviewer();
    previewer->SetPattern(&pattern);
    previewer->SetPlayFromTick(100);
    Preview()->SetOutput(&mOutput);
    ASSERT_TRUE(previewer->Play_(1200));
    // The fragment start is sampled after every pulled block, and a new entry is recorded only
    // when it changes. The loop ends after 15 starts, or after 6000 blocks if the previewer
    // stalls.
    std::vector<unsigned long> starts{previewer->GetFragmentStart()};
    std::vector<std::int16_t> out;
    for (long block = 0; block < 6000 && starts.size() < 15; ++block) {
        mOutput.Pull(16, out);
        if (previewer->GetFragmentStart() != starts.back()) {
            starts.push_back(previewer->GetFragmentStart());
        }
    }
    // Fragments are 24 ticks long and start at the play-from tick. After 364 the next start is 0,
    // since 364 + 24 passes the 384-tick pattern end.
    const std::vector<unsigned long> expected{100, 124, 148, 172, 196, 220, 244, 268, 292, 316, 340, 364, 0, 24, 48};
    EXPECT_EQ(starts, expected);

    // A fragment without notes: its tempo event and one marker of 24 ticks.
    previewer->Stop_();
    previewer->SetPlayFromTick(124);
    // Round 0 at tempo 1200 prepares only the fragment starting at the play-from tick.
    previewer->DoPrepare(0, 1200);
    const auto empty = Prepared();
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[1].mKind, CPreview::EventPosition);
    EXPECT_EQ(empty[1].mFrame, 24u * 229 + 16); // 5,512.5 truncated
    // The marker carries index 4, one past the last note, and the tick where the fragment ends.
    EXPECT_EQ(empty[1].mUserData, CUserData(4, 148, -1));
    // The last fragment ends at the pattern's end, its note keeps its index.
    previewer->SetPlayFromTick(364);
    previewer->DoPrepare(0, 1200);
    const auto last = Prepared();
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[1].mUserData, CUserData(3, 370, -1));
    // The last fragment is clipped at 384 rather than running to 388.
    EXPECT_EQ(last[2].mUserData, CUserData(4, 384, -1));
}

TEST_F(PreviewFixture, UnplayablePatternsPrepareNoMoreThanTheirTempo)
{
    struct Case {
        const char* what;
        CPattern pattern;
    };
    const Case cases[] = {
        {"invalid time-signature code", MakePattern(4, {0, 96}, 40)},
        {"no measures in fragments", MakePattern(0, {0, 96}, 0x3F)},
    };
    for (const Case& c : cases) {
        PatternPreviewer()->SetPattern(&c.pattern);
        for (long round = 0; round < 3; ++round) {
            PatternPreviewer()->DoPrepare(round, 1200);
            EXPECT_EQ(Prepared().size(), 1u) << c.what << " " << round;
        }
    }
    // A whole-pattern pass of an unplayable signature is as short.
    PatternPreviewer()->SetFragmentMode(false);
    PatternPreviewer()->DoPrepare(0, 1200);
    EXPECT_EQ(Prepared().size(), 1u);
    PatternPreviewer()->SetFragmentMode(true);
}

namespace {

// Three maps over patterns of the song collection.
class ArrangeFixture : public PreviewFixture {
protected:
    // A minimal concrete collection. Only the patterns pushed in SetUp matter.
    class CCollection : public CQXCollection {
    public:
        std::string GetName() const override { return "test"; }
    };

    void SetUp() override
    {
        PreviewFixture::SetUp();
        // The patterns are: 0 has one measure with notes at 0 and 96; 1 has two measures with
        // notes at 0, 100, 160 and 500; 2 has no measures.
        mSong.GetPatterns().push_back(MakePattern(1, {0, 96}));
        mSong.GetPatterns().push_back(MakePattern(2, {0, 100, 160, 500}));
        mSong.GetPatterns().push_back(MakePattern(0, {0}));
    }
    // Every map gets tempo 1200 in pattern group 1. The second value of each pair is the map
    // length in measures.
    void SetMaps(std::vector<std::pair<int, long>> maps) // pattern number, measure length
    {
        CArrange arrange;
        for (const auto& m : maps) {
            _SEQArngMap_ map;
            map.tempo = 1200;
            map.patternGroup = 1;
            map.patternNumber = static_cast<std::uint16_t>(m.first);
            arrange.GetMaps().emplace_back(map, m.second);
        }
        ArrangePreviewer()->SetArrange(&arrange, &mPreset, &mSong);
    }
    std::vector<long> MapsOfPasses(long passes)
    {
        std::vector<long> maps;
        for (long round = 0; round < passes; ++round) {
            // Each round prepares the next pass. The map index it read is recorded after it.
            ArrangePreviewer()->DoPrepare(round, 1200);
            maps.push_back(ArrangePreviewer()->GetCurrentMap());
        }
        return maps;
    }

    CCollection mPreset;
    CCollection mSong;
};

} // namespace

TEST_F(ArrangeFixture, MapsPlayInOrderAndTheLastRepeats)
{
    SetMaps({{0, 1}, {0, 1}, {0, 1}});
    // After the last map, rounds keep returning map 2.
    EXPECT_EQ(MapsOfPasses(5), (std::vector<long>{0, 1, 2, 2, 2}));
    ArrangePreviewer()->SetStartMap(1);
    EXPECT_EQ(MapsOfPasses(3), (std::vector<long>{1, 2, 2}));
    ArrangePreviewer()->SetStartMap(7);
    ArrangePreviewer()->DoPrepare(0, 1200);
    EXPECT_TRUE(Prepared().empty()) << "a start map past the last prepares nothing";
    ArrangePreviewer()->SetStartMap(0);
}

TEST_F(ArrangeFixture, MapRepeatsItsPatternForItsLengthWithMarkersAcrossGaps)
{
    SetMaps({{1, 5}});
    ArrangePreviewer()->DoPrepare(0, 1200);
    std::vector<std::int32_t> notePositions;
    std::vector<std::int32_t> markerPositions;
    for (const auto& e : Prepared()) {
        (e.mKind == CPreview::EventNote ? notePositions : markerPositions).push_back(e.mUserData.mValues[1]);
    }
    // Twice the 2-measure pattern, then its first measure (768 ticks each pass).
    EXPECT_EQ(notePositions, (std::vector<std::int32_t>{0, 100, 160, 500, 768, 868, 928, 1268, 1536, 1636, 1696}));
    EXPECT_EQ(markerPositions.front(), 0) << "the tempo event";
    EXPECT_EQ(markerPositions.back(), 5 * 384);
    // The 60-tick gap from 100 to 160 gets markers at +24 and +48; 500 - 160 > 24 gets many.
    EXPECT_NE(std::find(markerPositions.begin(), markerPositions.end(), 124), markerPositions.end());
    EXPECT_NE(std::find(markerPositions.begin(), markerPositions.end(), 148), markerPositions.end());
    for (std::size_t i = 1; i + 1 < Prepared().size(); ++i) {
        // No two consecutive events are more than 24 ticks apart. Gaps are filled with markers at
        // most 24 ticks apart.
        EXPECT_LE(Prepared()[i + 1].mUserData.mValues[1] - Prepared()[i].mUserData.mValues[1], 24) << i;
    }

    SetMaps({{1, 1}});
    ArrangePreviewer()->DoPrepare(0, 1200);
    EXPECT_EQ(Prepared().back().mUserData.mValues[1], 384) << "one measure of a 2-measure pattern";
    // A pattern without measures gives the map's tempo event only; a length below 1 counts as 1.
    SetMaps({{2, 3}, {0, 0}});
    // Map 0 uses the measureless pattern 2. Map 1 has length 0, which counts as one measure of
    // pattern 0.
    EXPECT_EQ(MapsOfPasses(2), (std::vector<long>{0, 1}));
    ArrangePreviewer()->DoPrepare(0, 1200);
    EXPECT_EQ(Prepared().size(), 1u);
    ArrangePreviewer()->DoPrepare(1, 1200);
    EXPECT_EQ(Prepared().back().mUserData.mValues[1], 384);
}

namespace {

// Records every listener event in order. The test registers it by constructing it alone.
struct CRecorder : CPreview::IListener {
    void Handle(EEvent e) override { mEvents.push_back(e); }
    std::vector<EEvent> mEvents;
};

} // namespace

TEST_F(ArrangeFixture, StartingOnePreviewerStopsTheOther)
{
    const CPattern pattern = MakePattern(1, {0});
    PatternPreviewer()->SetPattern(&pattern);
    SetMaps({{0, 1}});
    CRecorder recorder;
    PatternPreviewer()->Play_(1200);
    ArrangePreviewer()->Play_(1200);
    EXPECT_FALSE(PatternPreviewer()->IsPlaying());
    EXPECT_TRUE(ArrangePreviewer()->IsPlaying());
    // Starting the arrangement first stops the playing pattern, which gives Started, Stopped,
    // Started.
    EXPECT_EQ(recorder.mEvents, (std::vector<CPreview::IListener::EEvent>{CRecorder::EventStarted,
                                                                          CRecorder::EventStopped,
                                                                          CRecorder::EventStarted}));
    // A stopped previewer reports -1 as its frame.
    EXPECT_EQ(PatternPreviewer()->GetPreviewFrame(), -1);
    ArrangePreviewer()->Stop_();
    // Stopping the last previewer leaves the shared preview idle.
    EXPECT_FALSE(Preview()->IsPlaying());
}
