/*
 * Tests copying samples between typed sample streams and byte blocks, transforming one stream into
 * a fixed buffer, and the buffer factory's timing. Two vector-backed fakes stand in for the
 * streams. The input hands out samples in order and reports how many are left. The output keeps
 * each value that is set and then followed by Next, until it is full. The cases check whole-frame
 * counting, byte order, refusals of unsupported formats, the pad and discard modes, and how the
 * buffer time is clipped.
 */
#include "Library/SL/Com/ReferentialSampleBuffer.h"
#include "Library/SL/Com/SampleCopier.h"
#include "Tests/Library/SL/SampleCodes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SLTest;

using SL::CBitDepth;

namespace {

// A stream over a vector, as the synthesizer's would be.
template <int N>
class CVectorInput : public SL::ITypedInputSampleIterator<N> {
public:
    using CSample = typename SL::CSampleTraits<N>::CSample;
    // Serves the vector's samples in order. The location methods do nothing and report 0, because
    // the copiers under test only step through the stream.
    CVectorInput(std::vector<CSample> samples, int channels, GT::CEndianness::EEndian endian)
        : mSamples(std::move(samples)), mAttribute(CBitDepth(N), 44100.0, channels, endian)
    {
    }
    bool HasNext() override { return mIndex < mSamples.size(); }
    void Next() override { ++mIndex; }
    const SL::CSampleAttribute& GetAttribute() const override { return mAttribute; }
    long ToCurrentFrame(long n) const override { return n; }
    CSample Get() override { return mSamples[mIndex]; }
    void SetLocation(long) override {}
    long GetLocation() const override { return 0; }
    long TellLocation(long) const override { return 0; }
    // Samples not yet consumed; the tests use it to see how far a copier read.
    std::size_t Left() const { return mSamples.size() - mIndex; }

private:
    std::vector<CSample> mSamples;
    SL::CSampleAttribute mAttribute;
    std::size_t mIndex = 0;
};

// Set only stages a value, and Next appends it. HasNext turns false once the room is filled, so
// nothing beyond it is stored.
template <int N>
class CVectorOutput : public SL::ITypedOutputSampleIterator<N> {
public:
    using CSample = typename SL::CSampleTraits<N>::CSample;
    CVectorOutput(std::size_t room, int channels)
        : mRoom(room), mAttribute(CBitDepth(N), 44100.0, channels, GT::CEndianness::EndianLittle)
    {
    }
    bool HasNext() override { return mSamples.size() < mRoom; }
    void Next() override { mSamples.push_back(mPending); }
    const SL::CSampleAttribute& GetAttribute() const override { return mAttribute; }
    long ToCurrentFrame(long n) const override { return n; }
    void Set(const CSample& value) override { mPending = value; }
    void SetLocation(long) override {}
    long GetLocation() const override { return 0; }
    long TellLocation(long) const override { return 0; }
    std::vector<CSample> mSamples;

private:
    std::size_t mRoom;
    SL::CSampleAttribute mAttribute;
    CSample mPending{};
};

} // namespace

