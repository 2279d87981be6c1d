/*
 * Tests a software PCM converter, the stream description built from sample attributes, and the
 * facade's device-format matching. SBlockSource::Pull is the converter's input callback: it hands
 * out prepared bytes a chunk at a time and reports the end of the data by returning zero frames.
 * Each converter test first builds a CConverter from that callback and its client, then calls
 * Create with the source and destination formats, then allocates a source or destination buffer,
 * and only then fills. Pulled and Pushed send the same input through the pull path and through a
 * single push call so that their outputs can be compared byte for byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Library/SL/Linux/AudioStreamDesc.h"
#include "Library/SL/Linux/CaAudioDeviceFacade.h"
#include "Library/SL/Linux/Converter.h"
#include "Library/SL/Linux/CoreAudioSupport.h"
#include "Platform/Audio/AudioConverter.h"

namespace Audio = Platform::Audio;

namespace {

// Builds a packed linear-PCM format with one frame per packet. The packed flag is always added to
// the given flags. Bytes per frame is bits / 8 * channels, so 24-bit stereo gives 3 * 2 = 6 bytes,
// and that value is also used as the bytes per packet.
Audio::SStreamFormat Pcm(double rate, std::uint32_t channels, std::uint32_t bits, std::uint32_t flags)
{
    Audio::SStreamFormat format;
    format.mSampleRate = rate;
    format.mFormatId = Audio::kFormatLinearPcm;
    format.mFormatFlags = flags | Audio::kFormatFlagPacked;
    format.mFramesPerPacket = 1;
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = bits;
    format.mBytesPerFrame = bits / 8 * channels;
    format.mBytesPerPacket = format.mBytesPerFrame;
    return format;
}

// Sets the big-endian flag only on big-endian hosts. Float arrays copied in with memcpy are
// therefore in the byte order this format declares.
const std::uint32_t kFloatNative =
    Audio::kFormatFlagFloat | (std::endian::native == std::endian::big ? Audio::kFormatFlagBigEndian : 0u);

// Hands out a prepared byte block in pulls of at most `mChunk` frames.
struct SBlockSource {
    // The bytes served to the converter; Pull reads them from mOffset onward.
    std::vector<unsigned char> mBytes;
    // Pull divides by this, so it must be set before the converter first pulls.
    std::uint32_t mBytesPerFrame = 0;
    // The most frames handed out per pull; the default is large enough not to limit anything.
    std::uint32_t mChunk = 1000000;
    std::size_t mOffset = 0;
    // Counts every call, including the final calls that return zero frames.
    int mPulls = 0;

    // On entry `frames` holds the number of frames the converter asks for, and on return the
    // number supplied. It becomes the least of the request, the whole frames left, and mChunk: for
    // example, 1000 frames left, mChunk 100 and a request of 512 give 100. When the data is used
    // up it returns true with zero frames, which is how the data running out is reported rather
    // than an error.
    static bool Pull(std::uint32_t& frames, void* buffer, void* client)
    {
        auto* self = static_cast<SBlockSource*>(client);
        ++self->mPulls;
        // Integer division means a trailing partial frame is never handed out.
        const std::size_t left = (self->mBytes.size() - self->mOffset) / self->mBytesPerFrame;
        frames = static_cast<std::uint32_t>(std::min<std::size_t>({frames, left, self->mChunk}));
        std::memcpy(buffer, self->mBytes.data() + self->mOffset, frames * self->mBytesPerFrame);
        self->mOffset += static_cast<std::size_t>(frames) * self->mBytesPerFrame;
        return true;
    }
};

// Wraps a float vector as a one-buffer list and asks the converter for `frames` frames. On return
// `produced` holds the frames actually written, and the fill status must be 0.
std::vector<float> Fill(CoreAudio::CConverter& converter, std::uint32_t frames, std::uint32_t channels,
                        std::uint32_t& produced)
{
    // The -7 fill value lies outside any converted sample, so any slot the converter did not write
    // can be seen.
    std::vector<float> out(static_cast<std::size_t>(frames) * channels, -7.0f);
    Audio::SBufferList list;
    list.mCount = 1;
    list.mBuffers[0].mChannels = channels;
    // The byte size is the whole vector. For interleaved float that is frames * channels * 4
    // bytes, for example 1200 * 2 * 4 = 9600.
    list.mBuffers[0].mByteSize = static_cast<std::uint32_t>(out.size() * sizeof(float));
    list.mBuffers[0].mData = out.data();
    produced = frames;
    EXPECT_EQ(converter.FillComplexBuffer(produced, &list), 0);
    return out;
}

} // namespace

TEST(AudioConverter, SameFormatPassesThroughBitForBitAcrossPulls)
{
    SBlockSource source;
    // Stereo 32-bit float: 2 * 4 = 8 bytes per frame, matching Pcm(44100, 2, 32, ...).
    source.mBytesPerFrame = 8;
    source.mChunk = 100; // smaller than the buffer: several pulls per fill
    std::vector<float> samples(2 * 1000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin(0.001f * static_cast<float>(i * i)) * 1.7f; // out of range too: no clipping
    source.mBytes.resize(samples.size() * sizeof(float));
    std::memcpy(source.mBytes.data(), samples.data(), source.mBytes.size());

    CoreAudio::CConverter converter(&SBlockSource::Pull, &source);
    const auto format = Pcm(44100.0, 2, 32, kFloatNative);
    ASSERT_EQ(converter.Create(format, format), 0);
    // The source buffer (512 here) must be allocated after Create and before the first fill.
    ASSERT_TRUE(converter.AllocateSourceBuffer(512));

    std::uint32_t produced = 0;
    const auto out = Fill(converter, 1200, 2, produced);
    // 1200 frames were asked for but only 1000 exist. The fill still returns 0 and reports the
    // shorter count.
    EXPECT_EQ(produced, 1000u); // the source ran dry: not an error
    EXPECT_EQ(std::memcmp(out.data(), samples.data(), samples.size() * sizeof(float)), 0);
    // 1000 frames in chunks of at most 100 need at least 10 pulls, so a fill is spread over
    // several callbacks.
    EXPECT_GE(source.mPulls, 10);
}

TEST(AudioConverter, ConvertsSampleFormatsAndSpreadsMonoOverEveryChannel)
{
    struct Case {
        const char* mName;
        Audio::SStreamFormat mSource;
        std::vector<unsigned char> mFrame; // one mono frame
        float mExpected;
    };
    // Each expected value is the signed sample divided by 2^(bits-1). Worked through: big-endian
    // 0x4000 = 16384 / 32768 = 0.5; little-endian 0xC000 = -16384 → -0.5; little-endian 24-bit
    // 0x800000 = -8388608 / 8388608 = -1.0; unsigned 0xC0 = 192, minus 128 = 64, / 128 = 0.5;
    // big-endian 0x20000000 / 2^31 = 0.25.
    const std::vector<Case> cases = {
        {"int16 big-endian", Pcm(44100, 1, 16, Audio::kFormatFlagSignedInteger | Audio::kFormatFlagBigEndian),
         {0x40, 0x00}, 0.5f},
        {"int16 little-endian", Pcm(44100, 1, 16, Audio::kFormatFlagSignedInteger), {0x00, 0xC0}, -0.5f},
        {"int24 little-endian", Pcm(44100, 1, 24, Audio::kFormatFlagSignedInteger), {0x00, 0x00, 0x80}, -1.0f},
        {"unsigned 8-bit", Pcm(44100, 1, 8, 0), {0xC0}, 0.5f},
        {"int32 big-endian", Pcm(44100, 1, 32, Audio::kFormatFlagSignedInteger | Audio::kFormatFlagBigEndian),
         {0x20, 0x00, 0x00, 0x00}, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        SBlockSource source;
        source.mBytesPerFrame = c.mSource.mBytesPerFrame;
        // Three copies of the one-frame pattern make a three-frame source, so exactly 3 frames can
        // be produced.
        for (int i = 0; i < 3; ++i)
            source.mBytes.insert(source.mBytes.end(), c.mFrame.begin(), c.mFrame.end());
        CoreAudio::CConverter converter(&SBlockSource::Pull, &source);
        ASSERT_EQ(converter.Create(c.mSource, Pcm(44100, 2, 32, kFloatNative)), 0);
        ASSERT_TRUE(converter.AllocateSourceBuffer(16));
        std::uint32_t produced = 0;
        // Room for 8 stereo frames but only 3 source frames: the result must be 3 frames, each
        // written to both channels.
        const auto out = Fill(converter, 8, 2, produced);
        ASSERT_EQ(produced, 3u);
        // The 3 mono frames fill samples 0 to 5 of the stereo output, because each mono value goes
        // to both channels.
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(out[i], c.mExpected) << i;
        EXPECT_FLOAT_EQ(out[6], -7.0f); // nothing written past the frames produced
    }
}

TEST(AudioConverter, IntegerOutputClipsAndRoundTrips)
{
    const auto s16 = Pcm(44100, 1, 16, Audio::kFormatFlagSignedInteger);
    unsigned char bytes[2];
    struct Case {
        float mValue;
        std::int16_t mExpected;
    };
    // The cases show that EncodeSample clamps to the 16-bit range (1.5 → 32767, -1.5 → -32768) and
    // scales by 32768 (0.5 → 16384).
    for (const Case& c : std::vector<Case>{{1.5f, 32767}, {-1.5f, -32768}, {0.5f, 16384}, {0.0f, 0}}) {
        Audio::EncodeSample(s16, c.mValue, bytes);
        // The format has no big-endian flag, so the two bytes are read as a little-endian signed
        // 16-bit value.
        const auto value = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
        EXPECT_EQ(value, c.mExpected) << c.mValue;
    }
}

TEST(AudioConverter, ResamplesKeepingTheToneAndTheDuration)
{
    // One second of 1 kHz at 44.1 kHz, to 48 kHz.
    SBlockSource source;
    source.mBytesPerFrame = 4;
    // Pulls of 300 frames are far smaller than the one second of input, so the resampler is fed
    // many times.
    source.mChunk = 300;
    std::vector<float> samples(44100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / 44100.0);
    source.mBytes.resize(samples.size() * 4);
    std::memcpy(source.mBytes.data(), samples.data(), source.mBytes.size());
    CoreAudio::CConverter converter(&SBlockSource::Pull, &source);
    ASSERT_EQ(converter.Create(Pcm(44100, 1, 32, kFloatNative), Pcm(48000, 1, 32, kFloatNative)), 0);
    ASSERT_TRUE(converter.AllocateSourceBuffer(1024));

    std::vector<float> all;
    for (;;) {
        std::uint32_t produced = 0;
        const auto out = Fill(converter, 1000, 1, produced);
        // Only the `produced` frames are kept; the rest of `out` still holds the -7 fill value.
        all.insert(all.end(), out.begin(), out.begin() + produced);
        // A fill shorter than requested means the source has run dry, so the loop ends.
        if (produced < 1000)
            break;
    }
    // 44100 input frames at a ratio of 48000 / 44100 should give about 48000 output frames; the
    // tolerance of 100 allows for edge effects.
    EXPECT_NEAR(static_cast<double>(all.size()), 48000.0, 100.0);
    // Count upward zero crossings in the steady middle: 1 kHz stays 1 kHz.
    int crossings = 0;
    // Output samples 4800 to 43200 span 38400 samples, or 0.8 s at 48 kHz. A 1 kHz tone therefore
    // has about 800 upward zero crossings there, and skipping the ends avoids start-up and tail
    // effects.
    for (std::size_t i = 4800; i + 1 < 43200; ++i)
        if (all[i] < 0.0f && all[i + 1] >= 0.0f)
            ++crossings;
    EXPECT_NEAR(crossings, 800, 2);
}

TEST(AudioConverter, RefusesFormatsItCannotConvert)
{
    // The null client is never used, because no fill with a created converter takes place here.
    CoreAudio::CConverter converter(&SBlockSource::Pull, nullptr);
    auto twoFramesPerPacket = Pcm(44100, 2, 16, Audio::kFormatFlagSignedInteger);
    twoFramesPerPacket.mFramesPerPacket = 2;
    const auto good = Pcm(44100, 2, 32, kFloatNative);
    // Create rejects three sources: two frames per packet, a non-PCM format id, and a width of 12
    // bits.
    EXPECT_EQ(converter.Create(twoFramesPerPacket, good), Audio::kStatusFormatNotSupported);
    auto notPcm = good;
    notPcm.mFormatId = Audio::FourCharCode("aac ");
    EXPECT_EQ(converter.Create(notPcm, good), Audio::kStatusFormatNotSupported);
    auto odd = Pcm(44100, 2, 12, Audio::kFormatFlagSignedInteger);
    EXPECT_EQ(converter.Create(odd, good), Audio::kStatusFormatNotSupported);
    // Without a converter the fill answers the unspecified error.
    std::uint32_t frames = 10;
    Audio::SBufferList list;
    // After every Create has failed there is no converter, so the fill returns the unspecified
    // status.
    EXPECT_EQ(converter.FillComplexBuffer(frames, &list), Audio::kStatusUnspecified);
}

TEST(AudioStreamDesc, DescribesAttributesInTheirOwnByteOrder)
{
    using GT::CEndianness;
    struct Case {
        int mCode;
        CEndianness::EEndian mEndian;
        std::uint32_t mFlags;
        std::uint32_t mBytesPerFrame;
    };
    // The expected flag values are compared as plain numbers. Bytes per frame is bits / 8 * 2
    // channels: 16-bit gives 4, 8-bit gives 2, float32 gives 8 and 24-bit gives 6.
    const std::vector<Case> cases = {
        {SL::CBitDepth::IdInteger16, CEndianness::EndianBig, 14, 4},
        {SL::CBitDepth::IdInteger16, CEndianness::EndianLittle, 12, 4},
        {SL::CBitDepth::IdInteger8, CEndianness::EndianBig, 10, 2},
        {SL::CBitDepth::IdFloat32, CEndianness::EndianBig, 11, 8},
        {SL::CBitDepth::IdFloat32, CEndianness::EndianLittle, 9, 8},
        {SL::CBitDepth::IdInteger24, CEndianness::EndianLittle, 12, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mCode);
        CoreAudio::CAudioStreamDesc desc;
        desc.SetAttribute(SL::CSampleAttribute(SL::CBitDepth(c.mCode), 44100.0, 2, c.mEndian));
        EXPECT_EQ(desc.mFormatId, Audio::kFormatLinearPcm);
        EXPECT_EQ(desc.mFormatFlags, c.mFlags);
        EXPECT_EQ(desc.mBytesPerFrame, c.mBytesPerFrame);
        EXPECT_EQ(desc.mBytesPerPacket, c.mBytesPerFrame);
        EXPECT_EQ(desc.mFramesPerPacket, 1u);
        EXPECT_EQ(desc.mChannelsPerFrame, 2u);
        EXPECT_DOUBLE_EQ(desc.mSampleRate, 44100.0);
        SL::CSampleAttribute back;
        // GetAttribute converts back, and the bit-depth code and channel count must round-trip.
        ASSERT_TRUE(desc.GetAttribute(back));
        EXPECT_EQ(back.mBitDepth.GetValue(), c.mCode);
        EXPECT_EQ(back.mChannelCount, 2);
    }
    CoreAudio::CAudioStreamDesc other;
    other.mFormatId = Audio::FourCharCode("aac ");
    SL::CSampleAttribute untouched(SL::CBitDepth::Integer16, 22050.0, 1, CEndianness::EndianBig);
    // For a non-PCM description GetAttribute returns false and leaves the caller's attribute as it
    // was; its 22050 rate survives.
    EXPECT_FALSE(other.GetAttribute(untouched));
    EXPECT_DOUBLE_EQ(untouched.mSampleRate, 22050.0);
}

TEST(AudioStreamDesc, CodesReadAsText)
{
    // num2code renders a four-character code as text; the code 0 gives an empty string.
    EXPECT_EQ(CoreAudio::num2code(Audio::kFormatLinearPcm), "lpcm");
    EXPECT_EQ(CoreAudio::num2code(0), "");
    EXPECT_EQ(CoreAudio::num2code(Audio::kPropertyDefaultInput), "dIn ");
}

TEST(CaAudioDeviceFacade, MatchesAttributesToDeviceFormatsByKindAndWidth)
{
    const auto float32 = Pcm(48000, 2, 32, kFloatNative);
    const auto int24 = Pcm(48000, 2, 24, Audio::kFormatFlagSignedInteger);
    const auto int32 = Pcm(48000, 2, 32, Audio::kFormatFlagSignedInteger);
    const auto int16 = Pcm(48000, 2, 16, Audio::kFormatFlagSignedInteger);
    auto notPcm = float32;
    notPcm.mFormatId = Audio::FourCharCode("ac-3");
    // Every attribute is 44.1 kHz stereo in platform byte order, so only the bit-depth code
    // differs between the cases.
    auto attribute = [](int code) {
        return SL::CSampleAttribute(SL::CBitDepth(code), 44100.0, 2, GT::CEndianness::sPlatform);
    };
    struct Case {
        Audio::SStreamFormat mFormat;
        int mCode;
        bool mAvailable;
    };
    // A format matches only when it is PCM of the same kind (integer or float) and width. So a
    // 32-bit integer format matches neither the 24-bit code nor float32, and the complex and none
    // codes match nothing.
    const std::vector<Case> cases = {
        {float32, SL::CBitDepth::IdFloat32, true},
        {int16, SL::CBitDepth::IdFloat32, false},
        {int24, SL::CBitDepth::IdInteger24, true},
        {int32, SL::CBitDepth::IdInteger24, false},
        {int32, SL::CBitDepth::IdFloat32, false},
        {int16, SL::CBitDepth::IdInteger16, true},
        {notPcm, SL::CBitDepth::IdFloat32, false},
        {float32, SL::CBitDepth::IdComplex64, false}, // neither integer nor float
        {float32, SL::CBitDepth::IdNone, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(SL::CCaAudioDeviceFacade::IsFormatAvailable(cases[i].mFormat, attribute(cases[i].mCode)),
                  cases[i].mAvailable)
            << i;
}

namespace {

// `frames` frames of a two-tone signal in the given format, so that resampling has work to do.
std::vector<unsigned char> Signal(const Audio::SStreamFormat& format, std::uint32_t frames)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(frames) * format.mBytesPerFrame);
    // Samples are interleaved: sample c of frame f starts at f * bytesPerFrame + c * sampleBytes.
    const std::uint32_t sampleBytes = format.mBitsPerChannel / 8;
    for (std::uint32_t f = 0; f < frames; ++f)
        for (std::uint32_t c = 0; c < format.mChannelsPerFrame; ++c) {
            const double t = static_cast<double>(f) / format.mSampleRate;
            // A 440 Hz tone with a phase offset of c radians per channel, plus 5 kHz shared by all
            // channels. The peak magnitude stays at or below 0.7, so no clipping is involved.
            const float value = static_cast<float>(0.4 * std::sin(2 * M_PI * 440.0 * t + c)
                                                   + 0.3 * std::sin(2 * M_PI * 5000.0 * t));
            Audio::EncodeSample(format, value,
                                bytes.data() + static_cast<std::size_t>(f) * format.mBytesPerFrame + c * sampleBytes);
        }
    return bytes;
}

// The whole input pulled through the byte callback, in small pieces, into room for `room` frames.
std::vector<unsigned char> Pulled(const Audio::SStreamFormat& source, const Audio::SStreamFormat& destination,
                                  const std::vector<unsigned char>& input, std::uint32_t room, Audio::Status& status)
{
    SBlockSource block;
    block.mBytes = input;
    block.mBytesPerFrame = source.mBytesPerFrame;
    // With 3000 frames in pulls of at most 200, the single FillBuffer call needs more than the 2
    // pulls required by the check below.
    block.mChunk = 200;
    CoreAudio::CConverter converter(&SBlockSource::Pull, &block);
    EXPECT_EQ(converter.Create(source, destination), 0);
    EXPECT_TRUE(converter.AllocateSourceBuffer(512));
    // The 0xA5 fill makes any bytes the converter did not write visible before the resize.
    std::vector<unsigned char> out(static_cast<std::size_t>(room) * destination.mBytesPerFrame, 0xA5);
    auto bytes = static_cast<std::uint32_t>(out.size());
    // FillBuffer takes the room in bytes and returns the bytes written, which must be a whole
    // number of destination frames.
    status = converter.FillBuffer(bytes, out.data());
    EXPECT_EQ(bytes % destination.mBytesPerFrame, 0u);
    EXPECT_GT(block.mPulls, 2);
    out.resize(bytes);
    return out;
}

// The same input given in one call.
std::vector<unsigned char> Pushed(const Audio::SStreamFormat& source, const Audio::SStreamFormat& destination,
                                  std::vector<unsigned char> input, std::uint32_t room)
{
    // No callback is needed, because CopyToBuffer converts the whole list in one call.
    CoreAudio::CConverter converter(nullptr, nullptr);
    EXPECT_EQ(converter.Create(source, destination), 0);
    // The destination buffer must hold the whole converted output; `room` includes spare space for
    // that.
    EXPECT_TRUE(converter.AllocateDestinationBuffer(room));
    Audio::SBufferList list;
    list.mCount = 1;
    list.mBuffers[0].mChannels = source.mChannelsPerFrame;
    list.mBuffers[0].mByteSize = static_cast<std::uint32_t>(input.size());
    list.mBuffers[0].mData = input.data();
    auto frames = static_cast<std::uint32_t>(input.size() / source.mBytesPerFrame);
    // `frames` goes in as the input frame count and comes back as the count of output frames in
    // GetBuffer().
    EXPECT_EQ(converter.CopyToBuffer(&list, frames), 0);
    const auto* data = static_cast<const unsigned char*>(converter.GetBuffer());
    return std::vector<unsigned char>(data, data + static_cast<std::size_t>(frames) * destination.mBytesPerFrame);
}

} // namespace

TEST(AudioConverter, PullingByBytesGivesWhatPushingTheWholeInputGives)
{
    struct Case {
        double mFrom;
        double mTo;
        std::uint32_t mFromChannels;
    };
    const std::vector<Case> cases = {
        {44100, 44100, 2}, {44100, 48000, 2}, {48000, 44100, 2}, {22050, 44100, 1},
        {44100, 22050, 2}, {44100, 96000, 1}, {96000, 44100, 2}, {32000, 48000, 1},
    };
    constexpr std::uint32_t kFrames = 3000; // more than one pull of the converter's own
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mFrom << " -> " << c.mTo << ", " << c.mFromChannels << " channels");
        const auto source = Pcm(c.mFrom, c.mFromChannels, 32, kFloatNative);
        // The destination is always 16-bit stereo, so mono sources are spread over both channels
        // and float is converted to integer.
        const auto destination = Pcm(c.mTo, 2, 16, Audio::kFormatFlagSignedInteger);
        const auto input = Signal(source, kFrames);
        // The expected output plus 512 frames of slack. For 44.1 kHz to 48 kHz: 3000 * 48000 /
        // 44100 = 3265, plus 512 = 3777.
        const auto room = static_cast<std::uint32_t>(kFrames * c.mTo / c.mFrom) + 512;
        Audio::Status status = -99;
        const auto pulled = Pulled(source, destination, input, room, status);
        EXPECT_EQ(status, 0); // the source ran dry: the fill simply ends
        const auto pushed = Pushed(source, destination, input, room);
        const double expected = kFrames * c.mTo / c.mFrom;
        // The push result must be within 2% plus 2 frames of the rate ratio, for example 3265 ± 67
        // frames.
        EXPECT_NEAR(static_cast<double>(pushed.size() / destination.mBytesPerFrame), expected, expected * 0.02 + 2);
        ASSERT_EQ(pulled.size(), pushed.size());
        EXPECT_TRUE(pulled == pushed);
    }
}

TEST(AudioConverter, ABytePullThatRunsDryEndsTheFillWithTheFramesItGot)
{
    const auto format = Pcm(44100, 2, 32, kFloatNative);
    const auto input = Signal(format, 300);
    Audio::Status status = -99;
    // Same format with room for 1000 frames but only 300 available: the fill returns 0 and the
    // input comes back unchanged.
    const auto out = Pulled(format, format, input, 1000, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, input);

    // Room for fewer frames than the source holds: the fill stops at the room, in whole frames.
    SBlockSource block;
    block.mBytes = input;
    block.mBytesPerFrame = format.mBytesPerFrame;
    CoreAudio::CConverter converter(&SBlockSource::Pull, &block);
    ASSERT_EQ(converter.Create(format, format), 0);
    ASSERT_TRUE(converter.AllocateSourceBuffer(64));
    // Room for 100 frames plus 5 stray bytes. The fill writes whole frames only, so 100 * 8 = 800
    // bytes.
    std::vector<unsigned char> room(100 * format.mBytesPerFrame + 5);
    auto bytes = static_cast<std::uint32_t>(room.size());
    EXPECT_EQ(converter.FillBuffer(bytes, room.data()), 0);
    EXPECT_EQ(bytes, 100 * format.mBytesPerFrame);
    EXPECT_TRUE(std::equal(room.begin(), room.begin() + bytes, input.begin()));
}

TEST(AudioConverter, PropertiesAnswerAndUnknownOnesAreRefused)
{
    CoreAudio::CConverter none(&SBlockSource::Pull, nullptr);
    std::uint32_t size = 4;
    std::uint32_t value = 0;
    // Before Create there is no converter: property calls return unspecified, HasProperty is
    // false, and FillBuffer returns unspecified with `bytes` set to 0.
    EXPECT_EQ(none.GetPropertyInfo(Audio::kConverterPropertyRateQuality, &size, nullptr), Audio::kStatusUnspecified);
    EXPECT_EQ(none.GetProperty(Audio::kConverterPropertyRateQuality, size, &value), Audio::kStatusUnspecified);
    EXPECT_EQ(none.SetProperty(Audio::kConverterPropertyRateQuality, 4, &value), Audio::kStatusUnspecified);
    EXPECT_FALSE(none.HasProperty(Audio::kConverterPropertyRateQuality));
    std::vector<unsigned char> nowhere(16);
    auto bytes = static_cast<std::uint32_t>(nowhere.size());
    EXPECT_EQ(none.FillBuffer(bytes, nowhere.data()), Audio::kStatusUnspecified);
    EXPECT_EQ(bytes, 0u);

    const auto source = Pcm(44100, 2, 32, kFloatNative);
    const auto destination = Pcm(48000, 2, 16, Audio::kFormatFlagSignedInteger);
    CoreAudio::CConverter converter(&SBlockSource::Pull, nullptr);
    ASSERT_EQ(converter.Create(source, destination), 0);

    struct Case {
        Audio::PropertyId mProperty;
        std::uint32_t mSize;
        bool mWritable;
    };
    // The sizes are those GetPropertyInfo reports. The formats take a whole SStreamFormat, and the
    // other three take 4 bytes. Only the rate quality is writable.
    const std::vector<Case> cases = {
        {Audio::kConverterPropertyInputFormat, sizeof(Audio::SStreamFormat), false},
        {Audio::kConverterPropertyOutputFormat, sizeof(Audio::SStreamFormat), false},
        {Audio::kConverterPropertyMaximumInputPacket, 4, false},
        {Audio::kConverterPropertyMaximumOutputPacket, 4, false},
        {Audio::kConverterPropertyRateQuality, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CoreAudio::num2code(c.mProperty));
        EXPECT_TRUE(converter.HasProperty(c.mProperty));
        std::uint32_t infoSize = 0;
        // Starts from the opposite of the expected value, so the check proves GetPropertyInfo
        // wrote the writable flag.
        bool writable = !c.mWritable;
        ASSERT_EQ(converter.GetPropertyInfo(c.mProperty, &infoSize, &writable), 0);
        EXPECT_EQ(infoSize, c.mSize);
        EXPECT_EQ(writable, c.mWritable);
        // Too little room is refused and nothing is written.
        std::vector<unsigned char> data(c.mSize + 8, 0xEE);
        // One byte too few is refused with the bad-size status, and data[0] keeps 0xEE, proving
        // nothing was copied.
        std::uint32_t room = c.mSize - 1;
        EXPECT_EQ(converter.GetProperty(c.mProperty, room, data.data()), Audio::kStatusBadPropertySize);
        EXPECT_EQ(data[0], 0xEE);
        room = static_cast<std::uint32_t>(data.size());
        EXPECT_EQ(converter.GetProperty(c.mProperty, room, data.data()), 0);
        // On success the room is reduced to the size actually written.
        EXPECT_EQ(room, c.mSize);
        if (!c.mWritable) {
            EXPECT_EQ(converter.SetProperty(c.mProperty, c.mSize, data.data()), Audio::kStatusIllegalOperation);
        }
    }
    Audio::SStreamFormat read;
    size = sizeof read;
    ASSERT_EQ(converter.GetProperty(Audio::kConverterPropertyOutputFormat, size, &read), 0);
    EXPECT_EQ(read.mSampleRate, 48000.0);
    EXPECT_EQ(read.mBitsPerChannel, 16u);
    size = 4;
    ASSERT_EQ(converter.GetProperty(Audio::kConverterPropertyMaximumInputPacket, size, &value), 0);
    // 8 equals the source's bytes per frame (2 channels * 4 bytes) for a one-frame packet.
    EXPECT_EQ(value, 8u);

    const Audio::PropertyId unknown = Audio::FourCharCode("zzzz");
    EXPECT_FALSE(converter.HasProperty(unknown));
    EXPECT_EQ(converter.GetPropertyInfo(unknown, &size, nullptr), Audio::kStatusUnknownProperty);
    size = 64;
    EXPECT_EQ(converter.GetProperty(unknown, size, nowhere.data()), Audio::kStatusUnknownProperty);
    EXPECT_EQ(converter.SetProperty(unknown, 4, &value), Audio::kStatusUnknownProperty);

    // The quality: a value out of range or of the wrong size is refused; a good one is kept.
    value = Audio::kRateQualityMax + 1;
    EXPECT_EQ(converter.SetProperty(Audio::kConverterPropertyRateQuality, 4, &value), Audio::kStatusIllegalOperation);
    value = Audio::kRateQualityLow;
    EXPECT_EQ(converter.SetProperty(Audio::kConverterPropertyRateQuality, 2, &value), Audio::kStatusBadPropertySize);
    size = 4;
    ASSERT_EQ(converter.GetProperty(Audio::kConverterPropertyRateQuality, size, &value), 0);
    EXPECT_EQ(value, Audio::kRateQualityMedium);
    value = Audio::kRateQualityLow;
    EXPECT_EQ(converter.SetProperty(Audio::kConverterPropertyRateQuality, 4, &value), 0);
    // 99 is not a valid quality, so reading back low shows that GetProperty overwrote the value.
    value = 99;
    ASSERT_EQ(converter.GetProperty(Audio::kConverterPropertyRateQuality, size, &value), 0);
    EXPECT_EQ(value, Audio::kRateQualityLow);
}

TEST(AudioConverter, TheRateQualityChangesTheResampling)
{
    const auto source = Pcm(44100, 1, 32, kFloatNative);
    const auto destination = Pcm(48000, 1, 32, kFloatNative);
    const auto input = Signal(source, 2000);
    std::vector<std::vector<unsigned char>> results;
    // Low, medium and low again: the results must differ between the two qualities and match
    // exactly between the two low runs.
    for (std::uint32_t quality : {Audio::kRateQualityLow, Audio::kRateQualityMedium, Audio::kRateQualityLow}) {
        SBlockSource block;
        block.mBytes = input;
        block.mBytesPerFrame = source.mBytesPerFrame;
        CoreAudio::CConverter converter(&SBlockSource::Pull, &block);
        ASSERT_EQ(converter.Create(source, destination), 0);
        ASSERT_TRUE(converter.AllocateSourceBuffer(512));
        ASSERT_EQ(converter.SetProperty(Audio::kConverterPropertyRateQuality, 4, &quality), 0);
        std::vector<unsigned char> out(2400 * destination.mBytesPerFrame);
        auto bytes = static_cast<std::uint32_t>(out.size());
        ASSERT_EQ(converter.FillBuffer(bytes, out.data()), 0);
        out.resize(bytes);
        results.push_back(out);
    }
    EXPECT_NE(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}
