#include <gtest/gtest.h>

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

const std::uint32_t kFloatNative =
    Audio::kFormatFlagFloat | (std::endian::native == std::endian::big ? Audio::kFormatFlagBigEndian : 0u);

// Hands out a prepared byte block in pulls of at most `mChunk` frames.
struct SBlockSource {
    std::vector<unsigned char> mBytes;
    std::uint32_t mBytesPerFrame = 0;
    std::uint32_t mChunk = 1000000;
    std::size_t mOffset = 0;
    int mPulls = 0;

    static bool Pull(std::uint32_t& frames, void* buffer, void* client)
    {
        auto* self = static_cast<SBlockSource*>(client);
        ++self->mPulls;
        const std::size_t left = (self->mBytes.size() - self->mOffset) / self->mBytesPerFrame;
        frames = static_cast<std::uint32_t>(std::min<std::size_t>({frames, left, self->mChunk}));
        std::memcpy(buffer, self->mBytes.data() + self->mOffset, frames * self->mBytesPerFrame);
        self->mOffset += static_cast<std::size_t>(frames) * self->mBytesPerFrame;
        return true;
    }
};

std::vector<float> Fill(CoreAudio::CConverter& converter, std::uint32_t frames, std::uint32_t channels,
                        std::uint32_t& produced)
{
    std::vector<float> out(static_cast<std::size_t>(frames) * channels, -7.0f);
    Audio::SBufferList list;
    list.mCount = 1;
    list.mBuffers[0].mChannels = channels;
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
    ASSERT_TRUE(converter.AllocateSourceBuffer(512));

    std::uint32_t produced = 0;
    const auto out = Fill(converter, 1200, 2, produced);
    EXPECT_EQ(produced, 1000u); // the source ran dry: not an error
    EXPECT_EQ(std::memcmp(out.data(), samples.data(), samples.size() * sizeof(float)), 0);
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
        for (int i = 0; i < 3; ++i)
            source.mBytes.insert(source.mBytes.end(), c.mFrame.begin(), c.mFrame.end());
        CoreAudio::CConverter converter(&SBlockSource::Pull, &source);
        ASSERT_EQ(converter.Create(c.mSource, Pcm(44100, 2, 32, kFloatNative)), 0);
        ASSERT_TRUE(converter.AllocateSourceBuffer(16));
        std::uint32_t produced = 0;
        const auto out = Fill(converter, 8, 2, produced);
        ASSERT_EQ(produced, 3u);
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
    for (const Case& c : std::vector<Case>{{1.5f, 32767}, {-1.5f, -32768}, {0.5f, 16384}, {0.0f, 0}}) {
        Audio::EncodeSample(s16, c.mValue, bytes);
        const auto value = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
        EXPECT_EQ(value, c.mExpected) << c.mValue;
    }
}

TEST(AudioConverter, ResamplesKeepingTheToneAndTheDuration)
{
    // One second of 1 kHz at 44.1 kHz, to 48 kHz.
    SBlockSource source;
    source.mBytesPerFrame = 4;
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
        all.insert(all.end(), out.begin(), out.begin() + produced);
        if (produced < 1000)
            break;
    }
    EXPECT_NEAR(static_cast<double>(all.size()), 48000.0, 100.0);
    // Count upward zero crossings in the steady middle: 1 kHz stays 1 kHz.
    int crossings = 0;
    for (std::size_t i = 4800; i + 1 < 43200; ++i)
        if (all[i] < 0.0f && all[i + 1] >= 0.0f)
            ++crossings;
    EXPECT_NEAR(crossings, 800, 2);
}

TEST(AudioConverter, RefusesFormatsItCannotConvert)
{
    CoreAudio::CConverter converter(&SBlockSource::Pull, nullptr);
    auto twoFramesPerPacket = Pcm(44100, 2, 16, Audio::kFormatFlagSignedInteger);
    twoFramesPerPacket.mFramesPerPacket = 2;
    const auto good = Pcm(44100, 2, 32, kFloatNative);
    EXPECT_EQ(converter.Create(twoFramesPerPacket, good), Audio::kStatusFormatNotSupported);
    auto notPcm = good;
    notPcm.mFormatId = Audio::FourCharCode("aac ");
    EXPECT_EQ(converter.Create(notPcm, good), Audio::kStatusFormatNotSupported);
    auto odd = Pcm(44100, 2, 12, Audio::kFormatFlagSignedInteger);
    EXPECT_EQ(converter.Create(odd, good), Audio::kStatusFormatNotSupported);
    // Without a converter the fill answers the unspecified error.
    std::uint32_t frames = 10;
    Audio::SBufferList list;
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
        ASSERT_TRUE(desc.GetAttribute(back));
        EXPECT_EQ(back.mBitDepth.GetValue(), c.mCode);
        EXPECT_EQ(back.mChannelCount, 2);
    }
    CoreAudio::CAudioStreamDesc other;
    other.mFormatId = Audio::FourCharCode("aac ");
    SL::CSampleAttribute untouched(SL::CBitDepth::Integer16, 22050.0, 1, CEndianness::EndianBig);
    EXPECT_FALSE(other.GetAttribute(untouched));
    EXPECT_DOUBLE_EQ(untouched.mSampleRate, 22050.0);
}

TEST(AudioStreamDesc, CodesReadAsText)
{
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
    auto attribute = [](int code) {
        return SL::CSampleAttribute(SL::CBitDepth(code), 44100.0, 2, GT::CEndianness::sPlatform);
    };
    struct Case {
        Audio::SStreamFormat mFormat;
        int mCode;
        bool mAvailable;
    };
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
