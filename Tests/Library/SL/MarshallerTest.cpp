/*
 * Checks the conversions between interleaved sample bytes and channel collections, the marshaller
 * that turns RIFF WAVE and AIFF chunk sets into waves and back, and the file layer that loads and
 * saves them. The byte-to-channel checks cover partial frames, peak levels, both byte orders and
 * every integer and float format; each converted value is compared with a one-sample reference.
 * Int16Channels and ReadWav build the inputs from test data. The later tests write a wave, read it
 * back and compare the two reading paths for sample bytes: from the file, or from chunks loaded
 * with the bytes.
 */
#include "Library/SL/Com/ChannelInterleaver.h"
#include "Library/SL/Com/ChannelUtility.h"
#include "Library/SL/Com/SampleBitDepthConverter.h"
#include "Library/SL/Com/TypedChannelCollection.h"
#include "Library/SL/Com/LoopInterface.h"
#include "Library/SL/Com/Wave.h"
#include "Library/SL/Com/WaveFileIo.h"
#include "Library/SL/Com/WaveMarshaller.h"

#include "Tests/Library/SL/SampleCodes.h"
#include "Tests/Library/SL/SampleFileBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

using namespace SLTest;
using SL::CBitDepth;
using SL::CWaveFileFormat;

namespace {

// Builds a 16-bit collection with one channel per inner vector; the frame count comes from the
// first vector, so callers pass channels of equal length. The returned untyped collection shares
// its channels with the typed view.
std::shared_ptr<SL::CChannelCollection> Int16Channels(const std::vector<std::vector<std::int16_t>>& samples, long first)
{
    SL::CTypedChannelCollection<I16> typed(SL::CWaveFormat::Wave);
    typed.Initialize(static_cast<int>(samples.size()));
    // The location spans first to first plus the frame count, so an empty list gives the empty
    // range [first, first).
    typed.SetLocation(GT::CRange<long>(first, first + static_cast<long>(samples.empty() ? 0 : samples[0].size())));
    for (std::size_t c = 0; c < samples.size(); ++c) {
        for (std::size_t i = 0; i < samples[c].size(); ++i) {
            typed[static_cast<std::uint32_t>(c)][i] = samples[c][i];
        }
    }
    return typed.Collection();
}

// Parses the bytes as a RIFF WAVE chunk set from memory, then unmarshalls it at the requested
// depth. The load flag goes to the chunk factory; the result is null when parsing fails, and the
// unmarshall step may also return null.
std::unique_ptr<SL::IWave> ReadWav(const Bytes& bytes, const CBitDepth& requested, bool load = true)
{
    // Binary mode, so every byte reaches the parser unchanged.
    std::istringstream is(std::string(bytes.begin(), bytes.end()), std::ios::binary);
    SL::CRiffWaveDto dto(std::make_shared<SL::CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory>(load));
    if (!dto.Read(is)) {
        return nullptr;
    }
    return SL::CWaveMarshallerX().Unmarshall(dto, requested);
}

} // namespace

