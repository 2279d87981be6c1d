/*
 * Checks the GT byte-order helpers: the platform order probe, 80-bit IEEE extended conversion of
 * long doubles, endianed stream reads and writes, ConvertEndian on doubles, complex numbers and
 * points, the byte-reversal functors, and byte-vector packing. Expected bytes are written out
 * literally, so each case shows the stored layout. Several tests build one CEndianed of the
 * platform order and one of the other order, then compare round trips, since the other order
 * reverses bytes and the platform order leaves them.
 */
#include "Library/GT/Com/ByteVector.h"
#include "Library/GT/Com/Endian.h"
#include "Library/GT/Com/IeeeExtended.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using GT::CEndianness;

Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

std::string FromBytes(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Encodes into a fresh 10-byte buffer, the size of an 80-bit extended value.
Bytes Extended(long double value) {
    Bytes b(10);
    GT::ConvertToIeeeExtended(value, b.data());
    return b;
}

// kOther is whichever order the platform is not, so its ConvertEndian always reverses.
constexpr CEndianness::EEndian kOther =
    CEndianness::sPlatform == CEndianness::EndianBig ? CEndianness::EndianLittle : CEndianness::EndianBig;

TEST(EndianTest, PlatformOrderIsTheProcessorsOrder) {
    const std::uint32_t probe = 0x01020304;
    unsigned char first = 0;
    // The first byte in memory of 0x01020304 is 0x01 only on a big-endian processor.
    std::memcpy(&first, &probe, 1);
    EXPECT_EQ(CEndianness::sPlatform, first == 0x01 ? CEndianness::EndianBig : CEndianness::EndianLittle);
    EXPECT_EQ(CEndianness::sPlatformEndian.GetEndian(), CEndianness::sPlatform);

    GT::CEndianed e(CEndianness::EndianBig);
    EXPECT_TRUE(e.IsBigEndian());
    EXPECT_FALSE(e.IsLittleEndian());
    e.SetEndian(CEndianness::EndianLittle);
    EXPECT_TRUE(e.IsLittleEndian());
    GT::CEndianed copy(e);
    EXPECT_EQ(copy.GetEndian(), CEndianness::EndianLittle);
}

TEST(EndianTest, ExtendedEncodesKnownValues) {
    struct Case {
        long double value;
        Bytes bytes;
    };
    // For 44100 = 0xAC44 = 1.xxx × 2^15, the exponent is 16383 + 15 = 0x400E, and the mantissa,
    // with its explicit leading bit, starts AC 44. Both zeros encode as all zero bytes, and NaN
    // encodes the same as +infinity.
    const Case cases[] = {
        {44100.0L, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {32000.0L, {0x40, 0x0D, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
        {1.0L, {0x3F, 0xFF, 0x80, 0x00, 0, 0, 0, 0, 0, 0}},
        {-1.0L, {0xBF, 0xFF, 0x80, 0x00, 0, 0, 0, 0, 0, 0}},
        {0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {std::numeric_limits<double>::infinity(), {0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-std::numeric_limits<double>::infinity(), {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {std::numeric_limits<double>::quiet_NaN(), {0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        // 0.1 needs the low mantissa word.
        {0.1L, {0x3F, 0xFB, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xD0, 0x00}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Extended(c.value), c.bytes) << static_cast<double>(c.value);
    }
}

TEST(EndianTest, ExtendedDecodesSpecialPatterns) {
    const Bytes rate = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(GT::ConvertFromIeeeExtended(rate.data()), 44100.0L);

    const Bytes nan = {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0};
    // A NaN bit pattern decodes as infinity, and 0x80 followed by zeros decodes as negative zero.
    EXPECT_TRUE(std::isinf(static_cast<double>(GT::ConvertFromIeeeExtended(nan.data()))));

    const Bytes negativeZero = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const double z = static_cast<double>(GT::ConvertFromIeeeExtended(negativeZero.data()));
    EXPECT_EQ(z, 0.0);
    EXPECT_TRUE(std::signbit(z));

    // The char* form reads the same bytes.
    const char* raw = reinterpret_cast<const char*>(rate.data());
    EXPECT_EQ(GT::ConvertFromIeeeExtended(raw), 44100.0L);
}

TEST(EndianTest, SampleRatesRoundTripExactly) {
    // Each rate survives the round trip exactly, including the smallest subnormal and the largest
    // double.
    const double rates[] = {8000.0,  11025.0, 16000.0,  22050.0,   32000.0,  44100.0,  48000.0, 88200.0,
                            96000.0, 176400.0, 192000.0, 22254.54545, 11127.27, 1.0 / 3.0, 1.0e-300,
                            5.0e-324, 1.7976931348623157e308, -44100.0};
    for (double rate : rates) {
        const Bytes b = Extended(rate);
        EXPECT_EQ(static_cast<double>(GT::ConvertFromIeeeExtended(b.data())), rate) << rate;
    }
}

TEST(EndianTest, StreamUtilitiesWriteIntegersInEitherOrder) {
    struct Case {
        CEndianness::EEndian order;
        Bytes expected;
    };
    // A char takes one byte, a short two, and a long four (-2 gives FF FF FF FE). The little order
    // reverses the bytes within each field, never across fields.
    const Case cases[] = {
        {CEndianness::EndianBig,
         {0x7F, 0x12, 0x34, 0xAB, 0xCD, 0x12, 0x34, 0x56, 0x78, 0xFE, 0xDC, 0xBA, 0x98, 0xFF, 0xFF, 0xFF, 0xFE}},
        {CEndianness::EndianLittle,
         {0x7F, 0x34, 0x12, 0xCD, 0xAB, 0x78, 0x56, 0x34, 0x12, 0x98, 0xBA, 0xDC, 0xFE, 0xFE, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        const GT::CEndianedStreamUtilities io(c.order);
        std::ostringstream os;
        io.Write(os, char(0x7F));
        io.Write(os, short(0x1234));
        io.Write(os, static_cast<unsigned short>(0xABCD));
        io.Write(os, 0x12345678L);
        io.Write(os, 0xFEDCBA98UL);
        io.Write(os, -2L); // a long is a 4-byte field
        EXPECT_EQ(ToBytes(os.str()), c.expected) << c.order;

        std::istringstream is(FromBytes(c.expected));
        char c8 = 0;
        short s16 = 0;
        unsigned short u16 = 0;
        long s32 = 0;
        unsigned long u32 = 0;
        long negative = 0;
        io.Read(is, c8);
        io.Read(is, s16);
        io.Read(is, u16);
        io.Read(is, s32);
        io.Read(is, u32);
        io.Read(is, negative);
        ASSERT_FALSE(is.fail());
        EXPECT_EQ(c8, 0x7F);
        EXPECT_EQ(s16, 0x1234);
        EXPECT_EQ(u16, 0xABCD);
        EXPECT_EQ(s32, 0x12345678L);
        EXPECT_EQ(u32, 0xFEDCBA98UL);
        EXPECT_EQ(negative, -2L);
    }
}

TEST(EndianTest, StreamUtilitiesExtendedIgnoresTheObjectsOrder) {
    for (auto order : {CEndianness::EndianBig, CEndianness::EndianLittle}) {
        const GT::CEndianedStreamUtilities io(order);
        std::ostringstream os;
        io.Write(os, 44100.0L);
        // The extended bytes come out big-endian whatever the object's order.
        EXPECT_EQ(ToBytes(os.str()), (Bytes{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
        std::istringstream is(os.str());
        long double value = 0;
        io.Read(is, value);
        EXPECT_EQ(value, 44100.0L);
    }
}

TEST(EndianTest, FailedReadsLeaveValuesAsTheStreamLeftThem) {
    const GT::CEndianedStreamUtilities io(CEndianness::EndianBig);

    // Only 3 of the 10 bytes are available, so the read fails and the value keeps its 123.
    std::istringstream shortExtended(std::string("\x40\x0E\xAC", 3));
    long double rate = 123.0L;
    io.Read(shortExtended, rate);
    EXPECT_TRUE(shortExtended.fail());
    EXPECT_EQ(rate, 123.0L);

    // Two bytes of a 4-byte field arrive; they are not reordered.
    std::istringstream shortLong(std::string("\x01\x02", 2));
    long value = 0;
    io.Read(shortLong, value);
    EXPECT_TRUE(shortLong.fail());
    // Bytes 01 02 fill the field's first two memory bytes. Those are the low bytes on a
    // little-endian platform (0x0201) and the high bytes on a big-endian one (0x01020000).
    if (CEndianness::sPlatform == CEndianness::EndianLittle) {
        EXPECT_EQ(value, 0x0201L);
    } else {
        EXPECT_EQ(value, 0x01020000L);
    }
}

TEST(EndianTest, ConvertEndianReversesEachPartOnlyForTheOtherOrder) {
    const GT::CEndianed same(CEndianness::sPlatform);
    const GT::CEndianed other(kOther);

    const double d = 1.0; // 3F F0 00 00 00 00 00 00
    double reversed = other.ConvertEndian(d);
    std::array<unsigned char, 8> raw{};
    std::memcpy(raw.data(), &reversed, 8);
    std::array<unsigned char, 8> plain{};
    std::memcpy(plain.data(), &d, 8);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), plain.rbegin()));
    EXPECT_EQ(other.ConvertEndian(reversed), d);
    EXPECT_EQ(same.ConvertEndian(d), d);

    const std::complex<float> cf(1.0f, -2.0f);
    // A complex number is reversed part by part, so each four-byte float flips on its own rather
    // than all eight bytes together.
    const auto rcf = other.ConvertEndian(cf);
    EXPECT_EQ(rcf.real(), GT::Implement::ReverseAllBytes(1.0f));
    EXPECT_EQ(rcf.imag(), GT::Implement::ReverseAllBytes(-2.0f));
    EXPECT_EQ(other.ConvertEndian(rcf), cf);
    EXPECT_EQ(same.ConvertEndian(cf), cf);

    const std::complex<double> cd(0.5, 4.0);
    EXPECT_EQ(other.ConvertEndian(other.ConvertEndian(cd)), cd);
    EXPECT_NE(other.ConvertEndian(cd), cd);

    const GT::CPointT<double> p(3.0, -7.5);
    // A point likewise reverses x and y separately.
    const auto rp = other.ConvertEndian(p);
    EXPECT_EQ(rp.x, GT::Implement::ReverseAllBytes(3.0));
    EXPECT_EQ(rp.y, GT::Implement::ReverseAllBytes(-7.5));
    EXPECT_EQ(other.ConvertEndian(rp), p);
}

// Bytes as a file in each order holds them, turned into values by ConvertEndian.
TEST(EndianTest, ConvertEndianReadsFileBytesInEitherOrder) {
    struct Case {
        CEndianness::EEndian order;
        Bytes doubleBytes;  // 1.0
        Bytes complexBytes; // (1.0f, -2.0f)
        Bytes pointBytes;   // (2.0, -0.5)
    };
    // 1.0f is 3F800000, -2.0f is C0000000, 2.0 is 4000000000000000 and -0.5 is BFE0000000000000.
    // Each is laid out in the case's order, per part.
    const Case cases[] = {
        {CEndianness::EndianBig,
         {0x3F, 0xF0, 0, 0, 0, 0, 0, 0},
         {0x3F, 0x80, 0, 0, 0xC0, 0x00, 0, 0},
         {0x40, 0, 0, 0, 0, 0, 0, 0, 0xBF, 0xE0, 0, 0, 0, 0, 0, 0}},
        {CEndianness::EndianLittle,
         {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
         {0, 0, 0x80, 0x3F, 0, 0, 0x00, 0xC0},
         {0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0xE0, 0xBF}},
    };
    for (const auto& c : cases) {
        const GT::CEndianed order(c.order);

        double d = 0;
        std::memcpy(&d, c.doubleBytes.data(), sizeof d);
        EXPECT_EQ(order.ConvertEndian(d), 1.0) << c.order;

        std::complex<float> z;
        static_assert(sizeof z == 8);
        std::memcpy(&z, c.complexBytes.data(), sizeof z);
        EXPECT_EQ(order.ConvertEndian(z), std::complex<float>(1.0f, -2.0f)) << c.order;

        GT::CPointT<double> p;
        double xy[2];
        std::memcpy(xy, c.pointBytes.data(), sizeof xy);
        p.x = xy[0];
        p.y = xy[1];
        EXPECT_EQ(order.ConvertEndian(p), GT::CPointT<double>(2.0, -0.5)) << c.order;

        // Going out: the value becomes the file's bytes again.
        const double out = order.ConvertEndian(1.0);
        Bytes written(8);
        std::memcpy(written.data(), &out, 8);
        EXPECT_EQ(written, c.doubleBytes) << c.order;
    }
}

TEST(EndianTest, ReverseByteFunctors) {
    using GT::Implement::FReverseByte;
    // The second template argument is the index of the top byte that is reversed. Size minus one
    // reverses the whole value, and unsigned long is treated as four bytes here.
    EXPECT_EQ((FReverseByte<unsigned char, 0>()(0xAB)), 0xAB);
    EXPECT_EQ((FReverseByte<unsigned short, 1>()(0x1234)), 0x3412);
    EXPECT_EQ((FReverseByte<short, 1>()(short(0x00FF))), short(0xFF00));
    EXPECT_EQ((FReverseByte<unsigned long, 3>()(0x12345678UL)), 0x78563412UL);
    EXPECT_EQ((FReverseByte<long, 3>()(0x000000FFL)), -16777216L); // FF 00 00 00 as a 32-bit value
    EXPECT_EQ((FReverseByte<unsigned long long, 7>()(0x0102030405060708ULL)), 0x0807060504030201ULL);
    // Partial instances place only the top source bytes at the bottom.
    EXPECT_EQ((FReverseByte<unsigned short, 0>()(0x1234)), 0x0012);
    EXPECT_EQ((FReverseByte<unsigned long, 1>()(0x12345678UL)), 0x3412UL);
    EXPECT_EQ((::Implement::FReverseByte<short, 1>()(short(0x0102))), short(0x0201));
    EXPECT_EQ(::Implement::ReverseByte(GT::CPointT<double>(1.0, 2.0)).x, GT::Implement::ReverseAllBytes(1.0));
}

TEST(EndianTest, ByteVectorsFromAndToIntegers) {
    EXPECT_EQ(GT::ToCharVector<unsigned long>(0x12345678UL, true), (Bytes{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(GT::ToCharVector<unsigned long>(0x12345678UL, false), (Bytes{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(GT::ToCharVector<unsigned short>(0xABCD, true), (Bytes{0xAB, 0xCD}));
    EXPECT_EQ(GT::ToCharVector<unsigned short>(0xABCD, false), (Bytes{0xCD, 0xAB}));

    struct Case {
        Bytes bytes;
        std::int32_t big;
        std::int32_t little;
    };
    // Given more than four bytes, the big order reads the last four (0x02030405) and the little
    // order reads the first four, reversed (0x04030201). A single byte is the same in both orders,
    // and an empty vector gives 0.
    const Case longs[] = {
        {{0x01, 0x02, 0x03, 0x04, 0x05}, 0x02030405, 0x04030201},
        {{0x01, 0x02, 0x03, 0x04}, 0x01020304, 0x04030201},
        {{0xFF, 0xFF, 0xFF, 0xFE}, -2, static_cast<std::int32_t>(0xFEFFFFFF)},
        {{0x12}, 0x12, 0x12},
        {{}, 0, 0},
    };
    for (const auto& c : longs) {
        EXPECT_EQ(GT::ToLong(c.bytes, true), c.big);
        EXPECT_EQ(GT::ToLong(c.bytes, false), c.little);
    }
    // Shorts follow the same rule: the last two bytes for big (0x3456), the first two for little
    // (0x3412).
    const Case shorts[] = {
        {{0x12, 0x34, 0x56}, 0x3456, 0x3412},
        {{0xFF, 0xFE}, -2, static_cast<std::int16_t>(0xFEFF)},
        {{}, 0, 0},
    };
    for (const auto& c : shorts) {
        EXPECT_EQ(GT::ToShort(c.bytes, true), c.big);
        EXPECT_EQ(GT::ToShort(c.bytes, false), c.little);
    }

    EXPECT_EQ(GT::ToCharVectorB("AB\x01"), (Bytes{'A', 'B', 0x01}));
    // The embedded zero byte is kept, giving a four-character string.
    EXPECT_EQ(GT::ToStringB(Bytes{'Q', 'X', 0x00, 'Z'}), std::string("QX\0Z", 4));
}

TEST(EndianTest, ByteVectorsOnStreams) {
    std::ostringstream os;
    // Writing an empty vector succeeds and adds no bytes.
    EXPECT_TRUE(GT::Write(os, Bytes{}));
    EXPECT_TRUE(GT::Write(os, Bytes{1, 2, 3}));
    EXPECT_EQ(ToBytes(os.str()), (Bytes{1, 2, 3}));

    std::istringstream is(os.str());
    // Read fills exactly the vector's current size. An empty vector reads nothing and succeeds,
    // and a request for more bytes than remain fails.
    Bytes two(2);
    EXPECT_TRUE(GT::Read(is, two));
    EXPECT_EQ(two, (Bytes{1, 2}));
    Bytes none;
    EXPECT_TRUE(GT::Read(is, none));
    Bytes tooMany(2);
    EXPECT_FALSE(GT::Read(is, tooMany)); // only one byte was left
}

} // namespace
