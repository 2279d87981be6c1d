// Previews rendered offline: the synthesizer's 16-frame blocks pulled directly, as the audio
// output would, with the sequencer parsing before each block.

#include "General/Com/Preset.h"
#include "General/Com/Preview.h"
#include "General/Com/Previewer.h"
#include "PreviewTestSupport.h"
#include "SongFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using CModifier = CSynthesizeGenerator::CModifier;


// Fixture for offline rendering through the process-wide preview. Each test binds the preview to
// its own output and leaves it unbound, kit-less and free of voices, so later tests start from the
// same state.
class Render : public ::testing::Test {
protected:
    void SetUp() override { Preview()->SetOutput(&mOutput); }
    // Both previewers are stopped before their pattern or arrangement is unbound, because test
    // bodies pass the addresses of locals that die when the test returns. Voices are removed last,
    // under the lock that the CModifier holds for as long as it lives.
    void TearDown() override
    {
        PatternPreviewer()->Stop_();
        ArrangePreviewer()->Stop_();
        PatternPreviewer()->SetPattern(nullptr);
        ArrangePreviewer()->SetArrange(nullptr, nullptr, nullptr);
        Preview()->SetOutput(nullptr);
        Preview()->ClearDrumKit();
        CModifier modifier(mOutput.mSynth);
        mOutput.mSynth.RemoveAllVoices(modifier.mLocker);
    }

    // Pulls frames block by block; a voice first seen with 16 frames played began at the block's
    // first frame.
    std::vector<long> RenderOnsets(long frames, std::vector<std::int16_t>& out)
    {
        std::vector<long> onsets;
        std::vector<std::pair<std::string, CSynthesizeGenerator::CState>> states;
        // The span is rounded up to whole 16-frame blocks, and `out` gathers every block's samples
        // in turn. A 100-frame request pulls 7 blocks, which is 112 frames.
        for (long done = 0; done < frames; done += 16) {
            // The block's first frame is read before the pull, so an onset is reported at block
            // resolution rather than at its exact frame.
            const long blockStart = mOutput.PulledFrames();
            mOutput.Pull(16, out);
            CModifier modifier(mOutput.mSynth);
            // `states` is refilled on each pass. A voice that lives across several blocks has a
            // location above 16 after its first block, so it is counted only once.
            mOutput.mSynth.GetVoiceStates(modifier.mLocker, states);
            for (const auto& s : states) {
                if (s.second.mLocation == 16) {
                    onsets.push_back(blockStart);
                }
            }
        }
        return onsets;
    }

    // Every expected note has an onset in the block in which it falls due, and every onset
    // belongs to a note. Event frames are whole frames of exact sums: one frame of slack.
    static void ExpectOnsets(const std::vector<double>& expected, std::vector<long> onsets, long frames)
    {
        std::vector<double> due;
        for (double e : expected) {
            // Notes in the last 32 frames are dropped, since the block that would start them may
            // lie past the rendered span.
            if (e < frames - 32) {
                due.push_back(e);
            }
        }
        std::size_t matched = 0;
        for (double e : due) {
            // An onset at block start o accepts a due frame in [o - 1, o + 17): its own 16 frames
            // plus one frame either side. A note due at 22,050.5 therefore matches the block
            // starting at 22,048.
            const bool found = std::any_of(onsets.begin(), onsets.end(), [e](long o) { return o - 1 <= e && e < o + 17; });
            matched += found ? 1 : 0;
            EXPECT_TRUE(found) << "note due at frame " << e;
        }
        for (long o : onsets) {
            if (o >= frames - 32) {
                continue; // may belong to a note beyond the rendered span
            }
            EXPECT_TRUE(std::any_of(due.begin(), due.end(), [o](double e) { return o - 1 <= e && e < o + 17; }))
                << "onset at " << o;
        }
        // This keeps the check from passing with nothing to compare when no note was due or none
        // was found.
        EXPECT_GT(matched, 0u);
    }

    QxTest::COfflineOutput mOutput;
};

class PresetRender : public Render {
protected:
    static void SetUpTestSuite()
    {
        // The preset is loaded once for the whole suite and shared read-only by its tests. A
        // failed load is kept in sLoaded rather than aborting, so that each test reports it.
        sPreset = new CPreset;
        sLoaded = sPreset->Load(QxTest::PresetDataFile());
    }
    static void TearDownTestSuite()
    {
        delete sPreset;
        sPreset = nullptr;
    }
    void SetUp() override
    {
        // This assertion comes before the base SetUp, so a missing preset fails every test with
        // the file path shown.
        ASSERT_TRUE(sLoaded) << QxTest::PresetDataFile();
        Render::SetUp();
    }

