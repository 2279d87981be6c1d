// The drum pad: the previewed kit's note it copies, the voice a press adds to the preview's
// synthesizer (pulled offline), and the kit it keeps alive once the preview has moved on.

#include "General/Com/Controls/DrumPadControl.h"

#include "KeywordFactory.h"
#include "Tests/GE/Zul/Control/ControlTestSupport.h"
#include "Tests/General/PreviewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using CModifier = CSynthesizeGenerator::CModifier;

// A kit whose notes sound the tone 0 under voice ids "<prefix>.<note>", except note 40, whose
// tone has no wave.
CDrumKit MakeKit(const CTones& tones, const std::string& prefix)
{
    CDrumKit kit(tones, nullptr);
    kit.GetNotes().resize(CDrumKit::kNoteCount);
    for (long i = 0; i < CDrumKit::kNoteCount; ++i) {
        CDrumKit::CNote& note = kit.GetNotes()[static_cast<std::size_t>(i)];
        note.mNoteNumber = CDrumKit::IndexToNoteNumber(i);
        note.mVoiceId = prefix + "." + std::to_string(note.mNoteNumber);
        note.mToneGroup = 0;
        note.mToneNumber = note.mNoteNumber == 40 ? 1 : 0;
    }
    kit.AdoptNotes();
    return kit;
}

// The preview bound to an offline output, a cached wave and a framework for one pad; everything
// process-wide is put back when it goes.
struct SPadRig {
    SPadRig()
    {
        QxTest::CacheWave("pad.click", std::vector<double>(2000, 0.5));
        mTones.resize(2);
        mTones[0].mWaveId = "pad.click";
        mFactory.Add<CDrumPadControl>();
        Preview()->SetOutput(&mOutput);
    }
    ~SPadRig()
    {
        Preview()->SetOutput(nullptr);
        Preview()->ClearDrumKit();
        {
            CModifier modifier(mOutput.mSynth);
            mOutput.mSynth.RemoveAllVoices(modifier.mLocker);
        }
        BufferedWaveSamples().RemoveObject("pad.click");
    }
    // Pad "p" at (0, 0), 12 x 12, over vs.c.n unless the attributes say otherwise.
    bool Build(const std::string& attributes)
    {
        return f.BuildPanel("<control><type>drumPad</type><name>p</name><position>0,0</position>"
                            "<bitmapRef>cbtn</bitmapRef>" +
                            attributes + "</control>");
    }
    CDrumPadControl* Pad() const { return f.Get<CDrumPadControl>("p"); }
    bool HasVoice(const std::string& id)
    {
        CModifier modifier(mOutput.mSynth);
        return mOutput.mSynth.FindVoice(modifier.mLocker, id) != nullptr;
    }
    // Whether the next frames pulled from the synthesizer carry any sound.
    bool Sounds()
    {
        std::vector<std::int16_t> samples;
        mOutput.Pull(512, samples);
        return std::any_of(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
    }

    CTones mTones;
    QxTest::COfflineOutput mOutput;
    CKeywordFactory mFactory;
    CControlFramework f;
};

struct DrumPadFixture : ::testing::Test, SPadRig {
};

} // namespace

TEST_F(DrumPadFixture, APressSoundsTheNoteOfItsValue)
{
    Preview()->SetDrumKit(MakeKit(mTones, "a"));
    ASSERT_TRUE(Build("<valueRef>vs.c.n</valueRef>")) << f.mMonitor;
    ASSERT_TRUE(Pad()->HasNote());
    EXPECT_EQ(Pad()->GetNote().mNoteNumber, 64);
    EXPECT_EQ(Pad()->GetType(), "drumPad");
    EXPECT_FALSE(Sounds());
    EXPECT_TRUE(f.Mouse(CZulMouseInfo::TypePress, 6, 6));
    f.Mouse(CZulMouseInfo::TypeRelease, 6, 6);
    EXPECT_TRUE(HasVoice("a.64"));
    EXPECT_TRUE(Sounds());
}

TEST(DrumPad, WhatANoteIsFoundFor)
{
    struct Case {
        const char* mAttributes;
        bool mKit;
        long mNote; // -1: none
        bool mSounds;
    };
    const Case cases[] = {
        {"<valueRef>vs.c.n</valueRef>", true, 64, true},
        {"<valueRef>vs.c.n</valueRef><pressValue>36</pressValue>", true, 36, true},
        {"<valueRef>vs.c.n</valueRef><pressValue>vs.c.ten,33,+</pressValue>", true, 36, true},
        {"<valueRef>vs.c.n</valueRef><pressValue>40</pressValue>", true, 40, false}, // its tone has no wave
        {"<valueRef>vs.c.n</valueRef><pressValue>100</pressValue>", true, -1, false},
        {"<valueRef>vs.c.n</valueRef><pressValue>36</pressValue>", false, -1, false},
        // Without a value the pad stands for 0, or for what its press value makes of 0.
        {"", true, -1, false},
        {"<pressValue>30</pressValue>", true, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mAttributes);
        SPadRig rig;
        if (c.mKit) {
            Preview()->SetDrumKit(MakeKit(rig.mTones, "a"));
        }
        ASSERT_TRUE(rig.Build(c.mAttributes)) << rig.f.mMonitor;
        EXPECT_EQ(rig.Pad()->HasNote(), c.mNote >= 0);
        if (c.mNote >= 0) {
            EXPECT_EQ(rig.Pad()->GetNote().mNoteNumber, c.mNote);
        }
        rig.f.Click(6, 6);
        EXPECT_EQ(rig.Sounds(), c.mSounds);
    }
}

TEST_F(DrumPadFixture, ThePadKeepsItsKitAfterThePreviewMovesOn)
{
    {
        CTones first(mTones);
        Preview()->SetDrumKit(MakeKit(first, "a"));
    }
    ASSERT_TRUE(Build("<valueRef>vs.c.n</valueRef>")) << f.mMonitor;
    CTones silent(1);
    Preview()->SetDrumKit(MakeKit(silent, "b"));

    // The old note, its kit and its tone still stand: drawing and pressing read them.
    CFakeDrawInfo draw;
    Pad()->Draw(&draw);
    EXPECT_EQ(Pad()->GetNote().mVoiceId, "a.64");
    f.Click(6, 6);
    EXPECT_TRUE(HasVoice("a.64"));
    EXPECT_TRUE(Sounds());
    Preview()->ClearDrumKit();
    EXPECT_TRUE(Pad()->AddVoice());

    // A change of the pad's value takes the note from the kit previewed now.
    Preview()->SetDrumKit(MakeKit(silent, "b"));
    f.Change("vs.c.n", 36);
    EXPECT_EQ(Pad()->GetNote().mVoiceId, "b.36");
    EXPECT_FALSE(Pad()->AddVoice());
    Preview()->ClearDrumKit();
    f.Change("vs.c.n", 37);
    EXPECT_FALSE(Pad()->HasNote());
}
