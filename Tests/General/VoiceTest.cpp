/*
 * Tests synthesizer voices and the drum kit that feeds them. Each fixture caches two 10000-frame
 * waves: a ramp whose sample i equals i, and a constant 1.0. It removes them again after the test.
 * Voice tests either build CVoice straight from a setup to check its envelope, loop frames, wave
 * stream and pan levels, or add it through CSynthesizeGenerator under a CModifier lock and pull
 * output blocks. KitVoices adds a three-tone list and a kit whose voice ids carry their note
 * numbers, then checks which notes reach the synthesizer and how mute groups cut earlier voices.
 */
#include "General/Com/DrumKit.h"
#include "General/Com/SynthesizeGenerator.h"
#include "General/Com/WaveInputSampleIterator.h"
#include "Library/SL/Com/Loop.h"
#include "PreviewTestSupport.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using CModifier = CSynthesizeGenerator::CModifier;
using CVoice = CSynthesizeGenerator::CVoice;

// Sample i holds the value i, so a played value shows which wave frame was read; Ramp(3) gives 0,
// 1, 2.
std::vector<double> Ramp(long frames)
{
    std::vector<double> samples(static_cast<std::size_t>(frames));
    std::iota(samples.begin(), samples.end(), 0.0);
    return samples;
}

class Voices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the ramp entry is kept; the constant wave is reached by its id "test.one" through
        // Setup.
        mWave = QxTest::CacheWave("test.ramp", Ramp(10000));
        QxTest::CacheWave("test.one", std::vector<double>(10000, 1.0));
    }
    // Both ids are removed so later tests find the cache without these waves.
    void TearDown() override
    {
        BufferedWaveSamples().RemoveObject("test.ramp");
        BufferedWaveSamples().RemoveObject("test.one");
    }

    // Only the voice and wave ids are set; every other field keeps its SVoiceSetupInfo default
    // until a test overrides it.
    static SVoiceSetupInfo Setup(const std::string& wave = "test.ramp")
    {
        SVoiceSetupInfo setup;
        setup.mVoiceId = "v";
        setup.mWaveId = wave;
        return setup;
    }

    CBufferedWaveSamples::CEntry* mWave = nullptr;
};

// Flattens the envelope into (x, y) pairs so EXPECT_EQ can compare a whole envelope with a literal
// list.
std::vector<std::pair<double, double>> Points(const CVoice& voice)
{
    std::vector<std::pair<double, double>> points;
    for (const SL::CEnvelopePoint& p : voice.GetEnvelope()) {
        points.emplace_back(p.x, p.y);
    }
    return points;
}

} // namespace

TEST_F(Voices, EnvelopeFromTheFourTonePoints)
{
    using P = std::vector<std::pair<double, double>>;
    struct Case {
        const char* what;
        SVoiceSetupInfo::SEnvelopePoint points[4];
        P expected;
    };
    // Each case gives four (time, level) points and the expected envelope; an empty list means no
    // envelope is kept. Times accumulate: the device tone goes 0, 100, 100 + 50 = 150, then one
    // frame per closing point, 151 to 153. With no attack, the sustain runs to 2147483647 − 5 =
    // 2147483642 so the 5-frame release ends on 2147483647.
    const Case cases[] = {
        {"default tone: constant gain", {{0, 1.0}, {0, 1.0}, {0, 1.0}, {0, -1.0}}, P{}},
        {"device tone: two segments then silence",
         {{100, 0.8}, {50, 0.4}, {0, 0.0}, {0, 0.0}},
         P{{0, 0.0}, {100, 0.8}, {150, 0.4}, {151, 0.0}, {152, 0.0}, {153, 0.0}}},
        {"no attack starts at full gain and sustains",
         {{0, 0.5}, {10, 0.25}, {10, 0.25}, {5, -1.0}},
         P{{0, 1.0}, {1, 0.5}, {11, 0.25}, {21, 0.25}, {2147483642.0, 0.25}, {2147483647.0, 0.0}}},
        {"release onto point 3 leaves no envelope",
         {{10, 1.0}, {10, 1.0}, {10, 0.5}, {2147483647 - 30, 0.5}},
         P{}},
    };
    for (const Case& c : cases) {
        SVoiceSetupInfo setup = Setup();
        std::copy(std::begin(c.points), std::end(c.points), setup.mEnvelope);
        CVoice voice(*mWave, setup, 2);
        EXPECT_EQ(Points(voice), c.expected) << c.what;
    }
    // A sustained tone without release time moves its release off the last frame.
    SVoiceSetupInfo setup = Setup();
    setup.mEnvelope[0] = {0, 0.5};
    setup.mEnvelope[3] = {0, -1.0};
    CVoice voice(*mWave, setup, 2);
    ASSERT_EQ(voice.GetEnvelope().size(), 6u);
    // With point 3 at time 0 the sustain point sits at 2147483646, one frame before the largest
    // 32-bit int, and six points remain.
    EXPECT_EQ(voice.GetEnvelope()[4].x, 2147483646.0);
}

