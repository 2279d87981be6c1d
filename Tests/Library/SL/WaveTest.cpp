// Waves: defaults, normalisation, identifiers, copies and attribute copies.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Library/SL/Com/Loop.h"
#include "Library/SL/Com/Wave.h"

using SL::CBitDepth;
using SL::CWaveFormat;
using Wave16 = SL::CWave<CBitDepth::IdInteger16>;

TEST(Wave, Defaults)
{
    // A freshly built wave has no channels, identifiers or history, and it already counts as
    // normalized.
    const Wave16 wave(CWaveFormat::Wave);
    EXPECT_EQ(wave.GetSampleRate(), 32000.0);
    EXPECT_EQ(wave.GetRecordNote(), 60.0);
    EXPECT_EQ(wave.GetActualNote(), 60.0);
    EXPECT_EQ(wave.GetPlayNote(), 60.0);
    EXPECT_EQ(wave.GetRecordTempo(), 120.0);
    EXPECT_EQ(wave.GetPlayTempo(), 120.0);
    EXPECT_EQ(wave.GetTargetLocation(), GT::CRange<long>(0, 0));
    EXPECT_EQ(wave.GetFftFrameCount(), 0);
    EXPECT_TRUE(wave.Identifiers().empty());
    EXPECT_TRUE(wave.GetHistory().empty());
    EXPECT_EQ(wave.GetHorizontalSelection(), GT::CRange<double>(0.0, 0.0));
    EXPECT_EQ(wave.GetBitDepth(), CBitDepth::Integer16);
    EXPECT_EQ(wave.GetRecordBitDepth(), CBitDepth::Integer16);
    EXPECT_EQ(wave.GetFormat(), CWaveFormat::Wave);
    EXPECT_TRUE(wave.Channels().empty());
    EXPECT_EQ(wave.GetLocation(), GT::CRange<long>(0, 0));
    EXPECT_TRUE(wave.HasNormalized());
    EXPECT_EQ(wave.Loop().GetLoopMode(), SL::CLoopMode::OneShot);

    // The wave type's bit-depth parameter fixes both the bit depth and the record bit depth.
    const SL::CWave<CBitDepth::IdInteger8> eight(CWaveFormat::Wave);
    EXPECT_EQ(eight.GetBitDepth().GetValue(), -2147418104);
    const SL::CWave<CBitDepth::IdFloat64> doubles(CWaveFormat::Wave);
    EXPECT_EQ(doubles.GetRecordBitDepth(), CBitDepth::Float64);
}

TEST(Wave, NormalisationRules)
{
    Wave16 wave(CWaveFormat::Wave);
    // HasNormalized is expected true only for a rate of exactly 0. NaN compares unequal to 0.0, so
    // it counts as unnormalized, like -1. Normalize turns each of the three rates into 0.
    for (double rate : {-1.0, std::nan(""), 0.0}) {
        wave.SetSampleRate(rate);
        EXPECT_EQ(wave.HasNormalized(), rate == 0.0);
        wave.Normalize();
        EXPECT_EQ(wave.GetSampleRate(), 0.0);
        EXPECT_TRUE(wave.HasNormalized());
    }
    // Four out-of-range values are set together, and any one of them leaves the wave unnormalized.
    // Normalize raises the frame count from -5 to 0 and the tempo from -1 to 0. It lifts the end
    // frame from 10 to the loop frame, 20, and clamps the pan from 4.0 to 1.0.
    wave.SetFftFrameCount(-5);
    wave.SetPlayTempo(-1);
    wave.Loop().SetLoopFrame(20);
    wave.Loop().SetEndFrame(10);
    wave.Channels().Initialize(1);
    wave.Channels()[0]->SetPan(4.0);
    EXPECT_FALSE(wave.HasNormalized());
    wave.Normalize();
    EXPECT_EQ(wave.GetFftFrameCount(), 0);
    EXPECT_EQ(wave.GetPlayTempo(), 0.0);
    EXPECT_EQ(wave.Loop().GetEndFrame(), 20.0);
    EXPECT_EQ(wave.Channels()[0]->GetPan(), 1.0);
    EXPECT_TRUE(wave.HasNormalized());

    // The record bit depth can be set apart from the bit depth that the wave's type fixes.
    wave.SetRecordBitDepth(CBitDepth::Integer24);
    EXPECT_EQ(wave.GetBitDepth(), CBitDepth::Integer16);
    EXPECT_EQ(wave.GetRecordBitDepth(), CBitDepth::Integer24);
}

TEST(Wave, IdentifierLines)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
        const char* back;
    };
    // GetIdentifier ends every line with a newline, so "first\nsecond" comes back with one added.
    // A trailing newline does not add an empty last line: "a\n\nb\n" gives three lines. An empty
    // text gives no lines, while "\n" gives one empty line.
    const Case cases[] = {
        {"first\nsecond", {"first", "second"}, "first\nsecond\n"},
        {"", {}, ""},
        {"\n", {""}, "\n"},
        {"a\n\nb\n", {"a", "", "b"}, "a\n\nb\n"},
    };
    for (const auto& c : cases) {
        Wave16 wave(CWaveFormat::Wave);
        wave.SetIdentifier(c.text);
        EXPECT_EQ(wave.Identifiers(), c.lines) << c.text;
        EXPECT_EQ(wave.GetIdentifier(), c.back);
        // Feeding the joined text back in must give the same lines, so the split and the join are
        // stable.
        wave.SetIdentifier(wave.GetIdentifier());
        EXPECT_EQ(wave.Identifiers(), c.lines);
    }
}

