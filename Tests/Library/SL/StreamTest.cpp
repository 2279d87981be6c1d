// Sample streams through the stereo, 16-bit-to-float and envelope decorators.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "General/Com/SampleIteratorEnvelopeDeco.h"
#include "Library/SL/Com/SampleIteratorBitDepthConvertDecorator.h"
#include "Library/SL/Com/SampleIteratorStereoDecorator.h"

using SL::CBitDepth;

namespace {

// Interleaved samples in memory; the position counts frames.
template <int N>
class CMemorySource : public SL::ITypedInputSampleIterator<N> {
public:
    using CSample = typename SL::CSampleTraits<N>::CSample;

    // The attribute takes N's bit depth, a fixed 44100 Hz rate, the given channel count and
    // little-endian order; the decorators derive their own attributes from it.
    CMemorySource(std::vector<CSample> samples, int channels)
        : mSamples(std::move(samples)), mAttribute(CBitDepth(N), 44100.0, channels, GT::CEndianness::EndianLittle)
    {
    }
    bool HasNext() override { return mIndex < mSamples.size(); }
    void Next() override { ++mIndex; }
    const SL::CSampleAttribute& GetAttribute() const override { return mAttribute; }
    long ToCurrentFrame(long n) const override
    {
        // Records the frame a decorator asks for, so tests can check how the decorator maps its
        // own positions onto the source.
        mAskedFrame = n;
        return n;
    }
    CSample Get() override { return mSamples[mIndex]; }
    // Positions are frames but mIndex counts samples: frame 2 of a stereo source is sample 4, and
    // GetLocation divides back.
    void SetLocation(long frame) override { mIndex = static_cast<std::size_t>(frame * mAttribute.mChannelCount); }
    long GetLocation() const override { return static_cast<long>(mIndex) / mAttribute.mChannelCount; }
    long TellLocation(long n) const override { return GetLocation() + n; }

    mutable long mAskedFrame = 0;

private:
    std::vector<CSample> mSamples;
    SL::CSampleAttribute mAttribute;
    std::size_t mIndex = 0;
};

template <class Stream>
auto ReadAll(Stream& stream)
{
    // Collects values until HasNext fails; the element type follows the stream's Get, so it is
    // int16, float or double.
    std::vector<decltype(stream.Get())> values;
    while (stream.HasNext()) {
        values.push_back(stream.Get());
        stream.Next();
    }
    return values;
}

} // namespace

TEST(StereoDecorator, DeliversEachMonoSampleTwice)
{
    auto source = std::make_shared<CMemorySource<CBitDepth::IdInteger16>>(std::vector<std::int16_t>{10, 20, 30}, 1);
    SL::CSampleIteratorStereoDecorator<CBitDepth::IdInteger16> stereo(source);
    EXPECT_EQ(stereo.GetAttribute().mChannelCount, 2);
    EXPECT_EQ(stereo.GetAttribute().mBitDepth, CBitDepth::Integer16);
    EXPECT_EQ(stereo.GetAttribute().mSampleRate, 44100.0);
    // Each mono sample comes out twice, once for each output channel.
    EXPECT_EQ(ReadAll(stereo), (std::vector<std::int16_t>{10, 10, 20, 20, 30, 30}));

    auto again = std::make_shared<CMemorySource<CBitDepth::IdInteger16>>(std::vector<std::int16_t>{10, 20, 30}, 1);
    SL::CSampleIteratorStereoDecorator<CBitDepth::IdInteger16> shifted(again);
    // The decorator halves its position before asking the source: 7 becomes frame 3, and -3
    // becomes -1, rounding toward zero.
    EXPECT_EQ(shifted.ToCurrentFrame(7), 7 / 2);
    EXPECT_EQ(again->mAskedFrame, 3);
    shifted.ToCurrentFrame(-3);
    EXPECT_EQ(again->mAskedFrame, -1);
    shifted.Next();
    // SetLocation(0) returns to the first copy of the first sample, even after a Next has moved
    // past it.
    shifted.SetLocation(0);
    EXPECT_EQ(shifted.Get(), 10);
    shifted.Next();
    // After one Next from the start the test expects location 1, and TellLocation adds its offset
    // to that.
    EXPECT_EQ(shifted.GetLocation(), 1);
    EXPECT_EQ(shifted.TellLocation(5), 6);
}