TEST(ChannelInterleaver, BytesToChannels)
{
    // Four little-endian 16-bit samples, 1 to 4, in 8 bytes.
    const Bytes bytes = Le().U16(1).U16(2).U16(3).U16(4).Get();
    struct Case {
        const char* name;
        std::size_t size;
        int channels;
        std::size_t expectedChannels;
        long frames;
    };
    // Frames count only whole frames, at 2 bytes times the channel count: 8/4 gives 2, 7/4 gives 1
    // and 1/2 gives 0. Zero or negative channel counts give an empty collection rather than null,
    // so its location is not checked.
    const Case cases[] = {
        {"two channels, 8 bytes", 8, 2, 2, 2},
        {"two channels, 7 bytes", 7, 2, 2, 1},
        {"one channel, 1 byte", 1, 1, 1, 0},
        {"empty", 0, 2, 2, 0},
        {"no channels", 8, 0, 0, 0},
        {"negative channels", 8, -3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes part(bytes.begin(), bytes.begin() + c.size);
        auto collection = SL::CChannelInterleaver::Convert(SL::CWaveFormat::Wave, part, CBitDepth::Integer16,
                                                          CBitDepth::Integer16, kLittle, c.channels);
        ASSERT_NE(collection, nullptr);
        ASSERT_EQ(collection->size(), c.expectedChannels);
        if (c.expectedChannels > 0) {
            EXPECT_EQ(collection->GetLocation(), GT::CRange<long>(0, c.frames));
        }
    }
    // Interleaved, frame 0 holds (1, 2) and frame 1 holds (3, 4), so channel 0 gets 1 and 3 and
    // channel 1 gets 2 and 4.
    auto two = SL::CChannelInterleaver::Convert(SL::CWaveFormat::Wave, bytes, CBitDepth::Integer16,
                                                CBitDepth::Integer16, kLittle, 2);
    SL::CTypedChannelCollection<I16> typed(two);
    EXPECT_EQ(typed[0][0], 1);
    EXPECT_EQ(typed[0][1], 3);
    EXPECT_EQ(typed[1][1], 4);
    // Peak levels are scaled by the positive 16-bit maximum: the loudest sample, 4, gives 4/32767.
    EXPECT_DOUBLE_EQ(typed[1].GetPeakLevel(), 4.0 / 32767.0);

    // One channel of 24-bit from 7 bytes: two frames, byte 6 unread.
    auto i24 = SL::CChannelInterleaver::Convert(SL::CWaveFormat::Wave, Bytes{0, 0, 0x80, 1, 0, 0, 9}, CBitDepth::Float64,
                                                CBitDepth::Integer24, kLittle, 1);
    SL::CTypedChannelCollection<F64> f(i24);
    ASSERT_EQ(f[0].size(), 2u);
    // The bytes 00 00 80 are the 24-bit minimum, -8388608; dividing by the positive maximum
    // 8388607 gives a value just below -1.0.
    EXPECT_DOUBLE_EQ(f[0][0], -8388608.0 / 8388607.0);
    // A depth of None, on either the target or the source side, yields no collection at all.
    EXPECT_EQ(SL::CChannelInterleaver::Convert(SL::CWaveFormat::Wave, bytes, CBitDepth::None, CBitDepth::Integer16, kLittle, 1),
              nullptr);
    EXPECT_EQ(SL::CChannelInterleaver::Convert(SL::CWaveFormat::Wave, bytes, CBitDepth::Float64, CBitDepth::None, kLittle, 1),
              nullptr);
}

// A channel's peak level is that of its samples: bytes short of one frame hold none, and their
// channels' peak is silence; only no bytes at all leave a new channel's 1.0. Read from memory and
// from a stream alike.
TEST(ChannelInterleaver, PeakLevelOfBytesShorterThanAFrame)
{
    struct Case {
        const char* name;
        Bytes bytes;
        CBitDepth source;
        int channels;
        double peak;
    };
    // The last row holds one whole frame: 0x4000 is 16384, so its peak is 16384/32767, and the
    // trailing 0x7F is dropped.
    const Case cases[] = {
        {"no bytes, 16-bit mono", {}, CBitDepth::Integer16, 1, 1.0},
        {"no bytes, 16-bit stereo", {}, CBitDepth::Integer16, 2, 1.0},
        {"1 byte, 16-bit mono", {0x7F}, CBitDepth::Integer16, 1, 0.0},
        {"3 bytes, 16-bit stereo", {0xFF, 0x7F, 0x01}, CBitDepth::Integer16, 2, 0.0},
        {"1 byte, 8-bit stereo", {0xFF}, CBitDepth::Integer8, 2, 0.0},
        {"5 bytes, 24-bit stereo", {0, 0, 0x80, 1, 2}, CBitDepth::Integer24, 2, 0.0},
        {"3 bytes, 16-bit mono: one frame", {0x00, 0x40, 0x7F}, CBitDepth::Integer16, 1, 16384.0 / 32767.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream overload is given offset 0 and the full length, so it sees the same bytes as
        // the memory overload.
        std::istringstream is(std::string(c.bytes.begin(), c.bytes.end()), std::ios::binary);
        const std::shared_ptr<SL::CChannelCollection> read[] = {
            SL::CChannelInterleaver::Convert(SL::CWaveFormat::Wave, c.bytes, CBitDepth::Float64, c.source, kLittle,
                                             c.channels),
            SL::CChannelInterleaver::Convert(SL::CWaveFormat::Wave, is, 0, static_cast<std::int64_t>(c.bytes.size()),
                                             CBitDepth::Float64, c.source, kLittle, c.channels),
        };
        // Both overloads must give the same channel count and the same peak for each channel.
        for (const auto& collection : read) {
            ASSERT_NE(collection, nullptr);
            ASSERT_EQ(collection->size(), static_cast<std::size_t>(c.channels));
            SL::CTypedChannelCollection<F64> typed(collection);
            for (int channel = 0; channel < c.channels; ++channel) {
                EXPECT_DOUBLE_EQ(typed[static_cast<std::uint32_t>(channel)].GetPeakLevel(), c.peak) << "channel " << channel;
            }
        }
    }
}

namespace {

// Converts pseudo-random bytes of format S into channels of format D and checks every value, bit
// for bit, against the one-sample layout and converter, and the peak level against a scan for the
// first loudest sample; enough frames that the reader's pieces and their ends are crossed.
template <int S, int D>
void ExpectBytesToChannelsAsSampleBySample(GT::CEndianness::EEndian order, int channels)
{
    // Bytes per source sample, used both to size the input and to find each sample's offset.
    constexpr std::size_t B = SL::Private::BytesPerSample(S);
    // The seed mixes both formats, the channel count and the byte order, so each combination gets
    // different bytes, and every run gets the same ones.
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(S) * 7u + static_cast<std::uint32_t>(D) +
                         static_cast<std::uint32_t>(channels) * 131u + static_cast<std::uint32_t>(order);
    // 8197 frames per channel plus one stray byte. The frame count below uses integer division, so
    // the stray byte is dropped, except with 1-byte mono, where it makes an 8198th frame.
    Bytes bytes((4096 * 2 + 5) * static_cast<std::size_t>(channels) * B + 1);
    for (unsigned char& b : bytes) {
        // A linear congruential step; only its top byte is used.
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(seed >> 24);
    }
    auto collection = SL::CChannelInterleaver::Convert(SL::CWaveFormat::Wave, bytes, CBitDepth(D), CBitDepth(S), order,
                                                       channels);
    ASSERT_NE(collection, nullptr);
    SL::CTypedChannelCollection<D> typed(collection);
    const std::size_t frames = bytes.size() / B / static_cast<std::size_t>(channels);
    using CValue = typename SL::CSampleTraits<D>::CSample;
    using CUtility = SL::CChannelUtility<D>;
    for (int c = 0; c < channels; ++c) {
        auto& channel = typed[static_cast<std::uint32_t>(c)];
        ASSERT_EQ(channel.size(), frames);
        std::size_t differing = 0;
        double best = 0.0;
        std::size_t bestFrame = 0;
        for (std::size_t f = 0; f < frames; ++f) {
            // Interleaved offset (frame × channels + channel) × B. With 3 channels of 2 bytes,
            // channel 1 of frame 2 starts at (2·3+1)·2 = 14.
            const unsigned char* p = bytes.data() + (f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)) * B;
            const CValue expected =
                SL::CSampleBitDepthConverter<S, D, false>::Convert(SL::Private::CSampleLayout<S>::Read(p, order));
            // Bitwise comparison, because random float bytes can form NaNs, which never compare
            // equal with ==.
            differing += std::memcmp(&expected, &channel[f], sizeof expected) != 0 ? 1 : 0;
            // A strict > keeps the earliest frame among equal keys. If no key exceeds 0.0, frame 0
            // is used.
            const double key = CUtility::Key(channel[f]);
            if (key > best) {
                best = key;
                bestFrame = f;
            }
        }
        EXPECT_EQ(differing, 0u) << "channel " << c;
        // The expected peak is the magnitude of that chosen sample, and it must match GetPeakLevel
        // bit for bit.
        const double peak = CUtility::Magnitude(channel[bestFrame]);
        const double got = channel.GetPeakLevel();
        EXPECT_EQ(std::memcmp(&peak, &got, sizeof peak), 0) << "channel " << c << ": " << got << " for " << peak;
    }
}

// For one source format, runs both byte orders and 1 to 3 channels into Float64, Float32 and
// Integer16 targets.
template <int S>
void ExpectBytesToChannelsForEveryTarget()
{
    for (const auto order : {kLittle, kBig}) {
        for (int channels : {1, 2, 3}) {
            SCOPED_TRACE(::testing::Message() << "source " << S << ", order " << order << ", " << channels << " channels");
            ExpectBytesToChannelsAsSampleBySample<S, CBitDepth::IdFloat64>(order, channels);
            ExpectBytesToChannelsAsSampleBySample<S, CBitDepth::IdFloat32>(order, channels);
            ExpectBytesToChannelsAsSampleBySample<S, CBitDepth::IdInteger16>(order, channels);
        }
    }
}

} // namespace

// Covers every integer and float source format.
TEST(ChannelInterleaver, BytesToChannelsInPiecesAsSampleBySample)
{
    ExpectBytesToChannelsForEveryTarget<CBitDepth::IdInteger8>();
    ExpectBytesToChannelsForEveryTarget<CBitDepth::IdInteger8S>();
    ExpectBytesToChannelsForEveryTarget<CBitDepth::IdInteger16>();
    ExpectBytesToChannelsForEveryTarget<CBitDepth::IdInteger24>();
    ExpectBytesToChannelsForEveryTarget<CBitDepth::IdInteger32>();
    ExpectBytesToChannelsForEveryTarget<CBitDepth::IdFloat32>();
    ExpectBytesToChannelsForEveryTarget<CBitDepth::IdFloat64>();
}

TEST(ChannelInterleaver, ChannelsToBytesWithSilenceAround)
{
    // One channel holding 0x0102 and 0x0304 at frames 0 and 1.
    auto one = Int16Channels({{0x0102, 0x0304}}, 0);
    struct Case {
        GT::CRange<long> range;
        CBitDepth target;
        Bytes expected;
    };
    // Frames outside the channel become silence. {-2, 3} gives 4 zero bytes, the two samples
    // little-endian, then 2 zero bytes. Empty and reversed ranges give no bytes. Ranges wholly
    // outside still give silence. For the Integer8 target, silence is 0x80, and 0x0102 becomes
    // 0x81: its high byte plus 0x80.
    const Case cases[] = {
        {{-2, 3}, CBitDepth::Integer16, {0, 0, 0, 0, 0x02, 0x01, 0x04, 0x03, 0, 0}},
        {{5, 5}, CBitDepth::Integer16, {}},
        {{3, 1}, CBitDepth::Integer16, {}},
        {{100, 102}, CBitDepth::Integer16, {0, 0, 0, 0}},
        {{-300, -298}, CBitDepth::Integer16, {0, 0, 0, 0}},
        {{-1, 1}, CBitDepth::Integer8, {0x80, 0x81}},
    };
    for (const auto& c : cases) {
        auto bytes = SL::CChannelInterleaver::Convert(*one, CBitDepth::Integer16, c.range, c.target, kLittle);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(*bytes, c.expected);
    }
    auto two = Int16Channels({{1, 2}, {-1, -2}}, 990);
    // Big-endian 24-bit puts each 16-bit value in the upper two bytes: 1 becomes 00 01 00 and -1
    // becomes FF FF 00. The channels alternate within each frame.
    auto i24 = SL::CChannelInterleaver::Convert(*two, CBitDepth::Integer16, {990, 992}, CBitDepth::Integer24, kBig);
    EXPECT_EQ(*i24, (Bytes{0, 1, 0, 0xFF, 0xFF, 0x00, 0, 2, 0, 0xFF, 0xFE, 0x00}));
    // None as the source or the target depth gives null.
    EXPECT_EQ(SL::CChannelInterleaver::Convert(*two, CBitDepth::None, {0, 1}, CBitDepth::Integer16, kBig), nullptr);
    EXPECT_EQ(SL::CChannelInterleaver::Convert(*two, CBitDepth::Integer16, {0, 1}, CBitDepth::None, kBig), nullptr);
    SL::CChannelCollection none(SL::CWaveFormat::Wave);
    // A collection with no channels gives an empty byte buffer, even for the Point64 target.
    EXPECT_TRUE(SL::CChannelInterleaver::Convert(none, CBitDepth::Integer16, {0, 9}, CBitDepth::Point64, kBig)->empty());

    // Typed and untyped views share the channel objects, not the collection.
    auto typed = SL::CChannelInterleaver::CCreator<I16>::Create(*two);
    // Creating from the typed view yields a new untyped collection object, not the one it was made
    // from, though the channels stay shared.
    auto untyped = SL::CChannelInterleaver::CCreator<I16>::Create(typed);
    EXPECT_NE(untyped.get(), two.get());
    (*typed)[0][0] = 77;
    EXPECT_EQ(SL::CTypedChannelCollection<I16>(two)[0][0], 77);
}

TEST(WaveMarshaller, ReadsFormatsAndLoopsAsTheFileSays)
{
    // The sample body: 16-bit values 100 and 200.
    const Bytes data = Le().U16(100).U16(200).Get();
    // 8-bit WAV and 8-bit AIFF read the byte 0x80 differently.
    auto wav8 = ReadWav(Riff(Le().Chunk("fmt ", FmtBody(1, 1, 8000, 8)).Chunk("data", {0x80, 0xFF}).Get()), CBitDepth::None);
    ASSERT_NE(wav8, nullptr);
    // With None requested, the 8-bit file keeps Integer8 as both its record depth and its wave
    // depth.
    EXPECT_EQ(wav8->GetRecordBitDepth(), CBitDepth::Integer8);
    EXPECT_EQ(wav8->GetBitDepth(), CBitDepth::Integer8);

    struct Case {
        const char* name;
        std::uint16_t tag;
        std::uint16_t bits;
        CBitDepth requested;
        bool load;
        bool made;
        int bitDepth;
    };
    // FmtBody takes the format tag, channels, rate and bits. Tag 1 at 16 bits converts to a
    // requested Float64 and keeps Integer16 for None, but it answers a request for Integer8S with
    // Float64. 12 bits, tag 3 at 16 bits and tag 2 with loaded bytes give no wave; tag 2 without
    // loading gives a Float64 wave.
    const Case cases[] = {
        {"FLOAT64 from 16-bit", 1, 16, CBitDepth::Float64, true, true, CBitDepth::IdFloat64},
        {"INTEGER8S asks for FLOAT64", 1, 16, CBitDepth::Integer8S, true, true, CBitDepth::IdFloat64},
        {"NONE keeps 16-bit", 1, 16, CBitDepth::None, true, true, CBitDepth::IdInteger16},
        {"12 bits", 1, 12, CBitDepth::Float64, true, false, 0},
        {"16-bit float", 3, 16, CBitDepth::Float64, true, false, 0},
        {"tag 2 with bytes", 2, 16, CBitDepth::Float64, true, false, 0},
        {"tag 2 measured only", 2, 16, CBitDepth::Float64, false, true, CBitDepth::IdFloat64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fact chunk holds 9; when the samples are not loaded, the wave's length comes from
        // it.
        auto wave = ReadWav(Riff(Le().Chunk("fmt ", FmtBody(c.tag, 1, 8000, c.bits)).Chunk("fact", Le().U32(9).Get())
                                     .Chunk("data", data).Get()),
                            c.requested, c.load);
        ASSERT_EQ(wave != nullptr, c.made);
        if (wave) {
            EXPECT_EQ(wave->GetBitDepth().GetValue(), c.bitDepth);
        }
    }
    auto measured = ReadWav(Riff(Le().Chunk("fmt ", FmtBody(2, 1, 8000, 16)).Chunk("fact", Le().U32(9).Get())
                                     .Chunk("data", data).Get()),
                            CBitDepth::Float64, false);
    // A wave whose samples were only measured has no record depth, and its 9 frames come from the
    // fact chunk.
    EXPECT_EQ(measured->GetRecordBitDepth(), CBitDepth::None);
    EXPECT_EQ(measured->GetLocation(), GT::CRange<long>(0, 9));
    // A format chunk without a data chunk: no frames.
    auto noData = ReadWav(Riff(Le().Chunk("fmt ", FmtBody(1, 2, 8000, 16)).Get()), CBitDepth::Float64);
    ASSERT_NE(noData, nullptr);
    EXPECT_EQ(noData->GetLocation().end, 0);
}

TEST(WaveMarshaller, WritesLoopsNotesAndRefusesWhatAFileCannotLabel)
{
    // 300 frames of the value 5 at note 59.5, with a forward loop from frame 99 to end frame 199.
    SL::CWave<I16> wave(SL::CWaveFormat::Wave);
    wave.SetChannels(Int16Channels({std::vector<std::int16_t>(300, 5)}, 0));
    wave.SetSampleRate(44100.0);
    wave.SetActualNote(59.5);
    wave.Loop().SetLoopMode(SL::CLoopMode::Forward);
    wave.Loop().SetLoopFrame(99);
    wave.Loop().SetEndFrame(199);
    struct Case {
        double tune;
        std::uint32_t end;
    };
    // The sampler chunk's unity note is 60 with a pitch fraction of 2^31, half the 32-bit range.
    // Loop frame 99 is written as start 100. With tune 0 the end is 199; with tune 12 it is 149, a
    // loop half as long.
    for (const Case& c : {Case{0.0, 199}, Case{12.0, 149}}) {
        wave.Loop().SetLoopTune(c.tune);
        auto file = SL::CWaveMarshallerX().MarshallToRiffWaveDto(wave, CBitDepth::None);
        ASSERT_NE(file, nullptr);
        auto* smpl = dynamic_cast<SL::CRiffWaveFileChunks::CSamplerChunk*>(file->Find("smpl"));
        ASSERT_NE(smpl, nullptr);
        EXPECT_EQ(smpl->mMidiUnityNote, 60u);
        EXPECT_EQ(smpl->mMidiPitchFraction, 2147483648u);
        ASSERT_EQ(smpl->mLoops.size(), 1u);
        EXPECT_EQ(smpl->mLoops[0].mStart, 100u);
        EXPECT_EQ(smpl->mLoops[0].mEnd, c.end);
        EXPECT_EQ(smpl->mLoops[0].mFraction, 0u);
    }
    // Resets the tune, so the round trip checks the untuned loop end, 199.
    wave.Loop().SetLoopTune(0.0);
    // Written and read back: the loop and the note come back.
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(SL::CWaveFileIo(true).Write(wave, out, CWaveFileFormat::RiffWave, CBitDepth::None));
    const std::string text = out.str();
    auto back = ReadWav(Bytes(text.begin(), text.end()), CBitDepth::None);
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->GetActualNote(), 59.5, 1e-9);
    EXPECT_EQ(back->Loop().GetLoopFrame(), 99);
    EXPECT_EQ(back->Loop().GetEndFrame(), 199);
    EXPECT_EQ(back->Loop().GetLoopMode(), SL::CLoopMode::Forward);

    // In AIFF, markers 1 and 2 sit at 100 and 200. The base note 60 with a detune of -50 cents
    // stands for 59.5, and the sustain loop plays in mode 1.
    auto aiff = SL::CWaveMarshallerX().MarshallToFormAiffDto(wave, CBitDepth::None);
    ASSERT_NE(aiff, nullptr);
    auto* marks = dynamic_cast<SL::CFormAiffFileChunks::CMarkerChunk*>(aiff->Find("MARK"));
    ASSERT_EQ(marks->mMarkers.size(), 3u);
    EXPECT_EQ(marks->mMarkers[1].mPosition, 100u);
    EXPECT_EQ(marks->mMarkers[2].mPosition, 200u);
    auto* inst = dynamic_cast<SL::CFormAiffFileChunks::CInstrumentChunk*>(aiff->Find("INST"));
    EXPECT_EQ(inst->mFields.mBaseNote, 60);
    EXPECT_EQ(inst->mFields.mDetune, -50);
    EXPECT_EQ(inst->mFields.mSustainLoop.mPlayMode, 1);

    struct Refusal {
        CBitDepth record;
        CBitDepth requested;
        bool wav;
        bool aiff;
    };
    // Each row gives a record depth, a requested depth, and whether RIFF WAVE and AIFF accept it.
    // A Float32 record fits WAV but not AIFF. Complex and point depths fit neither. Integer8S fits
    // only AIFF.
    const Refusal refusals[] = {
        {CBitDepth::Float32, CBitDepth::None, true, false},
        {CBitDepth::Integer16, CBitDepth::Complex32, false, false},
        {CBitDepth::Integer16, CBitDepth::Point64, false, false},
        {CBitDepth::Integer16, CBitDepth::Integer8, true, true}, // AIFF writes it as signed 8-bit
        {CBitDepth::Integer16, CBitDepth::Integer8S, false, true},
    };
    for (const auto& r : refusals) {
        // The record depth is what a None request writes.
        wave.SetRecordBitDepth(r.record);
        EXPECT_EQ(SL::CWaveMarshallerX().MarshallToRiffWaveDto(wave, r.requested) != nullptr, r.wav) << r.requested.ToString();
        EXPECT_EQ(SL::CWaveMarshallerX().MarshallToFormAiffDto(wave, r.requested) != nullptr, r.aiff) << r.requested.ToString();
    }
}

TEST(WaveFileIo, FormatsTriedAndFilesLeftAlone)
{
    CTempFolder folder;
    const std::string wav = folder.Write("a.wav", Riff(Le().Chunk("fmt ", FmtBody(1, 1, 8000, 16)).Chunk("data", Bytes(4, 1)).Get()));
    SL::CWaveFileIo aiffOnly(true);
    // With only AIFF allowed, a WAV file loads nothing, and the format reads as Invalid.
    aiffOnly.SetAvailableFileFormats({CWaveFileFormat::FormAiff});
    EXPECT_EQ(aiffOnly.Load(wav, true, CBitDepth::Float64), nullptr);
    EXPECT_TRUE(aiffOnly.GetFormat() == CWaveFileFormat::Invalid);
    SL::CWaveFileIo none(true);
    none.SetAvailableFileFormats({});
    EXPECT_EQ(none.Load(wav, true, CBitDepth::Float64), nullptr);

    SL::CWaveFileIo io(true);
    // Each load returns a new wave object; the io keeps the path of the last load.
    auto first = io.Load(wav, true, CBitDepth::Float64);
    auto second = io.Load(wav, true, CBitDepth::Float64);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(io.GetPath(), wav);
    EXPECT_EQ(io.Load(folder.File("missing.wav"), true, CBitDepth::Float64), nullptr);

    // A save that cannot be made leaves the file that is there.
    const std::string keep = folder.Write("keep.aif", Bytes(7, 3));
    // Both saves are refused before the file is touched: AIFF cannot hold Float32, and `none`
    // allows no formats.
    EXPECT_FALSE(io.Save(*first, keep, CWaveFileFormat::FormAiff, CBitDepth::Float32));
    EXPECT_FALSE(none.Save(*first, keep, CWaveFileFormat::RiffWave, CBitDepth::None));
    EXPECT_EQ(std::filesystem::file_size(keep), 7u);
    // The wave was loaded as Float64, yet saving with None writes its 16-bit record depth, and the
    // file reads back as Integer16.
    EXPECT_TRUE(io.Save(*first, keep, CWaveFileFormat::FormAiff, CBitDepth::None));
    EXPECT_TRUE(io.GetFormat() == CWaveFileFormat::FormAiff);
    auto aiff = io.Load(keep, true, CBitDepth::None);
    ASSERT_NE(aiff, nullptr);
    EXPECT_EQ(aiff->GetBitDepth(), CBitDepth::Integer16);
}

namespace {

// The wave a file's bytes make when its chunks are read with their sample bytes loaded.
std::unique_ptr<SL::IWave> ReadWithLoadedChunks(const Bytes& bytes, const CBitDepth& requested)
{
    std::istringstream is(std::string(bytes.begin(), bytes.end()), std::ios::binary);
    // Files starting with "FORM" are parsed as AIFF; every other file is parsed as RIFF WAVE.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "FORM", 4) == 0) {
        SL::CFormAiffDto dto(std::make_shared<SL::CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory>(true));
        return dto.Read(is) ? SL::CWaveMarshallerX().Unmarshall(dto, requested) : nullptr;
    }
    SL::CRiffWaveDto dto(std::make_shared<SL::CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory>(true));
    return dto.Read(is) ? SL::CWaveMarshallerX().Unmarshall(dto, requested) : nullptr;
}

// A fixed seed gives the same bytes on every run; each byte is the low 8 bits of one generator
// output.
Bytes RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(n);
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(random());
    }
    return bytes;
}

} // namespace