TEST_F(Voices, LoopFramesFromTheSetup)
{
    SVoiceSetupInfo setup = Setup();
    // End -1 gives the wave's last frame, 9999 for the 10000-frame ramp.
    setup.mLoopType = 1;
    setup.mLoopPoint = 1000;
    setup.mStart = 10;
    setup.mEnd = -1;
    CVoice looped(*mWave, setup, 2);
    EXPECT_TRUE(looped.IsLooped());
    EXPECT_EQ(looped.GetLoop().GetEndFrameInteger(), 9999);
    EXPECT_EQ(looped.GetLoop().GetLoopFrameInteger(), 1000);
    EXPECT_EQ(looped.GetLoop().GetStartFrameInteger(), 10);
    EXPECT_DOUBLE_EQ(looped.GetSource()->GetAttribute().mSampleRate, 44100.0);

    // Loop type 5 yields a voice with an empty id; AddVoice then reports 0 added and nothing is
    // found under "v".
    setup.mLoopType = 5;
    CVoice refused(*mWave, setup, 2);
    EXPECT_TRUE(refused.GetVoiceId().empty());
    CSynthesizeGenerator synth(16, QxTest::SynthAttribute());
    CModifier modifier(synth);
    EXPECT_EQ(synth.AddVoice(modifier.mLocker, setup, CSynthesizeGenerator::AddVoiceModeFade), 0);
    EXPECT_EQ(synth.FindVoice(modifier.mLocker, "v"), nullptr);
}

TEST_F(Voices, WaveStreamWithAndWithoutLoop)
{
    // Without a loop the iterator runs once: reading past the end gives 0 while the location keeps
    // counting to 10000.
    CWaveInputSampleIterator straight(*mWave, nullptr);
    straight.SetLocation(9998);
    EXPECT_TRUE(straight.HasNext());
    straight.Next();
    EXPECT_FALSE(straight.HasNext()) << "false at the last sample";
    EXPECT_EQ(straight.Get(), 9999.0);
    straight.Next();
    EXPECT_EQ(straight.Get(), 0.0) << "past the end";
    EXPECT_EQ(straight.GetLocation(), 10000);

    // Forward loop over frames 100 to 199: after 199 the stream jumps back, so every value from
    // play index 200 on stays in that range, while GetLocation counts samples played, not wave
    // frames.
    SL::CLoop loop;
    loop.SetLoopMode(SL::CLoopMode::Forward);
    loop.SetStartFrame(0);
    loop.SetLoopFrame(100);
    loop.SetEndFrame(199);
    CWaveInputSampleIterator looping(*mWave, &loop);
    std::vector<double> played;
    for (int i = 0; i < 400; ++i) {
        played.push_back(looping.Get());
        looping.Next();
    }
    EXPECT_EQ(played[199], 199.0);
    for (int i = 200; i < 400; ++i) {
        EXPECT_GE(played[i], 100.0) << i;
        EXPECT_LE(played[i], 199.0) << i;
    }
    EXPECT_LT(played[200], played[199]) << "back into the loop after the end frame";
    EXPECT_EQ(looping.GetLocation(), 400) << "running position counts repetitions";
    // Seeking to running position 250 must reach the same wave frame that 250 steps reached.
    looping.SetLocation(250);
    EXPECT_EQ(looping.Get(), played[250]);
}