TEST(SampleCopier, CopiesWholeFramesIntoTheBlock)
{
    auto copier = SL::CSampleCopierFactory().Create(CBitDepth::Integer16);
    ASSERT_NE(copier, nullptr);
    struct Case {
        std::size_t samples;
        unsigned long block;
        unsigned long frames;
        unsigned long bytes;
        std::size_t left;
    };
    // Two channels of 2-byte samples, so a frame is 4 bytes. The byte count returned covers whole
    // frames only. A 6-byte block takes 3 samples, but 1 frame and 4 bytes are reported.
    const Case cases[] = {
        {5, 16, 2, 8, 0},  // an incomplete last frame is written but not counted
        {0, 16, 0, 0, 0},
        {10, 6, 1, 4, 7},  // a 6-byte block takes 3 samples
        {10, 8, 2, 8, 6},
    };
    for (const auto& c : cases) {
        std::vector<std::int16_t> values;
        for (std::size_t i = 0; i < c.samples; ++i) {
            // The first sample is 0x0102, which appears little-endian as 02 01 at the start of the
            // block.
            values.push_back(static_cast<std::int16_t>(0x0102 * (i + 1)));
        }
        CVectorInput<I16> source(values, 2, GT::CEndianness::EndianLittle);
        std::vector<unsigned char> block(c.block, 0xEE);
        // The block size goes in, and the bytes of whole frames come back.
        unsigned long bytes = c.block;
        EXPECT_EQ(copier->CopyToBuffer(source, block.data(), bytes), c.frames);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(source.Left(), c.left);
        if (c.samples > 0) {
            EXPECT_EQ(block[0], 0x02);
            EXPECT_EQ(block[1], 0x01);
        } else {
            // With no samples, every byte of the block keeps its 0xEE fill.
            EXPECT_EQ(block, std::vector<unsigned char>(c.block, 0xEE));
        }
    }
    // Big-endian streams are stored most significant byte first; 24-bit takes 3 bytes.
    CVectorInput<I16> big({0x1234}, 1, GT::CEndianness::EndianBig);
    std::vector<unsigned char> block(2);
    unsigned long bytes = 2;
    SL::CSampleCopierFactory().Create(CBitDepth::Integer16)->CopyToBuffer(big, block.data(), bytes);
    EXPECT_EQ(block, (std::vector<unsigned char>{0x12, 0x34}));
    CVectorInput<I24> i24({-2, 5}, 1, GT::CEndianness::EndianLittle);
    std::vector<unsigned char> b24(6);
    bytes = 6;
    EXPECT_EQ(SL::CSampleCopierFactory().Create(CBitDepth::Integer24)->CopyToBuffer(i24, b24.data(), bytes), 2u);
    // -2 in little-endian 24-bit is FE FF FF.
    EXPECT_EQ(b24, (std::vector<unsigned char>{0xFE, 0xFF, 0xFF, 5, 0, 0}));
}

TEST(SampleCopier, WrongStreamOrNoChannelsCopiesNothing)
{
    auto copier = SL::CSampleCopierFactory().Create(CBitDepth::Integer16);
    std::vector<unsigned char> block(8, 0xEE);
    // An 8-bit stream given to a 16-bit copier yields 0 frames and 0 bytes.
    CVectorInput<I8> wrongType({1, 2, 3, 4}, 1, GT::CEndianness::EndianLittle);
    unsigned long bytes = 8;
    EXPECT_EQ(copier->CopyToBuffer(wrongType, block.data(), bytes), 0u);
    EXPECT_EQ(bytes, 0u);
    CVectorInput<I16> noChannels({1, 2, 3, 4}, 0, GT::CEndianness::EndianLittle);
    bytes = 8;
    // With zero channels, nothing is consumed and the block is left as filled.
    EXPECT_EQ(copier->CopyToBuffer(noChannels, block.data(), bytes), 0u);
    EXPECT_EQ(noChannels.Left(), 4u);
    EXPECT_EQ(block, std::vector<unsigned char>(8, 0xEE));

    // Neither factory makes anything for Integer8S, Complex32 or None.
    for (const CBitDepth& d : {CBitDepth::Integer8S, CBitDepth::Complex32, CBitDepth::None}) {
        EXPECT_EQ(SL::CSampleCopierFactory().Create(d), nullptr);
        EXPECT_EQ(SL::CSampleTransformerFactory::Create(d), nullptr);
    }
    // A factory that has not been set up creates no buffer.
    EXPECT_EQ(SL::CReferentialSampleBufferFactory().Create(), nullptr);
}

TEST(SampleCopier, CopyFromBufferFeedsTheStream)
{
    std::vector<unsigned char> block{1, 0, 2, 0, 3, 0, 4, 0, 5, 0};
    // The output holds 3 samples of 2 channels: it takes 1, 2 and 3 from the 5 offered, but counts
    // 1 whole frame and 4 bytes.
    CVectorOutput<I16> out(3, 2);
    unsigned long bytes = 10;
    EXPECT_EQ(SL::CSampleCopierFactory().Create(CBitDepth::Integer16)->CopyFromBuffer(block.data(), bytes, out), 1u);
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(out.mSamples, (std::vector<std::int16_t>{1, 2, 3}));
}