// The wave file reader leaves the sample bytes in the file while it reads the chunks and takes
// them from there afterwards, a piece at a time: every layout must give the wave that loading
// the bytes with the chunks gives, and a body that cannot be read must fail the same way.
TEST(WaveFileIo, SamplesReadFromTheFileAsFromLoadedChunks)
{
    CTempFolder folder;
    const Bytes stereo = RandomBytes(4 * 10000 + 3, 1); // pieces of 4,096 frames and a part frame
    // 15000 bytes of 3-byte samples: 5000 mono 24-bit frames.
    const Bytes mono24 = RandomBytes(3 * 5000, 2);
    // The SSND body starts with an offset of 4 and a block size of 0. The 4 bytes of 0xEE are
    // skipped by the offset, and the 27000 bytes after them are 4500 frames of 3 channels × 2
    // bytes.
    const Bytes aiffBody = Be().U32(4).U32(0).Raw(Bytes(4, 0xEE)).Raw(RandomBytes(6 * 4500, 3)).Get();
    struct Case {
        const char* name;
        Bytes file;
        bool loads;
        long frames = 0;
    };
    // "data cut short" declares 40000 bytes but holds 400, yet both paths still give a wave, with
    // 0 frames. An SSND offset of 64 in a 4-byte body gives no wave from either path.
    const Case cases[] = {
        {"16-bit stereo", Riff(Le().Chunk("fmt ", FmtBody(1, 2, 44100, 16)).Chunk("data", stereo).Get()), true, 10000},
        {"data before fmt, a chunk after",
         Riff(Le().Chunk("data", stereo).Chunk("fmt ", FmtBody(1, 2, 44100, 16)).Chunk("junk", Bytes(5, 9)).Get()),
         true, 10000},
        {"24-bit mono", Riff(Le().Chunk("fmt ", FmtBody(1, 1, 48000, 24)).Chunk("data", mono24).Get()), true, 5000},
        {"AIFF, 3 channels, samples after an offset",
         Form(Be().Chunk("COMM", CommBody(3, 4500, 16, 22050)).Chunk("SSND", aiffBody).Get()), true, 4500},
        // A body the file does not hold is not read: the wave has no frames.
        {"data cut short",
         Riff(Le().Chunk("fmt ", FmtBody(1, 2, 44100, 16)).ChunkWithSize("data", 40000, Bytes(400, 1)).Get()), true},
        {"AIFF offset beyond its body",
         Form(Be().Chunk("COMM", CommBody(1, 2, 16, 22050)).Chunk("SSND", Be().U32(64).U32(0).U16(1).U16(2).Get()).Get()),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const CBitDepth& requested : {CBitDepth::Float64, CBitDepth::None}) {
            // The same path is rewritten for every case and request, so no earlier file can be
            // read by mistake.
            const std::string path = folder.Write("case.bin", c.file);
            std::shared_ptr<SL::IWave> fromFile = SL::CWaveFileIo(true).Load(path, true, requested);
            std::unique_ptr<SL::IWave> loaded = ReadWithLoadedChunks(c.file, requested);
            if (!c.loads) {
                EXPECT_EQ(fromFile, nullptr);
                EXPECT_EQ(loaded, nullptr);
                continue;
            }
            ASSERT_TRUE(fromFile && loaded);
            // Normalizes the chunk-loaded wave when it is not yet normalized, so it can be
            // compared with the file-read wave.
            if (!loaded->HasNormalized()) {
                loaded->Normalize();
            }
            EXPECT_TRUE(fromFile->GetBitDepth() == loaded->GetBitDepth());
            EXPECT_EQ(fromFile->GetLocation().end, c.frames);
            EXPECT_EQ(loaded->GetLocation().end, c.frames);
            EXPECT_TRUE(fromFile->Channels().Equals(loaded->Channels()));
        }
    }
}