    static CPreset* sPreset;
    static bool sLoaded;
    // Temporary folder that receives the rendered WAV files.
    QxTest::CTempFolder mFolder;
};

CPreset* PresetRender::sPreset = nullptr;
bool PresetRender::sLoaded = false;

} // namespace

TEST_F(Render, MixFollowsVelocityCurvePanAndRounding)
{
    QxTest::CacheWave("test.flat", std::vector<double>(1000, 0.5));
    CTones tones(1);
    tones[0].mWaveId = "test.flat";
    CDrumKit kit(tones, nullptr);
    // The note vector is filled to the full count and each entry numbered, so that GetKitNote(38)
    // below finds its slot. AdoptNotes runs only after all note fields are set.
    kit.GetNotes().resize(CDrumKit::kNoteCount);
    for (long i = 0; i < CDrumKit::kNoteCount; ++i) {
        kit.GetNotes()[static_cast<std::size_t>(i)].mNoteNumber = CDrumKit::IndexToNoteNumber(i);
    }
    CDrumKit::CNote* note = kit.GetKitNote(38);
    note->mToneGroup = 0;
    note->mToneNumber = 0;
    note->mVoiceId = "snare";
    note->mPan = 100;
    note->mLevel = 0.75;
    kit.AdoptNotes();
    Preview()->SetDrumKit(kit);
    CPattern pattern;
    pattern.GetNotes().push_back(SEQNote{0, 24, 38, 64});
    PatternPreviewer()->SetPattern(&pattern);
    ASSERT_TRUE(PatternPreviewer()->Play_(1200));
    std::vector<std::int16_t> out;
    // The note at tick 0 is due at frame 0, so one block suffices. The samples interleave as left,
    // right, which makes out[0] the left channel and out[1] the right.
    mOutput.Pull(16, out);
    // 0.5 x pan 100 (left 76, right 255 of 255) x level 0.75 x curve 66/256 x 32767, rounded.
    const double gain = 0.75 * 66 / 256.0 * 0.5 * 32767.0;
    EXPECT_EQ(out[0], static_cast<std::int16_t>(std::lround(gain * 76 / 255.0)));
    EXPECT_EQ(out[1], static_cast<std::int16_t>(std::lround(gain)));
    EXPECT_EQ(out[0], 944);
    EXPECT_EQ(out[1], 3168);
    // The test cleans up its own voices before dropping the wave from the shared cache, so no
    // voice outlives the samples it reads.
    PatternPreviewer()->Stop_();
    CModifier modifier(mOutput.mSynth);
    mOutput.mSynth.RemoveAllVoices(modifier.mLocker);
    BufferedWaveSamples().RemoveObject("test.flat");
}

TEST_F(PresetRender, PatternThroughAPresetKitLandsOnItsTicks)
{
    const CPattern& pattern = sPreset->GetPatterns()[0];
    ASSERT_FALSE(pattern.GetNotes().empty());
    Preview()->SetDrumKit(sPreset->GetDrumKits()[0]);
    PatternPreviewer()->SetPattern(&pattern);
    PatternPreviewer()->SetPlayFromTick(0);
    const unsigned long tempo = 1380;
    ASSERT_TRUE(PatternPreviewer()->Play_(tempo));

    // Frames per tick: 600 / tempo seconds per 96 ticks at 44,100 Hz. At 1380 this is about 199.73
    // frames per tick.
    const double tickFrames = 600.0 / tempo / 96.0 * 44100.0;
    const long length = pattern.GetMeasureTick() * pattern.GetPlayMeasureCount();
    const long frames = static_cast<long>(3 * length * tickFrames); // three loops, many fragments
    std::vector<double> expected;
    const CDrumKit& kit = sPreset->GetDrumKits()[0];
    for (int loop = 0; loop < 3; ++loop) {
        for (const SEQNote& n : pattern.GetNotes()) {
            // Only notes whose kit entry has a tone are expected to sound, so notes missing from
            // the kit give no onset.
            if (kit.GetKitNote(n.note) != nullptr && kit.GetKitNote(n.note)->GetTone() != nullptr) {
                expected.push_back((static_cast<double>(loop) * length + n.tick) * tickFrames);
            }
        }
    }
    std::vector<std::int16_t> out;
    const std::vector<long> onsets = RenderOnsets(frames, out);
    ExpectOnsets(expected, onsets, frames);
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](std::int16_t s) { return std::abs(s) > 1000; }));

    const auto path = mFolder.Path() / "pattern.wav";
    QxTest::WriteStereoWav(path, out);
    // The file size check covers a 44-byte header plus two bytes per 16-bit sample, with `out`
    // already interleaved.
    EXPECT_EQ(std::filesystem::file_size(path), 44 + out.size() * 2);
}

