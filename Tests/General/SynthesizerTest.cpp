/*
 * Tests of CSynthesizeGenerator: adding, mixing, fading, cutting and removing voices, and ramping
 * the volume. The fixture caches two constant waves before each test, removes them after, and
 * reads a 16-frame generator through a sample iterator that hands out left and right values in
 * turn. Every call that reads or changes voices first takes a CModifier and passes its locker,
 * which Add and States wrap. Expected samples are the wave value times the voice level times the
 * pan gain times 32767.
 */
#include "General/Com/SynthesizeGenerator.h"

#include "General/Com/PanLaw.h"
#include "Library/GT/Linux/MutexFactory.h"
#include "PreviewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using CModifier = CSynthesizeGenerator::CModifier;

class Synthesizer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // test.const outlasts every test's blocks; test.short ends after 40 frames, for the
        // one-shot test.
        QxTest::CacheWave("test.const", std::vector<double>(20000, 0.5));
        QxTest::CacheWave("test.short", std::vector<double>(40, 0.25));
    }
    void TearDown() override
    {
        BufferedWaveSamples().RemoveObject("test.const");
        BufferedWaveSamples().RemoveObject("test.short");
    }

    static SVoiceSetupInfo Setup(const std::string& id, const std::string& wave = "test.const")
    {
        SVoiceSetupInfo setup;
        setup.mVoiceId = id;
        setup.mWaveId = wave;
        return setup;
    }

    int Add(SVoiceSetupInfo setup, CSynthesizeGenerator::EAddVoiceMode mode = CSynthesizeGenerator::AddVoiceModeFade)
    {
        CModifier modifier(mSynth);
        return mSynth.AddVoice(modifier.mLocker, setup, mode);
    }

    // One block of 16 frames, as the stream hands it out.
    std::vector<std::int16_t> Block()
    {
        std::vector<std::int16_t> out;
        // 32 values, left then right for each of 16 frames: index 2f is the left of frame f and
        // 2f+1 its right.
        for (int i = 0; i < 32; ++i) {
            out.push_back(mStream.Get());
        }
        return out;
    }

    std::vector<std::pair<std::string, CSynthesizeGenerator::CState>> States()
    {
        std::vector<std::pair<std::string, CSynthesizeGenerator::CState>> states;
        CModifier modifier(mSynth);
        mSynth.GetVoiceStates(modifier.mLocker, states);
        return states;
    }

    // Declared before mStream, which is built from it. Members are initialised in declaration
    // order, so swapping them would hand the stream an unbuilt generator.
    CSynthesizeGenerator mSynth{16, QxTest::SynthAttribute()};
    CSynthesizeGenerator::CSampleIterator mStream{mSynth};
};

} // namespace

TEST(SynthStream, RoundsHalfAwayFromZeroAndClipsSymmetrically)
{
    struct Case {
        double in;
        std::int16_t out;
    };
    // Halves round away from zero (2.5 gives 3, -2.5 gives -3), and both limits are ±32767, so
    // -40000 gives -32767, not -32768.
    const Case cases[] = {{32767.5, 32767}, {-40000.0, -32767}, {-32767.6, -32767}, {2.5, 3},
                          {-2.5, -3},       {0.4, 0},           {-0.4, 0},          {1e300, 32767}};
    for (const Case& c : cases) {
        EXPECT_EQ(ASynthSampleIterator<SL::CBitDepth::IdInteger16>::ToSample(c.in), c.out) << c.in;
    }
    EXPECT_EQ(CSynthesizeGenerator::CalcLimitMax(SL::CBitDepth::Integer16), 32767);
    EXPECT_EQ(CSynthesizeGenerator::CalcLimitMax(SL::CBitDepth::Integer24), 8388607);
    EXPECT_NEAR(CSinWaveGenerator::Generate(0.25, 0.5), 0.5, 1e-12);
    EXPECT_NEAR(CSinWaveGenerator::Generate(0.5, 0.5), 0.0, 1e-12);
}