TEST_F(Voices, LoopingVoiceSoundsPastItsWaveUntilItsEnvelopeEnds)
{
    // The constant wave makes each output sample the envelope gain times one fixed factor, so the
    // gain reads straight off the output.
    SVoiceSetupInfo setup = Setup("test.one");
    setup.mLoopType = 1;
    setup.mLoopPoint = 0;
    setup.mEnd = -1;
    setup.mEnvelope[0] = {1000, 1.0};
    setup.mEnvelope[1] = {20000, 0.5};
    setup.mEnvelope[2] = {0, 0.0};
    setup.mEnvelope[3] = {0, 0.0};
    CSynthesizeGenerator synth(16, QxTest::SynthAttribute());
    CSynthesizeGenerator::CSampleIterator stream(synth);
    {
        CModifier modifier(synth);
        ASSERT_EQ(synth.AddVoice(modifier.mLocker, setup, CSynthesizeGenerator::AddVoiceModeFade), 1);
    }
    // Envelope end: 1000 + 20000 + 3 frames, twice the wave's length.
    std::vector<std::int16_t> out;
    long frames = 0;
    bool sounding = true;
    // Each pass pulls 32 interleaved samples, counted as 16 frames, then checks under the lock
    // whether the voice still exists; 40000 frames bounds the loop should it never go.
    while (sounding && frames < 40000) {
        for (int i = 0; i < 32; ++i) {
            out.push_back(stream.Get());
        }
        frames += 16;
        CModifier modifier(synth);
        sounding = synth.FindVoice(modifier.mLocker, "v") != nullptr;
    }
    // 16 × 1312 = 20992 is not past 21003, so the voice is found missing after block 1313, at
    // 21008.
    EXPECT_EQ(frames, 21008) << "removed in the block after its running position passed 21003";
    const double centre = 178 / 255.0 * 32767.0;
    EXPECT_EQ(out[2 * 0], 0) << "rises from silence";
    EXPECT_NEAR(out[2 * 1000], centre, 1.0);
    // At frame 15000 the fall has run 14000 of its 20000 frames: gain 1.0 − 0.5 × 0.7 = 0.65 of
    // the peak.
    EXPECT_NEAR(out[2 * 15000], centre * (1.0 - 0.5 * 14000 / 20000.0), 2.0) << "still sounding past the wave's end";
}

TEST_F(Voices, PanOnlyForTwoOutputChannels)
{
    // One output channel keeps a single level of 1.0 whatever the pan; two channels start at 0.5
    // each and pan 127 moves all level to the second.
    CVoice mono(*mWave, Setup(), 1);
    CSynthesizeGenerator synth(16, QxTest::SynthAttribute());
    CModifier modifier(synth);
    mono.SetPan(modifier.mLocker, 0);
    ASSERT_EQ(mono.GetChannelLevels().size(), 1u);
    EXPECT_DOUBLE_EQ(mono.GetChannelLevels()[0], 1.0);
    CVoice stereo(*mWave, Setup(), 2);
    EXPECT_DOUBLE_EQ(stereo.GetChannelLevels()[0], 0.5);
    stereo.SetPan(modifier.mLocker, 127);
    EXPECT_DOUBLE_EQ(stereo.GetChannelLevels()[0], 0.0);
    EXPECT_DOUBLE_EQ(stereo.GetChannelLevels()[1], 1.0);
}

namespace {

// A kit over two test tones: notes 42 and 46 share the mute group, 36 does not.
class KitVoices : public Voices {
protected:
    // Every note gets the voice id "kit." plus its note number before AdoptNotes. Tone 2's empty
    // wave id makes it unplayable; 36 and 46 play tone 0, 42 plays tone 1.
    void SetUp() override
    {
        Voices::SetUp();
        mTones.resize(3);
        mTones[0].mWaveId = "test.one";
        mTones[1].mWaveId = "test.ramp";
        mTones[2].mWaveId = "";
        mKit = CDrumKit(mTones, nullptr);
        mKit.GetNotes().resize(CDrumKit::kNoteCount);
        for (long i = 0; i < CDrumKit::kNoteCount; ++i) {
            CDrumKit::CNote& note = mKit.GetNotes()[static_cast<std::size_t>(i)];
            note.mNoteNumber = CDrumKit::IndexToNoteNumber(i);
            note.mVoiceId = "kit." + std::to_string(note.mNoteNumber);
        }
        mKit.AdoptNotes();
        Assign(36, 0, 0, false);
        Assign(42, 0, 1, true);
        Assign(46, 0, 0, true);
    }
    void Assign(long number, unsigned char group, unsigned char tone, bool muteGroup)
    {
        CDrumKit::CNote* note = mKit.GetKitNote(number);
        note->mToneGroup = group;
        note->mToneNumber = tone;
        note->mMuteGroup = muteGroup;
    }
    // Voice ids in the order GetVoiceStates reports them, read under a modifier lock.
    std::vector<std::string> Ids()
    {
        std::vector<std::pair<std::string, CSynthesizeGenerator::CState>> states;
        CModifier modifier(mSynth);
        mSynth.GetVoiceStates(modifier.mLocker, states);
        std::vector<std::string> ids;
        for (const auto& s : states) {
            ids.push_back(s.first);
        }
        return ids;
    }