TEST_F(PresetRender, ArrangementMapsKeepTheirTemposAndLengths)
{
    const CArrange& arrange = sPreset->GetArranges()[0];
    ASSERT_GT(arrange.GetMaps().size(), 1u);
    ASSERT_EQ(arrange.GetKitGroup(), 0);
    // The kit is picked by number from the preset's kits, which is why group 0 is asserted first.
    const CDrumKit& kit = sPreset->GetDrumKits()[arrange.GetKitNumber()];
    Preview()->SetDrumKit(kit);
    QxTest::CEmptySong song;
    ArrangePreviewer()->SetArrange(&arrange, sPreset, &song);
    ArrangePreviewer()->SetStartMap(0);
    ASSERT_TRUE(ArrangePreviewer()->Play_(1200));

    // Note times from the maps alone, up to the start of the last map (which then repeats).
    std::vector<double> expected;
    double mapStart = 0.0;
    const auto& maps = arrange.GetMaps();
    for (std::size_t m = 0; m + 1 < maps.size(); ++m) {
        const CPattern* pattern = sPreset->GetPattern(maps[m].patternNumber);
        ASSERT_NE(pattern, nullptr);
        const double tickFrames = 600.0 / maps[m].tempo / 96.0 * 44100.0;
        // A map length below 1 counts as one measure. For example, 5 measures of a 2-measure
        // pattern make passes 0 and 1 whole and pass 2 one measure long. When the length is an
        // exact multiple, the last pass is 0 ticks and adds nothing.
        const long measures = std::max(maps[m].mLength, 1L);
        const long patternMeasures = pattern->GetPlayMeasureCount();
        const long measureTicks = pattern->GetMeasureTick();
        for (long pass = 0; pass <= measures / patternMeasures; ++pass) {
            const long passLength =
                pass == measures / patternMeasures ? (measures % patternMeasures) * measureTicks : patternMeasures * measureTicks;
            for (const SEQNote& n : pattern->GetNotes()) {
                if (static_cast<long>(n.tick) < passLength && kit.GetKitNote(n.note) != nullptr
                    && kit.GetKitNote(n.note)->GetTone() != nullptr) {
                    expected.push_back(mapStart + (pass * patternMeasures * measureTicks + n.tick) * tickFrames);
                }
            }
        }
        mapStart += measures * measureTicks * tickFrames;
    }
    // The render stops where the repeating last map would begin, capped at 30 seconds of frames.
    const long frames = std::min(static_cast<long>(mapStart), 44100L * 30);
    std::vector<std::int16_t> out;
    const std::vector<long> onsets = RenderOnsets(frames, out);
    ExpectOnsets(expected, onsets, frames);
    QxTest::WriteStereoWav(mFolder.Path() / "arrange.wav", out);
}