TEST_F(Synthesizer, SilentWithoutVoicesAndTakesTheVolumeAtOnce)
{
    {
        CModifier modifier(mSynth);
        mSynth.SetVolumeLevel(modifier.mLocker, 0.25);
    }
    // With no voices the output stays zero, and the volume is already 0.25 after one block.
    for (std::int16_t s : Block()) {
        EXPECT_EQ(s, 0);
    }
    CModifier modifier(mSynth);
    EXPECT_DOUBLE_EQ(mSynth.GetVolumeLevel(modifier.mLocker), 0.25);
    // The counter counts values, not frames: one 16-frame block gives 32.
    EXPECT_EQ(mSynth.GetSampleCounter(), 32);
}

TEST_F(Synthesizer, MixesLevelPanScaleAndSumsVoices)
{
    SVoiceSetupInfo a = Setup("a");
    a.mLevel = 0.8;
    a.mPan = 64;
    SVoiceSetupInfo b = Setup("b");
    b.mLevel = 0.5;
    b.mPan = 0;
    ASSERT_EQ(Add(a), 1);
    ASSERT_EQ(Add(b), 1);
    const auto block = Block();
    // The pan gain at centre position 64. Pan 0 gives gains 1 and 0 instead.
    const double centre = 178 / 255.0;
    // Voice a gives 0.5 × 0.698 × 0.8 × 32767 ≈ 9149 and b gives 0.5 × 0.5 × 32767 ≈ 8192, so left
    // is 17341 and right only a's 9149.
    const double left = 0.5 * centre * 0.8 * 32767.0 + 0.5 * 1.0 * 0.5 * 32767.0;
    const double right = 0.5 * centre * 0.8 * 32767.0 + 0.0;
    for (int f = 0; f < 16; ++f) {
        EXPECT_EQ(block[2 * f], static_cast<std::int16_t>(std::lround(left))) << f;
        EXPECT_EQ(block[2 * f + 1], static_cast<std::int16_t>(std::lround(right))) << f;
    }
    const auto states = States();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].second.mLocation, 16);
    // One block moves each voice 16 frames.
    EXPECT_EQ(states[0].second.mEndLocation, 0x7FFFFFFF);
    EXPECT_DOUBLE_EQ(states[0].second.mEnvelopeLevel, 1.0);
    EXPECT_DOUBLE_EQ(states[0].second.mLevel, 0.8);
    // mValue is the wave value times the pan gain times the level for the current frame, without
    // the 32767 scale.
    EXPECT_DOUBLE_EQ(states[0].second.mValue, 0.5 * centre * 0.8); // before the sample scale
}

TEST_F(Synthesizer, VolumeRampsByOneStepPerVoiceAndFrame)
{
    struct Case {
        int voices;
        long framesToSilence;
    };
    for (const Case c : {Case{1, 2501}, Case{3, 834}}) {
        // Blocks of one frame show the frame at which the level lands.
        CSynthesizeGenerator synth(1, QxTest::SynthAttribute());
        {
            CModifier modifier(synth);
            for (int v = 0; v < c.voices; ++v) {
                SVoiceSetupInfo setup = Setup("v" + std::to_string(v));
                ASSERT_EQ(synth.AddVoice(modifier.mLocker, setup, CSynthesizeGenerator::AddVoiceModeFade), 1);
            }
            synth.SetVolumeLevel(modifier.mLocker, 0.0);
        }
        const auto renderMutex = GT::CMutexFactory::Create();
        double buffer[2];
        long frames = 0;
        double level = 1.0;
        while (level > 0.0 && frames < 10000) {
            synth.Rendering(*renderMutex, buffer, 1, 2);
            ++frames;
            CModifier modifier(synth);
            level = synth.GetVolumeLevel(modifier.mLocker);
        }
        // With three voices the volume takes three steps per frame, so silence comes after about a
        // third of one voice's 2501 frames.
        EXPECT_EQ(frames, c.framesToSilence) << c.voices;
    }
}

