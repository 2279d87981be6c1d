/*
 * Tests a typed sample buffer laid over bytes the caller owns. The tests cover walking all
 * channels or a chosen subset, the step sizes behind a subset walk, and writing samples in the
 * buffer's byte order. They also check that iterator copies advance on their own, and the peak
 * levels per channel in raw sample units.
 */
#include "Library/SL/Com/ReferentialSampleBuffer.h"
#include "Tests/Library/SL/SampleCodes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SLTest;

using SL::CBitDepth;

namespace {

// Collects the values an input iterator yields over all channels or a selection. The guard stops
// after 1000 values, so an iterator that never reaches its end fails the test instead of hanging.
template <int N>
std::vector<long> Walk(SL::CReferentialSampleBuffer<N>& buffer, const std::vector<int>* selection)
{
    std::vector<long> out;
    auto it = selection ? buffer.InputBegin(*selection) : buffer.InputBegin();
    auto end = selection ? buffer.InputEnd(*selection) : buffer.InputEnd();
    for (int guard = 0; !(it == end) && guard < 1000; ++it, ++guard) {
        out.push_back(*it);
    }
    return out;
}
} // namespace

TEST(TypedSampleBuffer, SelectionsVisitTheirChannels)
{
    // 3 channels, 2 frames, INTEGER16 little-endian: values 0..5 in stored order.
    std::vector<unsigned char> b{0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0};
    SL::CReferentialSampleBuffer<I16> buffer(b.data(), b.data() + b.size(), 3, kLittle);
    struct Case {
        std::vector<int> selection;
        std::vector<long> expected;
    };
    // A selection is walked in its own order within each frame: {2, 0} gives 2, 0, then 5, 3. A
    // selection naming every channel walks in stored order instead.
    const Case cases[] = {
        {{1}, {1, 4}},
        {{2, 0}, {2, 0, 5, 3}},
        {{0, 2}, {0, 2, 3, 5}},
        {{2, 1, 0}, {0, 1, 2, 3, 4, 5}}, // full size: stored order
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Walk(buffer, &c.selection), c.expected);
    }
    EXPECT_EQ(Walk<I16>(buffer, nullptr), (std::vector<long>{0, 1, 2, 3, 4, 5}));
    // Read as byte offsets of 2-byte samples in 6-byte frames: start at 4 (channel 2), step -4 to
    // channel 0, then +10 to channel 2 of the next frame.
    SL::CSampleIncrementer<2> inc(3, {2, 0});
    EXPECT_EQ(inc.IncrementInitial(), 4);
    EXPECT_EQ(inc.GetSteps(), (std::vector<int>{-4, 10}));
    // Index 1 gives 3, the first sample of frame 1.
    EXPECT_EQ(*buffer.InputAt(1), 3);
    EXPECT_EQ(buffer.GetAttribute().mFrameCount, 2);
}

TEST(TypedSampleBuffer, CopiesMoveOnTheirOwnAndWritesKeepByteOrder)
{
    std::vector<unsigned char> b(8, 0);
    SL::CReferentialSampleBuffer<I16> buffer(b.data(), b.data() + b.size(), 2, kBig);
    auto out = buffer.OutputBegin();
    for (std::int16_t v : {0x1234, -2, 7, 8}) {
        *out = v;
        ++out;
    }
    // Big-endian writes: 0x1234 becomes 12 34 and -2 becomes FF FE.
    EXPECT_EQ(b, (std::vector<unsigned char>{0x12, 0x34, 0xFF, 0xFE, 0, 7, 0, 8}));
    auto first = buffer.InputBegin();
    // Advancing the copy leaves the original on the first sample.
    auto copy = first;
    ++copy;
    EXPECT_EQ(*first, 0x1234);
    EXPECT_EQ(*copy, -2);

    std::vector<unsigned char> b24{0, 0, 0};
    SL::CReferentialSampleBuffer<I24> big24(b24.data(), b24.data() + 3, 1, kBig);
    *big24.OutputBegin() = (1 << 24) + 5;
    EXPECT_EQ(b24, (std::vector<unsigned char>{0, 0, 5}));
}

TEST(TypedSampleBuffer, PeakLevels)
{
    std::vector<unsigned char> silence(6, 128);
    SL::CReferentialSampleBuffer<I8> u8(silence.data(), silence.data() + 6, 2, kLittle);
    // The peak is raw, not centred: unsigned 8-bit silence, 128, reads as 128 in each channel.
    EXPECT_EQ(u8.GetPeakLevel(), (std::vector<double>{128.0, 128.0}));

    std::vector<unsigned char> i16{0x00, 0x80, 0x01, 0x00, 0x05, 0x00};
    SL::CReferentialSampleBuffer<I16> s16(i16.data(), i16.data() + 6, 2, kLittle);
    // The trailing half frame is not read.
    EXPECT_EQ(s16.GetPeakLevel(), (std::vector<double>{32768.0, 1.0}));

    std::vector<float> f{0.25f, 0.1f, -0.5f, 0.2f};
    auto* p = reinterpret_cast<unsigned char*>(f.data());
    SL::CReferentialSampleBuffer<F32> f32(p, p + 16, 2, GT::CEndianness::sPlatform);
    EXPECT_EQ(f32.GetPeakLevel(), (std::vector<double>{0.5, static_cast<double>(0.2f)}));

    // An empty range still gives one 0.0 per channel; zero channels give an empty list.
    SL::CReferentialSampleBuffer<I16> none(i16.data(), i16.data(), 2, kLittle);
    EXPECT_EQ(none.GetPeakLevel(), (std::vector<double>{0.0, 0.0}));
    SL::CReferentialSampleBuffer<I16> noChannels(i16.data(), i16.data() + 6, 0, kLittle);
    EXPECT_TRUE(noChannels.GetPeakLevel().empty());
}
