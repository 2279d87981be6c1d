/*
 * Checks how samples convert between bit depths and how interleaved sample bytes are read and
 * written. Integer samples are scaled by their largest positive code, so the most negative code
 * lands just below -1. Going back, values are rounded and clipped to ±(2^(n-1)-1). 8-bit samples
 * are unsigned, with 128 as zero. Floats that are narrowed clip to the largest finite float, and
 * conversions between kinds that don't match give a zero value. The buffer tests walk channel runs
 * over frames in either byte order and stop at the last whole frame.
 */
#include "Library/SL/Com/InterleavedBuffer.h"
#include "Library/SL/Com/Int16Samples.h"
#include "Library/SL/Com/SampleBitDepthConverter.h"
#include "Tests/Library/SL/SampleCodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

using namespace SLTest;

using SL::CBitDepth;
template <int S, int D>
using Conv = SL::CSampleBitDepthConverter<S, D, false>;

namespace {
// The largest finite float held as a double; the narrowing tests expect out-of-range and NaN
// inputs to clip to it.
constexpr double kFloatMax = 3.4028234663852886e38;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(SampleBitDepthConverter, IntegerToFloatAndBack)
{
    // -32768 becomes -32768/32767 = -1.0000305, just below -1. The 8-bit code 0 is 128 below zero,
    // so it becomes -128/127.
    EXPECT_DOUBLE_EQ((Conv<I16, F64>::Convert(-32768)), -1.000030518509476);
    EXPECT_DOUBLE_EQ((Conv<I8, F64>::Convert(0)), -1.0078740157480315);
    EXPECT_DOUBLE_EQ((Conv<I24, F64>::Convert(-8388608)), -1.0000001192093038);
    EXPECT_DOUBLE_EQ((Conv<I32, F64>::Convert(std::numeric_limits<std::int32_t>::min())), -1.0000000004656613);
    // In FLOAT32, 2147483647/2147483647 is exactly 1 and code 1 is 1/2147483647, about 4.6566e-10.
    EXPECT_EQ((Conv<I32, F32>::Convert(2147483647)), 1.0f);
    EXPECT_EQ((Conv<I32, F32>::Convert(1)), 4.656612873077393e-10f);

    // Every 16-bit value but the most negative survives the trip through FLOAT64.
    for (int v = -32767; v <= 32767; ++v) {
        // v/32767 scaled back by 32767 must round to v exactly; ASSERT stops at the first miss
        // instead of reporting thousands.
        ASSERT_EQ((Conv<F64, I16>::Convert(Conv<I16, F64>::Convert(static_cast<std::int16_t>(v)))), v);
    }
    // -32768 becomes -1.00003, clips to -1 and returns as -32767.
    EXPECT_EQ((Conv<F64, I16>::Convert(Conv<I16, F64>::Convert(-32768))), -32767);
    // Codes 1 to 255 span -127/127 to 127/127 and each comes back unchanged; code 0 is the one
    // clipped.
    for (int v = 1; v <= 255; ++v) {
        ASSERT_EQ((Conv<F64, I8>::Convert(Conv<I8, F64>::Convert(static_cast<std::uint8_t>(v)))), v);
    }
    EXPECT_EQ((Conv<F64, I8>::Convert(Conv<I8, F64>::Convert(0))), 1);
}

// The bulk loops stand in for the converter on every 16-bit file read as doubles: each of the
// 65,536 values, in both byte orders and at the strides of mono, stereo and a wider layout, must
// come out bit for bit as the converter's own, whichever loop the machine runs.
TEST(SampleBitDepthConverter, BulkSixteenBitLoopsGiveTheConvertersValues)
{
    using CLoop = void (*)(const unsigned char*, std::size_t, std::size_t, bool, double*);
    // Each entry is a label for failure messages and a loop taking first byte, sample count, byte
    // stride, big-endian flag and output.
    std::vector<std::pair<const char*, CLoop>> loops = {
        {"chosen", SL::Int16ToDouble},
        {"table", SL::Private::Int16ToDoubleByTable},
    };
    const unsigned char probe[2] = {0, 0};
    double ignored = 0.0;
    // A one-sample call tells whether the fused multiply-add loop can run here; its output goes to
    // ignored, and only a true answer adds the loop.
    if (SL::Private::Int16ToDoubleByFusedMultiply(probe, 1, 2, false, &ignored)) {
        // The captureless lambda drops the bool result so the loop fits the list's void
        // function-pointer type.
        loops.emplace_back("fused", [](const unsigned char* first, std::size_t count, std::size_t stride, bool big,
                                       double* out) {
            SL::Private::Int16ToDoubleByFusedMultiply(first, count, stride, big, out);
        });
    } else {
        std::printf("this processor has no fused multiply-add: its loop is not checked here\n");
    }
    for (const bool big : {false, true}) {
        for (const std::size_t stride : {std::size_t(2), std::size_t(4), std::size_t(6)}) {
            // Each value at the front of its frame, the rest of the frame filled with other bytes.
            std::vector<unsigned char> bytes(65536 * stride, 0xA5);
            // Stride 2 is one 16-bit channel, 4 is two and 6 is three. The 0xA5 bytes in the rest
            // of each frame make a loop that reads the wrong bytes give wrong values.
            for (std::size_t i = 0; i < 65536; ++i) {
                const auto bits = static_cast<std::uint16_t>(i);
                // Index 0x8001 is stored as 0x80 0x01 big-endian and 0x01 0x80 little-endian; both
                // must read as the int16 -32767.
                bytes[i * stride] = static_cast<unsigned char>(big ? bits >> 8 : bits & 0xFF);
                bytes[i * stride + 1] = static_cast<unsigned char>(big ? bits & 0xFF : bits >> 8);
            }
            for (const auto& [name, loop] : loops) {
                // 7.0 is beyond any converted 16-bit value (at most about 1.00003 in size), so a
                // slot a loop skips shows up as a difference.
                std::vector<double> out(65536, 7.0);
                loop(bytes.data(), out.size(), stride, big, out.data());
                long differing = 0;
                for (std::size_t i = 0; i < out.size(); ++i) {
                    const double expected = Conv<I16, F64>::Convert(static_cast<std::int16_t>(static_cast<std::uint16_t>(i)));
                    // Comparing bytes counts any bit difference, such as -0.0 against +0.0, which
                    // == would let through.
                    differing += std::memcmp(&out[i], &expected, sizeof(double)) == 0 ? 0 : 1;
                }
                EXPECT_EQ(differing, 0) << name << (big ? " big" : " little") << "-endian, stride " << stride;
            }
        }
    }
}

TEST(SampleBitDepthConverter, FloatToIntegerRoundsAndClips)
{
    // One input and its expected signed 16-bit, unsigned 8-bit and signed 24-bit results.
    struct Case {
        double in;
        int i16;
        int i8;
        int i24;
    };
    // 0.5*32767 = 16383.5 gives 16384 and -16383.5 gives -16384. The 8-bit results 192 and 65 lie
    // 64 above and 63 below 128, consistent with 191.5 and 64.5 both rounding up after the offset.
    // Values past ±1, infinities and NaN clip, with NaN going to the top.
    const Case cases[] = {
        {0.5, 16384, 192, 4194304},
        {-0.5, -16384, 65, -4194304},
        {1.0, 32767, 255, 8388607},
        {-1.0, -32767, 1, -8388607},
        {1.0000001, 32767, 255, 8388607},
        {-7.5, -32767, 1, -8388607},
        {kNaN, 32767, 255, 8388607},
        {kInf, 32767, 255, 8388607},
        {-kInf, -32767, 1, -8388607},
    };
    for (const auto& c : cases) {
        // Names the input in any failure, since one input checks three depths.
        SCOPED_TRACE(c.in);
        EXPECT_EQ((Conv<F64, I16>::Convert(c.in)), c.i16);
        EXPECT_EQ((Conv<F64, I8>::Convert(c.in)), c.i8);
        EXPECT_EQ((Conv<F64, I24>::Convert(c.in)), c.i24);
    }
}

TEST(SampleBitDepthConverter, IntegerToIntegerGoesThroughTheNormalisedValue)
{
    // Even at the same depth the value goes through the normalised scale, so -32768 clips and
    // comes back as -32767.
    EXPECT_EQ((Conv<I16, I16>::Convert(-32768)), -32767);
    EXPECT_EQ((Conv<I8, I8>::Convert(0)), 1);
    // 1/32767*8388607 = 256.008 rounds to 256. The other way, 128/8388607*32767 = 0.49999 rounds
    // to 0, and 256 gives 0.99998, hence 1.
    EXPECT_EQ((Conv<I16, I24>::Convert(1)), 256);
    EXPECT_EQ((Conv<I16, I24>::Convert(32767)), 8388607);
    EXPECT_EQ((Conv<I24, I16>::Convert(128)), 0);
    EXPECT_EQ((Conv<I24, I16>::Convert(256)), 1);
    // 129 is +1/127, and 32767/127 = 258.007 rounds to 258; 8-bit 0 is -128/127, which clips to
    // -32767.
    EXPECT_EQ((Conv<I8, I16>::Convert(129)), 258);
    EXPECT_EQ((Conv<I8, I16>::Convert(0)), -32767);
    EXPECT_EQ((Conv<I16, I8>::Convert(0)), 128);
    // Signed -128 is -128/127; it clips to -1, which is unsigned 8-bit 1.
    EXPECT_EQ((Conv<I8S, I8>::Convert(-128)), 1);
}

TEST(SampleBitDepthConverter, FloatNarrowingAndIncompatibleKinds)
{
    // Doubles outside the float range, NaN and -infinity clip to ±the float maximum, while
    // widening keeps NaN.
    EXPECT_EQ((Conv<F64, F32>::Convert(1e39)), static_cast<float>(kFloatMax));
    EXPECT_EQ((Conv<F64, F32>::Convert(kNaN)), static_cast<float>(kFloatMax));
    EXPECT_EQ((Conv<F64, F32>::Convert(-kInf)), static_cast<float>(-kFloatMax));
    EXPECT_TRUE(std::isnan(Conv<F32, F64>::Convert(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ((Conv<C64, C32>::Convert({1e39, -1e39})),
              std::complex<float>(static_cast<float>(kFloatMax), static_cast<float>(-kFloatMax)));
    // Real to complex, complex to integer and complex to point give a zero value; complex to 8-bit
    // gives 0, not the 128 midpoint.
    EXPECT_EQ((Conv<F64, C64>::Convert(0.7)), std::complex<double>(0.0, 0.0));
    EXPECT_EQ((Conv<C32, I8>::Convert({1.0f, 1.0f})), 0);
    EXPECT_EQ((Conv<C32, P64>::Convert({1.0f, 1.0f})), GT::CPointT<double>(0.0, 0.0));
    EXPECT_EQ((Conv<P64, P64>::Convert({1.5, -2.5})), GT::CPointT<double>(1.5, -2.5));
}

TEST(InterleavedBuffer, ChannelRunsAndByteOrder)
{
    // Big-endian frames are (0x1234, 0x5678) and (0x9ABC, 0xDEF0), that is (4660, 22136) and
    // (-25924, -8464).
    std::vector<unsigned char> b{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    SL::CInterleavedBuffer<I16> big(kBig, b.data(), b.data() + b.size(), 2);
    // A run {first, end} walks channels first up to end, frame by frame, so {0, 2} interleaves
    // both channels.
    auto read = [&](const SL::CInterleavedBuffer<I16>& buffer, GT::CRange<int> run) {
        std::vector<int> out;
        for (auto it = buffer.InputBegin(run); !(it == buffer.InputEnd(run)); ++it) {
            out.push_back(*it);
        }
        return out;
    };
    EXPECT_EQ(read(big, {1, 2}), (std::vector<int>{22136, -8464}));
    EXPECT_EQ(read(big, {0, 1}), (std::vector<int>{4660, -25924}));
    EXPECT_EQ(read(big, {0, 2}), (std::vector<int>{4660, 22136, -25924, -8464}));
    SL::CInterleavedBuffer<I16> little(kLittle, b.data(), b.data() + b.size(), 2);
    // Little-endian reads the first two bytes as 0x3412 = 13330.
    EXPECT_EQ(read(little, {0, 1}).front(), 13330);

    // Not whole frames, empty runs and runs outside the channels stop in the bytes.
    SL::CInterleavedBuffer<I16> ragged(kBig, b.data(), b.data() + 7, 2);
    // Seven bytes hold one whole stereo frame and three spare bytes, so channel 1 yields only
    // 22136, and {1, 5} is cut to the two channels.
    EXPECT_EQ(read(ragged, {1, 2}), (std::vector<int>{22136}));
    EXPECT_TRUE(read(ragged, {1, 1}).empty());
    EXPECT_EQ(read(ragged, {1, 5}), (std::vector<int>{22136}));
    SL::CInterleavedBuffer<I16> empty(kBig, b.data(), b.data(), 2);
    EXPECT_TRUE(read(empty, {0, 2}).empty());
}

TEST(InterleavedBuffer, PackedAndPartedLayouts)
{
    struct Case24 {
        GT::CEndianness::EEndian endian;
        std::vector<unsigned char> bytes;
        std::int32_t value;
    };
    // 24-bit codes are sign-extended from three bytes, so 0xFFFFFE is -2. The buffer keeps
    // 0x800000 as -8388608, unclipped. Each row is read, then written back, and must give the same
    // bytes.
    const Case24 cases[] = {
        {kBig, {0xFF, 0xFF, 0xFE}, -2},
        {kBig, {0x80, 0x00, 0x00}, -8388608},
        {kBig, {0x7F, 0xFF, 0xFF}, 8388607},
        {kLittle, {0xFE, 0xFF, 0xFF}, -2},
        {kLittle, {0x01, 0x00, 0x80}, -8388607},
        {kBig, {0x80, 0x00, 0x01}, -8388607},
    };
    for (const auto& c : cases) {
        auto bytes = c.bytes;
        SL::CInterleavedBuffer<I24> buffer(c.endian, bytes.data(), bytes.data() + 3, 1);
        EXPECT_EQ(*buffer.InputBegin({0, 1}), c.value);
        std::vector<unsigned char> written(3, 0);
        SL::CInterleavedBuffer<I24> out(c.endian, written.data(), written.data() + 3, 1);
        auto it = out.OutputBegin({0, 1});
        *it = c.value;
        EXPECT_EQ(written, c.bytes);
    }

    // 0x3F800000 is 1.0f, stored little-endian as 00 00 80 3F.
    std::vector<unsigned char> f{0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(*SL::CInterleavedBuffer<F32>(kLittle, f.data(), f.data() + 4, 1).InputBegin({0, 1}), 1.0f);
    // A complex sample is the real float, then the imaginary one, each in the buffer's byte order.
    std::vector<unsigned char> c{0x3F, 0x80, 0, 0, 0x40, 0, 0, 0};
    EXPECT_EQ(*SL::CInterleavedBuffer<C32>(kBig, c.data(), c.data() + 8, 1).InputBegin({0, 1}),
              std::complex<float>(1.0f, 2.0f));
    std::vector<unsigned char> cl(8, 0);
    *SL::CInterleavedBuffer<C32>(kLittle, cl.data(), cl.data() + 8, 1).OutputBegin({0, 1}) = std::complex<float>(1.0f, 2.0f);
    EXPECT_EQ(cl, (std::vector<unsigned char>{0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}));

    // Bit patterns survive byte reversal unchanged, NaNs included.
    const double odd = std::bit_cast<double>(std::uint64_t(0x7FF0000000000123ull));
    for (auto endian : {kBig, kLittle}) {
        std::vector<unsigned char> d(8);
        SL::CInterleavedBuffer<F64> buffer(endian, d.data(), d.data() + 8, 1);
        *buffer.OutputBegin({0, 1}) = odd;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*buffer.InputBegin({0, 1})), 0x7FF0000000000123ull);
    }
    std::vector<unsigned char> u8{0x80};
    // Unsigned 8-bit samples come out as the raw code, 0x80 = 128.
    EXPECT_EQ(*SL::CInterleavedBuffer<I8>(kBig, u8.data(), u8.data() + 1, 1).InputBegin({0, 1}), 128);
}

TEST(InterleavedBuffer, WritingOneChannelLeavesTheOthers)
{
    std::vector<unsigned char> b(12, 0xAA);
    SL::CInterleavedBuffer<I16> buffer(kLittle, b.data(), b.data() + b.size(), 2);
    const std::int16_t values[] = {1, 2, 3};
    // Channel 1 of a two-channel little-endian buffer is bytes 2-3 of each 4-byte frame; channel
    // 0's 0xAA bytes must stay.
    SL::Private::WriteInterleaved<I16, I16>(values, values + 3, buffer.OutputBegin({1, 2}));
    EXPECT_EQ(b, (std::vector<unsigned char>{0xAA, 0xAA, 1, 0, 0xAA, 0xAA, 2, 0, 0xAA, 0xAA, 3, 0}));
    std::vector<double> out(3);
    SL::Private::ReadInterleaved<I16, F64>(buffer.InputBegin({1, 2}), buffer.InputEnd({1, 2}), out.begin());
    // ReadInterleaved converts as it reads, so code 3 becomes 3/32767.
    EXPECT_DOUBLE_EQ(out[2], 3.0 / 32767.0);
}