TEST_F(Synthesizer, RetriggerFadesUpdatesOrAddsByMode)
{
    // In fade mode the new voice takes the given id, and the sounding one is renamed with a
    // numbered suffix and fades from 0.99.
    ASSERT_EQ(Add(Setup("x")), 1);
    ASSERT_EQ(Add(Setup("x")), 1);
    auto states = States();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].first, "x.000");
    EXPECT_DOUBLE_EQ(states[0].second.mFade, 0.99);
    EXPECT_EQ(states[1].first, "x");
    EXPECT_DOUBLE_EQ(states[1].second.mFade, 1.0);
    ASSERT_EQ(Add(Setup("x")), 1);
    states = States();
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0].first, "x.000");
    // Suffixes count up, so after the third add the list is x.000, x.001, then the new x.
    EXPECT_EQ(states[1].first, "x.001");
    EXPECT_EQ(states[2].first, "x");

    // Mode 0 restarts the sounding voice with the new level and pan.
    Block();
    SVoiceSetupInfo update = Setup("x");
    update.mLevel = 0.3;
    update.mPan = 0;
    // Update mode returns 2 when it restarts an existing voice: location 0, the new level, and
    // gains 1 and 0 for pan 0. The fading copies still count as on, 3 in all. Where no voice has
    // the id, as for y below, it adds one and returns 1.
    EXPECT_EQ(Add(update, CSynthesizeGenerator::AddVoiceModeUpdate), 2);
    {
        CModifier modifier(mSynth);
        const CSynthesizeGenerator::CVoice* voice = mSynth.FindVoice(modifier.mLocker, "x");
        ASSERT_NE(voice, nullptr);
        EXPECT_DOUBLE_EQ(voice->GetLevel(), 0.3);
        EXPECT_DOUBLE_EQ(voice->GetChannelLevels()[0], 1.0);
        EXPECT_DOUBLE_EQ(voice->GetChannelLevels()[1], 0.0);
        EXPECT_EQ(voice->GetSource()->GetLocation(), 0);
        EXPECT_EQ(mSynth.GetOnVoiceCount(modifier.mLocker), 3);
    }
    EXPECT_EQ(Add(Setup("y"), CSynthesizeGenerator::AddVoiceModeUpdate), 1);

    // Mode 2 adds beside the sounding voice and leaves it alone.
    SVoiceSetupInfo extra = Setup("y");
    {
        CModifier modifier(mSynth);
        // The setup is passed by reference and its id is rewritten to y.000, while the sounding y
        // keeps full fade.
        EXPECT_EQ(mSynth.AddVoice(modifier.mLocker, extra, CSynthesizeGenerator::AddVoiceModeAdd), 1);
    }
    EXPECT_EQ(extra.mVoiceId, "y.000");
    states = States();
    EXPECT_EQ(states[3].first, "y");
    EXPECT_DOUBLE_EQ(states[3].second.mFade, 1.0);
}

TEST_F(Synthesizer, FadingVoiceLeavesWhenItsFadeRunsOut)
{
    ASSERT_EQ(Add(Setup("x")), 1);
    ASSERT_EQ(Add(Setup("x")), 1);
    // 0.99 falls by 0.0001 per channel sample: about 4,950 stereo frames.
    long blocks = 0;
    while (States().size() == 2 && blocks < 1000) {
        Block();
        ++blocks;
    }
    EXPECT_EQ(States().size(), 1u);
    // The tolerance is one block, since States is only checked between blocks.
    EXPECT_NEAR(blocks * 16, 4950, 16);
}