    CTones mTones;
    CDrumKit mKit;
    CSynthesizeGenerator mSynth{16, QxTest::SynthAttribute()};
};

} // namespace

TEST_F(KitVoices, NotesWithoutAPlayableToneLeaveTheSynthesizerAlone)
{
    struct Case {
        const char* what;
        unsigned char group;
        unsigned char tone;
    };
    // Each case leaves note 50 without a playable tone, so AddNoteVoice must refuse and add no
    // voice.
    const Case cases[] = {{"tone 255", 0, 255}, {"group 2", 2, 0}, {"empty wave id", 0, 2},
                          {"song group of a kit without song tones", 1, 0}, {"tone beyond the list", 0, 9}};
    for (const Case& c : cases) {
        Assign(50, c.group, c.tone, false);
        EXPECT_FALSE(CDrumKit::AddNoteVoice(mSynth, *mKit.GetKitNote(50), 1)) << c.what;
        EXPECT_TRUE(Ids().empty()) << c.what;
    }
}

TEST_F(KitVoices, MuteGroupCutsAtOnceWhileOthersFade)
{
    ASSERT_TRUE(CDrumKit::AddNoteVoice(mSynth, *mKit.GetKitNote(36), 1));
    ASSERT_TRUE(CDrumKit::AddNoteVoice(mSynth, *mKit.GetKitNote(42), 1));
    ASSERT_TRUE(CDrumKit::AddNoteVoice(mSynth, *mKit.GetKitNote(46), 1));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"kit.36", "kit.46"})) << "46 cut 42";
    ASSERT_TRUE(CDrumKit::AddNoteVoice(mSynth, *mKit.GetKitNote(46), 1));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"kit.36", "kit.46"})) << "no fading copy of a mute-group note";
    ASSERT_TRUE(CDrumKit::AddNoteVoice(mSynth, *mKit.GetKitNote(36), 1));
    // A second 36, outside the mute group, keeps the old voice renamed "kit.36.000" and adds a
    // fresh "kit.36".
    EXPECT_EQ(Ids(), (std::vector<std::string>{"kit.36.000", "kit.46", "kit.36"}));

    CModifier modifier(mSynth);
    const CVoice* voice = mSynth.FindVoice(modifier.mLocker, "kit.46");
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->GetWaveId(), "test.one");
    // Note 46 plays tone 0, so its wave is "test.one".
    EXPECT_DOUBLE_EQ(voice->GetSampleScale(), 32767.0);
}

TEST_F(KitVoices, ToneListFillsAVoiceSetup)
{
    mTones[1].mToneId = "tone.1";
    mTones[1].mLoopType = 3;
    mTones[1].mLoopPoint = 7;
    mTones[1].mEnvelope[1] = {33, 0.25};
    SVoiceSetupInfo info;
    info.mLevel = 0.5;
    // MakeToneVoiceInfo copies the tone's id, wave, loop and envelope, leaves mLevel alone and
    // refuses indexes outside the three tones.
    ASSERT_TRUE(mTones.MakeToneVoiceInfo(1, info));
    EXPECT_EQ(info.mVoiceId, "tone.1");
    EXPECT_EQ(info.mWaveId, "test.ramp");
    EXPECT_EQ(info.mLoopType, 3);
    EXPECT_EQ(info.mLoopPoint, 7);
    EXPECT_EQ(info.mEnvelope[1].mTime, 33);
    EXPECT_DOUBLE_EQ(info.mLevel, 0.5) << "left as it was";
    EXPECT_FALSE(mTones.MakeToneVoiceInfo(3, info));
    EXPECT_FALSE(mTones.MakeToneVoiceInfo(-1, info));
}