// The IO thread pulls blocks while the main thread edits the pattern, swaps kits, plays pads,
// starts and stops, and replaces cached waves under the synthesizer's lock.
TEST_F(Render, MainThreadEditsWhileTheOutputPulls)
{
    const std::vector<std::string> waves{"test.race.a", "test.race.b"};
    {
        // The waves are cached while the synthesizer's lock is held, the same way the edit loop
        // replaces them later.
        CModifier modifier(mOutput.mSynth);
        for (const std::string& id : waves) {
            QxTest::CacheWave(id, std::vector<double>(3000, 0.25));
        }
    }
    CTones tones(2);
    tones[0].mWaveId = waves[0];
    tones[1].mWaveId = waves[1];
    tones[1].mLoopType = 1;
    tones[1].mEnvelope = {CTone::SEnvelopePoint{100, 1.0}, CTone::SEnvelopePoint{2000, 0.5},
                          CTone::SEnvelopePoint{0, 0.0}, CTone::SEnvelopePoint{0, 0.0}};
    CDrumKit kit(tones, nullptr);
    kit.GetNotes().resize(CDrumKit::kNoteCount);
    for (long i = 0; i < CDrumKit::kNoteCount; ++i) {
        CDrumKit::CNote& note = kit.GetNotes()[static_cast<std::size_t>(i)];
        note.mNoteNumber = CDrumKit::IndexToNoteNumber(i);
        note.mVoiceId = "race." + std::to_string(note.mNoteNumber);
        note.mToneGroup = 0;
        note.mToneNumber = static_cast<unsigned char>(i % 2);
        // Every fifth note is placed in a mute group, so the race also runs through that path.
        note.mMuteGroup = (i % 5) == 0;
    }
    kit.AdoptNotes();
    Preview()->SetDrumKit(kit);
    CPattern pattern;
    for (std::uint32_t t = 0; t < 384; t += 12) {
        // There are 32 notes, 12 ticks apart, over 384 ticks, with note numbers cycling from 36 to
        // 65. Some of these numbers fall outside the set the pads later play.
        pattern.GetNotes().push_back(SEQNote{t, 12, static_cast<std::uint8_t>(36 + t % 30), 100});
    }
    PatternPreviewer()->SetPattern(&pattern);
    ASSERT_TRUE(PatternPreviewer()->Play_(2500));

    std::atomic<bool> stop{false};
    std::atomic<long> pulled{0};
    // The IO thread pulls blocks until told to stop and counts its frames in an atomic, which the
    // main thread reads without a lock.
    std::thread io([&] {
        std::vector<std::int16_t> out;
        out.reserve(64);
        while (!stop.load()) {
            out.clear();
            mOutput.Pull(16, out);
            pulled.fetch_add(16);
        }
    });

    // The edits go on until the IO thread has pulled beside them, however late a loaded machine
    // lets it run; the deadline only ends a pull that never comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int round = 0; round < 200 || (pulled.load() == 0 && std::chrono::steady_clock::now() < deadline); ++round) {
        // The pattern is edited in place while the previewer points at it, then rebound so the
        // change is picked up.
        pattern.GetNotes()[static_cast<std::size_t>(round % 32)].note = static_cast<std::uint8_t>(36 + round % 40);
        PatternPreviewer()->SetPattern(&pattern);
        kit.GetNotes()[static_cast<std::size_t>(round % 65)].mPan = static_cast<unsigned char>(round % 128);
        tones[0].mEnvelope[0].mTime = round;
        Preview()->SetDrumKit(kit);
        // A pad voice is added straight onto the synthesizer, beside the sequencer's own voices.
        CDrumKit::AddNoteVoice(mOutput.mSynth, *kit.GetKitNote(36 + round % 20), 1);
        if (round % 10 == 0) {
            // Replacing a cached wave: its voices go first, under the synthesizer's lock.
            CModifier modifier(mOutput.mSynth);
            const std::string& id = waves[static_cast<std::size_t>(round / 10 % 2)];
            mOutput.mSynth.RemoveVoicesOfWaves(modifier.mLocker, {id});
            QxTest::CacheWave(id, std::vector<double>(static_cast<std::size_t>(1000 + round), -0.25));
        }
        if (round % 25 == 0) {
            PatternPreviewer()->Stop_();
            PatternPreviewer()->Play_(1200 + static_cast<unsigned long>(round));
        }
        // The feedback and tick queries below run only to race with the pulls. Their results are
        // discarded.
        PatternPreviewer()->ChangeTempoInPlay(1000 + static_cast<unsigned long>(round) * 5);
        CPreview::CEventInfo::CUserData user;
        unsigned long frame = 0;
        PatternPreviewer()->FindFeedbackEvent(&user, &frame);
        Preview()->FrameToParseTick(PatternPreviewer()->GetPreviewFrame());
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // The previewer is stopped before the IO thread ends, so the last pulls still see a playing
    // sequencer.
    PatternPreviewer()->Stop_();
    stop.store(true);
    io.join();
    EXPECT_GT(pulled.load(), 0);
    CModifier modifier(mOutput.mSynth);
    mOutput.mSynth.RemoveAllVoices(modifier.mLocker);
    for (const std::string& id : waves) {
        BufferedWaveSamples().RemoveObject(id);
    }
}