TEST(SampleTransformer, ModesDiscardAndPad)
{
    auto transformer = SL::CSampleTransformerFactory::Create(CBitDepth::Integer16);
    struct Case {
        std::size_t samples;
        SL::ISampleTransformer::EMode mode;
        int result;
        std::size_t left;
        std::vector<std::int16_t> block;
    };
    // The buffer holds 5 samples, filled with 9 beforehand. With 3 input samples, Pad zeroes the
    // rest and None leaves the 9s. With 7, Discard consumes the 2 extra samples and None leaves
    // them. Exactly 5 returns 2.
    const Case cases[] = {
        {3, SL::ISampleTransformer::ModePad, 1, 0, {1, 2, 3, 0, 0}},
        {3, SL::ISampleTransformer::ModeNone, 1, 0, {1, 2, 3, 9, 9}},
        {7, SL::ISampleTransformer::ModeDiscard, 0, 0, {1, 2, 3, 4, 5}},
        {7, SL::ISampleTransformer::ModeNone, 0, 2, {1, 2, 3, 4, 5}},
        {5, SL::ISampleTransformer::ModeNone, 2, 0, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        std::vector<std::int16_t> values;
        for (std::size_t i = 0; i < c.samples; ++i) {
            values.push_back(static_cast<std::int16_t>(i + 1));
        }
        CVectorInput<I16> source(values, 1, GT::CEndianness::sPlatform);
        std::vector<std::int16_t> memory(5, 9);
        auto* p = reinterpret_cast<unsigned char*>(memory.data());
        SL::CReferentialSampleBuffer<I16> buffer(p, p + 10, 1, GT::CEndianness::sPlatform);
        EXPECT_EQ(transformer->Transform(source, buffer, c.mode), c.result);
        EXPECT_EQ(source.Left(), c.left);
        EXPECT_EQ(memory, c.block);
    }

    std::vector<std::uint8_t> a{10, 20, 30, 40};
    std::vector<std::uint8_t> b{1, 1, 1, 1};
    std::vector<std::uint8_t> longer(6, 7);
    SL::CReferentialSampleBuffer<I8> ba(a.data(), a.data() + 4, 1, GT::CEndianness::sPlatform);
    SL::CReferentialSampleBuffer<I8> bb(b.data(), b.data() + 4, 1, GT::CEndianness::sPlatform);
    SL::CReferentialSampleBuffer<I8> bl(longer.data(), longer.data() + 6, 1, GT::CEndianness::sPlatform);
    auto t8 = SL::CSampleTransformerFactory::Create(CBitDepth::Integer8);
    // Equal 4-sample buffers: ModeNone copies a into b and returns 2.
    EXPECT_EQ(t8->Transform(ba, bb, SL::ISampleTransformer::ModeNone), 2);
    EXPECT_EQ(b, a);
    // Unsigned 8-bit padding is the byte 0, not the midpoint.
    EXPECT_EQ(t8->Transform(ba, bl, SL::ISampleTransformer::ModePad), 1);
    EXPECT_EQ(longer, (std::vector<std::uint8_t>{10, 20, 30, 40, 0, 0}));
}

TEST(SampleBufferFactory, BufferTimes)
{
    SL::CReferentialSampleBufferFactory factory;
    // With no time set, the factory reports 0.0.
    EXPECT_EQ(factory.BufferTime(), 0.0);
    factory.mAttribute.mSampleRate = 44100.0;
    factory.mBufferTime = 0.001;
    factory.mIsBufferTimeSet = 1;
    // 0.001 s at 44100 Hz is about 44 frames, which is clipped up to 128 frames, 128/44100 s.
    EXPECT_DOUBLE_EQ(factory.ClippedBufferTime(), 128.0 / 44100.0);
    factory.mBufferTime = 0.4;
    EXPECT_DOUBLE_EQ(factory.BufferTime(), 0.4);
    factory.mIsBufferTimeSet = 0;
    // Once the set flag is cleared, BufferTime falls back to the 128-frame minimum.
    EXPECT_DOUBLE_EQ(factory.BufferTime(), 128.0 / 44100.0);
}

TEST(TypedSampleBuffer, ReferentialBufferOverTenBytes)
{
    std::vector<unsigned char> b(11);
    SL::CReferentialSampleBuffer<I16> buffer(b.data(), b.data() + 10, 2, GT::CEndianness::EndianLittle);
    // 10 bytes of 2 channels of 2-byte samples make 2 frames, and the bound is 10.
    EXPECT_EQ(buffer.GetAttribute().mFrameCount, 2);
    EXPECT_EQ(buffer.UpperBound(), 10);
    // An 11-byte range still bounds at 10 bytes.
    SL::CReferentialSampleBuffer<I16> odd(b.data(), b.data() + 11, 2, GT::CEndianness::EndianLittle);
    EXPECT_EQ(odd.UpperBound(), 10) << "a trailing part of a sample is left out";
}