TEST(Wave, ClonesAndEquality)
{
    Wave16 wave(CWaveFormat::Wave);
    wave.Channels().Initialize(2);
    // SetLocation sizes every channel to the span: {0, 100} gives 100 samples each, and each
    // sample starts at zero.
    wave.SetLocation({0, 100});
    ASSERT_EQ(wave.Channels().size(), 2u);
    EXPECT_EQ(wave.TypedChannels()[1].GetSize(), 100);
    EXPECT_EQ(wave.TypedChannels()[1].At(99), 0);
    EXPECT_EQ(wave.GetLocation(), GT::CRange<long>(0, 100));
    wave.TypedChannels()[0].At(5) = 1234;
    wave.Envelope().insert(SL::CEnvelopePoint(0, 1));

    // Clone copies the sample data, so changing the clone's sample 5 leaves the original's 1234
    // untouched.
    std::unique_ptr<Wave16> clone(wave.Clone());
    EXPECT_TRUE(wave.Equals(*clone));
    clone->TypedChannels()[0].At(5) = 1;
    EXPECT_EQ(wave.TypedChannels()[0].At(5), 1234);
    EXPECT_FALSE(wave.Equals(*clone));

    struct Change {
        const char* what;
        void (*apply)(Wave16&);
    };
    // Each change on its own must break Equals against the untouched wave.
    const Change changes[] = {
        {"identifier", [](Wave16& w) { w.SetIdentifier("x"); }},
        {"history", [](Wave16& w) { w.SetHistory("edited"); }},
        {"selection", [](Wave16& w) { w.SetVerticalSelection({0.0, 0.5}); }},
        {"loop", [](Wave16& w) { w.Loop().SetLoopTune(1.0); }},
        {"envelope", [](Wave16& w) { w.Envelope().clear(); }},
    };
    for (const auto& change : changes) {
        std::unique_ptr<Wave16> other(wave.Clone());
        change.apply(*other);
        EXPECT_FALSE(wave.Equals(*other)) << change.what;
    }
    EXPECT_FALSE(wave.Equals(SL::CWave<CBitDepth::IdFloat64>(CWaveFormat::Wave)));

    // Passing false shares the source's channel objects at the same address, but the new wave gets
    // a loop of its own.
    const Wave16 shared(wave, false);
    EXPECT_EQ(&*shared.Channels()[0], &*wave.Channels()[0]);
    EXPECT_NE(&shared.Loop(), &wave.Loop());

    auto channels = std::make_shared<SL::CChannelCollection>(CWaveFormat::Wave);
    // SetChannels swaps in the given collection itself, and that collection is empty here.
    wave.SetChannels(channels);
    EXPECT_EQ(wave.GetChannels(), channels);
    EXPECT_TRUE(wave.Channels().empty());
}

TEST(Wave, CopyAttributeOfEverything)
{
    Wave16 source(CWaveFormat::Wave);
    source.SetName("snare");
    source.SetSampleRate(44100);
    source.SetIdentifier("a\nb");
    source.SetHorizontalSelection({1.0, 2.0});
    source.SetVerticalSelection({-1.0, 1.0});
    source.Loop().SetEndFrame(99);
    source.Envelope().insert(SL::CEnvelopePoint(4, 0.5));
    source.Channels().Initialize(1);
    source.SetLocation({0, 3});
    source.TypedChannels()[0].At(1) = 77;
    source.TypedChannels()[0].SetLevel(0.3);

    Wave16 target(CWaveFormat::Wave);
    target.Channels().Initialize(1);
    // sCopyAll makes the target equal to the source, and sample 1 shows that the samples are
    // copied along with the attributes.
    target.CopyAttribute(source, SL::IEntity::sCopyAll);
    EXPECT_TRUE(target.Equals(source));
    EXPECT_EQ(target.TypedChannels()[0].At(1), 77);

    Wave16 selections(CWaveFormat::Wave);
    SL::CEntityId id;
    // As ToString below shows, 0x10 names HorizontalSelection alone. Only that selection is
    // copied; the vertical selection, the rate (32000) and the envelope keep their defaults.
    id.Set<SL::CEntityIdConstraint::TypeWave>(-1).Attribute(0x10);
    selections.CopyAttribute(source, id);
    EXPECT_EQ(selections.GetHorizontalSelection(), GT::CRange<double>(1.0, 2.0));
    EXPECT_EQ(selections.GetVerticalSelection(), GT::CRange<double>(0.0, 0.0));
    EXPECT_EQ(selections.GetSampleRate(), 32000.0);
    EXPECT_TRUE(selections.Envelope().empty());

    Wave16 loopOnly(CWaveFormat::Wave);
    SL::CEntityId loopId;
    // An id naming the loop copies the loop's attributes, such as the end frame 99, but not the
    // wave's own attributes, such as its name.
    loopId.Set<SL::CEntityIdConstraint::TypeWave>(-1).Set<SL::CEntityIdConstraint::TypeLoop>(0);
    loopOnly.CopyAttribute(source, loopId);
    EXPECT_EQ(loopOnly.Loop().GetEndFrame(), 99.0);
    EXPECT_TRUE(loopOnly.GetName().empty());

    // The bits join their names in order: 0x30 gives two names, 0x11 gives Activity first, and
    // 0x40 names nothing.
    EXPECT_EQ(SL::IWave::ToString(0x30), "(HorizontalSelection)(VerticalSelection)");
    EXPECT_EQ(SL::IWave::ToString(0x11), "(Activity)(HorizontalSelection)");
    EXPECT_EQ(SL::IWave::ToString(0x40), "");
}