TEST_F(Synthesizer, NinthVoiceCutsTheOldestSoundingOne)
{
    {
        CModifier modifier(mSynth);
        mSynth.SetPolyphonyLimit(modifier.mLocker, 8);
    }
    for (int v = 0; v < 8; ++v) {
        ASSERT_EQ(Add(Setup("v" + std::to_string(v))), 1);
    }
    SVoiceSetupInfo silent = Setup("scale0");
    silent.mSampleScale = 0.0;
    // A zero sample scale is refused with 0.
    EXPECT_EQ(Add(silent), 0);
    {
        CModifier modifier(mSynth);
        EXPECT_EQ(mSynth.GetOnVoiceCount(modifier.mLocker), 8) << "a refused setup cuts nothing";
    }
    ASSERT_EQ(Add(Setup("v8")), 1);
    {
        CModifier modifier(mSynth);
        EXPECT_EQ(mSynth.GetOnVoiceCount(modifier.mLocker), 8);
        // The oldest voice is cut to level 0 but stays listed until a block is rendered.
        EXPECT_DOUBLE_EQ(mSynth.FindVoice(modifier.mLocker, "v0")->GetLevel(), 0.0);
    }
    // A tenth voice cuts the next oldest: the cut one no longer counts.
    ASSERT_EQ(Add(Setup("v9")), 1);
    {
        CModifier modifier(mSynth);
        EXPECT_DOUBLE_EQ(mSynth.FindVoice(modifier.mLocker, "v1")->GetLevel(), 0.0);
    }
    // After one block both cut voices have left: of the 10 added, v2 to v9 remain.
    Block();
    const auto states = States();
    ASSERT_EQ(states.size(), 8u);
    EXPECT_EQ(states.front().first, "v2");
    EXPECT_EQ(states.back().first, "v9");
}

TEST_F(Synthesizer, OneShotVoiceLeavesInTheBlockItsSampleRunsOut)
{
    ASSERT_EQ(Add(Setup("s", "test.short")), 1); // 40 frames
    Block();
    Block();
    EXPECT_EQ(States().size(), 1u);
    const auto third = Block(); // frames 32..47: the last sample is frame 39
    EXPECT_TRUE(States().empty());
    // 0.25 × 0.698 × 32767 ≈ 5718 for a full-level voice at centre pan.
    const std::int16_t expected = static_cast<std::int16_t>(std::lround(0.25 * 178 / 255.0 * 32767.0));
    // Index 2·7 is the left value of frame 39, the wave's last, and 2·8 is that of frame 40.
    EXPECT_EQ(third[2 * 7], expected);
    EXPECT_EQ(third[2 * 8], 0) << "past the last sample the wave reads silence";
}

TEST_F(Synthesizer, StreamRewindsVoicesOnlyAtLocationZero)
{
    ASSERT_EQ(Add(Setup("a")), 1);
    Block();
    // A non-zero location moves only the stream, and the voices stay at 16. Location 0 rewinds the
    // voices too.
    mStream.SetLocation(5);
    EXPECT_EQ(States()[0].second.mLocation, 16);
    mStream.SetLocation(0);
    CModifier modifier(mSynth);
    EXPECT_EQ(mSynth.FindVoice(modifier.mLocker, "a")->GetSource()->GetLocation(), 0);
    EXPECT_TRUE(mStream.HasNext());
    EXPECT_EQ(mStream.GetLocation(), 0);
}

TEST_F(Synthesizer, RefusesUnknownWavesEmptyIdsAndRemovesById)
{
    // An unknown wave or an empty id is refused with 0 and adds no voice.
    EXPECT_EQ(Add(Setup("a", "test.absent")), 0);
    EXPECT_EQ(Add(Setup("")), 0);
    ASSERT_EQ(Add(Setup("a")), 1);
    ASSERT_EQ(Add(Setup("b", "test.short")), 1);
    CModifier modifier(mSynth);
    EXPECT_FALSE(mSynth.RemoveVoice(modifier.mLocker, "c"));
    // Only b plays test.short, so removing by wave returns 1.
    EXPECT_EQ(mSynth.RemoveVoicesOfWaves(modifier.mLocker, {"test.short"}), 1);
    EXPECT_TRUE(mSynth.RemoveVoice(modifier.mLocker, "a"));
    EXPECT_EQ(mSynth.FindVoice(modifier.mLocker, "a"), nullptr);
}