TEST(BitDepthDecorator, ScalesSixteenBitSamplesToFloat)
{
    auto source = std::make_shared<CMemorySource<CBitDepth::IdInteger16>>(
        std::vector<std::int16_t>{32767, 16384, 1, 0, -32768}, 2);
    SL::CSampleIteratorBitDepthConvertDecorator<CBitDepth::IdInteger16, CBitDepth::IdFloat32> convert(source);
    EXPECT_EQ(convert.GetAttribute().mBitDepth, CBitDepth::Float32);
    EXPECT_EQ(convert.GetAttribute().mChannelCount, 2);
    EXPECT_EQ(convert.GetAttribute().GetEndian(), GT::CEndianness::EndianLittle);
    const std::vector<float> values = ReadAll(convert);
    ASSERT_EQ(values.size(), 5u);
    // The scale divides by 32767: 32767 gives 1.0, 16384 gives 0.500015259, 1 gives 1/32767, and
    // -32768 falls just below -1 at -1.00003052.
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_FLOAT_EQ(values[1], 0.500015259f);
    EXPECT_FLOAT_EQ(values[2], 3.05185094e-05f);
    EXPECT_EQ(values[3], 0.0f);
    EXPECT_FLOAT_EQ(values[4], -1.00003052f);

    // The player's chain: stereo, then float.
    auto mono = std::make_shared<CMemorySource<CBitDepth::IdInteger16>>(std::vector<std::int16_t>{10, 20}, 1);
    auto stereo = std::make_shared<SL::CSampleIteratorStereoDecorator<CBitDepth::IdInteger16>>(mono);
    // The converter wraps the stereo decorator, so each mono value appears twice divided by 32767,
    // and the channel count of 2 passes through.
    SL::CSampleIteratorBitDepthConvertDecorator<CBitDepth::IdInteger16, CBitDepth::IdFloat32> chain(stereo);
    const std::vector<float> expected{10 / 32767.0f, 10 / 32767.0f, 20 / 32767.0f, 20 / 32767.0f};
    EXPECT_EQ(ReadAll(chain), expected);
    EXPECT_EQ(chain.GetAttribute().mChannelCount, 2);
}

TEST(EnvelopeDecorator, WithoutPointsPassesSamplesThrough)
{
    auto source = std::make_shared<CMemorySource<CBitDepth::IdFloat64>>(std::vector<double>{0.5, -0.25}, 1);
    // An envelope with no points leaves the gain at 1 and the samples unchanged.
    const SL::CEnvelope envelope(SL::CWaveFormat::AmplitudeEnvelope);
    SL::CSampleIteratorEnvelopeDecorator<CBitDepth::IdFloat64> shaped(source, envelope);
    EXPECT_FALSE(shaped.IsEnvelopeInUse());
    EXPECT_EQ(ReadAll(shaped), (std::vector<double>{0.5, -0.25}));
    EXPECT_EQ(shaped.GetLastGain(), 1.0);
}

TEST(EnvelopeDecorator, StartsAtTheFirstPointAndFollowsLocation)
{
    SL::CEnvelope envelope(SL::CWaveFormat::AmplitudeEnvelope);
    envelope.insert(SL::CEnvelopePoint(10, 0.0));
    envelope.insert(SL::CEnvelopePoint(110, 1.0));
    auto source = std::make_shared<CMemorySource<CBitDepth::IdFloat64>>(std::vector<double>(200, 2.0), 1);
    SL::CSampleIteratorEnvelopeDecorator<CBitDepth::IdFloat64> shaped(source, envelope);
    EXPECT_TRUE(shaped.IsEnvelopeInUse());
    // The envelope starts at the first point's x, 10, whose value is 0, so the first sample comes
    // out as 0.
    EXPECT_EQ(shaped.Get(), 0.0);
    shaped.Next();
    shaped.Next();
    shaped.Next();
    // Three Next calls move the envelope to x = 13. Between the points (10, 0) and (110, 1) the
    // gain is (13 - 10) / 100 = 0.03. A second Get returns the same value, so Get does not
    // advance.
    EXPECT_DOUBLE_EQ(shaped.Get(), 2.0 * 0.03);
    EXPECT_DOUBLE_EQ(shaped.Get(), 2.0 * 0.03);
    EXPECT_DOUBLE_EQ(shaped.GetLastGain(), 0.03);
    // SetLocation moves both the source and the envelope to x = 50, where the gain is (50 - 10) /
    // 100 = 0.4.
    shaped.SetLocation(50);
    EXPECT_EQ(source->GetLocation(), 50);
    EXPECT_DOUBLE_EQ(shaped.Get(), 2.0 * 0.4);
    // The points given at construction stay in the decorator's envelope.
    EXPECT_EQ(shaped.Envelope().back().x, 110.0);
}

// On a stereo stream the envelope moves once per frame, not once per sample.
TEST(EnvelopeDecorator, AdvancesOncePerFrame)
{
    SL::CEnvelope envelope(SL::CWaveFormat::AmplitudeEnvelope);
    envelope.insert(SL::CEnvelopePoint(0, 0.0));
    envelope.insert(SL::CEnvelopePoint(4, 1.0));
    auto source = std::make_shared<CMemorySource<CBitDepth::IdFloat64>>(std::vector<double>(10, 1.0), 2);
    SL::CSampleIteratorEnvelopeDecorator<CBitDepth::IdFloat64> shaped(source, envelope);
    // Ten stereo samples make five frames. The gain steps by 0.25 per frame, from 0 at x = 0 to 1
    // at x = 4, and both samples of a frame share it.
    EXPECT_EQ(ReadAll(shaped), (std::vector<double>{0.0, 0.0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1.0, 1.0}));

    auto wrong = std::make_shared<CMemorySource<CBitDepth::IdInteger16>>(std::vector<std::int16_t>{1}, 1);
    // A 16-bit source under a Float64 decorator is refused at construction with invalid_argument.
    EXPECT_THROW(SL::CSampleIteratorEnvelopeDecorator<CBitDepth::IdFloat64>(wrong, envelope), std::invalid_argument);
}
