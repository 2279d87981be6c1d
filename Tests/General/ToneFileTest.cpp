// Tone files: the head's conversions, samples, and files that must not read.

#include "TestSupport.h"

#include "General/Verso/ToneFile.h"

#include <gtest/gtest.h>

#include <sstream>

using QxTest::Put32;
using QxTest::PutText;
using QxTest::Stream;

namespace {

// A tone file written out by hand: start 0, end frames - 1, loop code and byte 70 as given.
std::vector<unsigned char> ToneImage(long frames, int loopCode = 1, int byte70 = 0)
{
    // The head is 84 bytes, with the samples after it, so a file of n frames is 84 + 2n bytes.
    std::vector<unsigned char> bytes;
    PutText(bytes, "VELT QX0 Format RHY TONE Ver1.00QX-410          ");
    // Read back as 5 × 16 = 80 for the first envelope point's time.
    Put32(bytes, 5);          // point 1 time / 16
    Put32(bytes, 0xDEADBEEF); // ignored
    // 2756 × 16 = 44096 for the second point's time.
    Put32(bytes, 2756);       // point 2 time / 16
    // Bytes 60 and 61 are the two envelope levels, out of 255.
    bytes.insert(bytes.end(), {51, 255, 7, 1, 2, 3, 4, 5, 6});
    // Byte 69 is the loop code and byte 70 must be zero.
    bytes.insert(bytes.end(), {static_cast<unsigned char>(loopCode), static_cast<unsigned char>(byte70), 9});
    // Bytes 72, 76 and 80 hold start, loop point and end; the refusal cases patch these offsets.
    Put32(bytes, 0);
    Put32(bytes, 100);
    Put32(bytes, static_cast<std::uint32_t>(frames - 1));
    for (long i = 0; i < frames; ++i) {
        // Alternating full-scale values check that +32767 reads as 1.0 and that -32768 is not
        // clamped to -1.
        const std::int16_t sample = static_cast<std::int16_t>(i % 2 ? -32768 : 32767);
        QxTest::Put16(bytes, static_cast<std::uint16_t>(sample));
    }
    return bytes;
}

} // namespace

TEST(ToneFile, ReadsTheHead)
{
    auto stream = Stream(ToneImage(4400));
    CTone tone;
    // A stale wave id must be cleared by the read.
    tone.mWaveId = "old";
    std::vector<double> samples;
    ASSERT_TRUE(CToneFile().ReadA(stream, tone, samples));
    EXPECT_EQ(tone.mEnvelope[0], (CTone::SEnvelopePoint{80, 51 / 255.0}));
    EXPECT_EQ(tone.mEnvelope[1], (CTone::SEnvelopePoint{44096, 1.0}));
    EXPECT_EQ(tone.mEnvelope[2], (CTone::SEnvelopePoint{0, 0.0}));
    EXPECT_EQ(tone.mEnvelope[3], (CTone::SEnvelopePoint{0, 0.0}));
    EXPECT_EQ(tone.mLoopType, 1);
    EXPECT_EQ(tone.mLoopPoint, 100);
    EXPECT_EQ(tone.mStart, 0);
    EXPECT_EQ(tone.mEnd, 4399);
    EXPECT_TRUE(tone.mWaveId.empty());
    ASSERT_EQ(samples.size(), 4400u);
    EXPECT_DOUBLE_EQ(samples[0], 1.0);
    EXPECT_DOUBLE_EQ(samples[1], -32768.0 / 32767.0);

    struct Case { int code; long type; };
    // Loop codes map 0→0, 1→1, 2→3, 3→7, and 4 reads as -1.
    for (const auto& c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 7}, Case{4, -1}}) {
        auto coded = Stream(ToneImage(4400, c.code));
        ASSERT_TRUE(CToneFile().ReadA(coded, tone, samples));
        EXPECT_EQ(tone.mLoopType, c.type) << c.code;
    }
}

// The body is decoded from memory in place; every 16-bit value, in an order that mixes high and
// low bytes, must come out as the one-sample reader gives it, at its own position.
TEST(ToneFile, BodyReadsAsEachSampleReadsAlone)
{
    auto image = ToneImage(65536);
    for (std::size_t i = 0; i < 65536; ++i) {
        // 40503 is odd, so i × 40503 mod 65536 is a one-to-one map over all 65,536 values.
        const auto bits = static_cast<std::uint16_t>(i * 40503u); // odd, so every value once
        image[84 + 2 * i] = static_cast<unsigned char>(bits & 0xFF);
        image[85 + 2 * i] = static_cast<unsigned char>(bits >> 8);
    }
    auto stream = Stream(image);
    CTone tone;
    std::vector<double> samples;
    ASSERT_TRUE(CToneFile().ReadA(stream, tone, samples));
    ASSERT_EQ(samples.size(), 65536u);
    // The reader of single samples starts at the first sample, byte 84, so both readers go through
    // the same values in order.
    auto alone = Stream(std::vector<unsigned char>(image.begin() + 84, image.end()));
    long differing = 0;
    for (const double value : samples) {
        double expected = 0.0;
        ASSERT_TRUE(CToneFile::ReadWaveData(alone, expected));
        differing += value == expected ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);

    // A body that ends early keeps what it read and zeroes the rest.
    auto shortBody = Stream(std::vector<unsigned char>(image.begin() + 84, image.begin() + 84 + 2 * 1000 + 1));
    // Filled with 7.0 so that any slot the reader did not set shows up.
    std::vector<double> part(4400, 7.0);
    EXPECT_FALSE(CToneFile::ReadWaveBlock(shortBody, part));
    EXPECT_EQ(part[999], samples[999]);
    EXPECT_EQ(part[1000], 0.0);
    EXPECT_EQ(part.back(), 0.0);
}

TEST(ToneFile, RefusesFilesThatAreNotTones)
{
    struct Case { const char* what; std::vector<unsigned char> bytes; };
    auto cut = ToneImage(4400);
    cut.pop_back();
    auto hugeEnd = ToneImage(4400);
    hugeEnd[80] = 0xFF;
    hugeEnd[81] = 0xFF;
    hugeEnd[82] = 0xFF;
    hugeEnd[83] = 0x7F;
    auto lowStart = ToneImage(4400);
    lowStart[72] = 0;
    // Start becomes 0x80000000; end − start + 1 = 4399 + 2^31 + 1 does not fit in 32 bits.
    lowStart[75] = 0x80; // start -2^31: end - start + 1 leaves 32 bits
    auto endFirst = ToneImage(4400);
    endFirst[72] = 0x00;
    // Start is 0x2000 = 8192, past the end of 4399.
    endFirst[73] = 0x20; // start 8192, after the end
    auto headOnly = ToneImage(4400);
    headOnly.resize(84);
    // 4,399 frames is one below the 4,400-frame minimum.
    const Case cases[] = {{"4,399 frames", ToneImage(4399)}, {"byte 70 set", ToneImage(4400, 1, 1)},
                          {"a sample short", cut}, {"huge end", hugeEnd}, {"start -2^31", lowStart},
                          {"end before start", endFirst}, {"head only", headOnly}};
    for (const auto& c : cases) {
        auto stream = Stream(c.bytes);
        CTone tone;
        std::vector<double> samples;
        EXPECT_FALSE(CToneFile().ReadA(stream, tone, samples)) << c.what;
        // No refused head, such as the huge end, may make the reader grow the samples past the
        // 4,400 frames that are really there.
        EXPECT_LE(samples.size(), 4400u) << c.what;
    }
    QxTest::CTempFolder temp;
    CTone tone;
    std::vector<double> samples;
    // The file does not exist in the fresh folder.
    EXPECT_FALSE(CToneFile().Read((temp.Path() / "SOUND000.QX0").string(), tone, samples));
}

TEST(ToneFile, WritesTheDevicesBytes)
{
    CTone tone;
    tone.mStart = 0;
    tone.mEnd = 44099;
    tone.mLoopType = 0;
    tone.mEnvelope[0] = {0, 1.0};
    tone.mEnvelope[1] = {44100, 1.0};
    std::vector<double> samples(44100, 0.0);
    samples[0] = 1.0;
    samples[1] = -1.0;
    samples[2] = 1.5;
    samples[3] = 0.5;
    samples[4] = -1.5;
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(CToneFile().WriteA(stream, tone, samples));
    const std::string bytes = stream.str();
    // 84 + 2 × 44100 = 88284.
    ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), CTone::ToFileSize(44100));
    EXPECT_EQ(bytes.size(), 88284u);
    EXPECT_EQ(bytes.substr(0, 48), "VELT QX0 Format RHY TONE Ver1.00QX-410          ");
    // Byte 56 holds 44100 / 16 truncated to 2756 (0x0AC4), and the loop code at byte 69 is 0.
    EXPECT_EQ(bytes.substr(48, 24), std::string("\0\0\0\0\0\0\0\0\xC4\x0A\0\0\xFF\xFF\xFF\0\0\0\0\0\0\0\0\0", 24));
    // 1.0 and 1.5 give 0x7FFF, -1.0 and -1.5 give 0x8001 (-32767), and 0.5 × 32767 = 16383.5
    // rounds to 0x4000.
    EXPECT_EQ(bytes.substr(84, 10), std::string("\xFF\x7F\x01\x80\xFF\x7F\x00\x40\x01\x80", 10));

    tone.mEnvelope[1].mLevel = 0.5;
    tone.mLoopType = 8;
    std::stringstream again(std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(CToneFile().WriteA(again, tone, samples));
    // A level of 0.5 × 255 = 127.5 is stored as 128 at byte 61.
    EXPECT_EQ(static_cast<unsigned char>(again.str()[61]), 128);
    EXPECT_EQ(static_cast<unsigned char>(again.str()[69]), 0xFF);

    // Round trip within the 16-bit rounding.
    tone.mLoopType = 3;
    tone.mLoopPoint = 1234;
    std::stringstream round(std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(CToneFile().WriteA(round, tone, samples));
    CTone back;
    std::vector<double> backSamples;
    ASSERT_TRUE(CToneFile().ReadA(round, back, backSamples));
    EXPECT_EQ(back.mLoopType, 3);
    EXPECT_EQ(back.mLoopPoint, 1234);
    EXPECT_EQ(back.mEnd, 44099);
    // The time comes back as 2756 × 16 = 44096, not 44100, because the file stores it divided by
    // 16.
    EXPECT_EQ(back.mEnvelope[1].mTime, 44096);
    EXPECT_NEAR(back.mEnvelope[1].mLevel, 0.5, 1.0 / 255);
    ASSERT_EQ(backSamples.size(), samples.size());
    // 0.5 was stored as 16384, so it reads back as 16384 / 32767.
    EXPECT_DOUBLE_EQ(backSamples[3], 16384.0 / 32767.0);
    // A written tone file passes the independent checker.
    QxTest::CTempFolder temp;
    const std::string file = round.str();
    QxTest::WriteBytes(temp.Path() / "SOUND010.QX0", std::vector<unsigned char>(file.begin(), file.end()));
    std::string output;
    // The tool's arguments name the folder and the one tone file it checks.
    EXPECT_EQ(QxTest::RunTool("check_song_files.py", "'" + temp.Path().string() + "' --tone-only --tone SOUND010.QX0", &output), 0)
        << output;
    // Slot numbers are padded to three digits.
    EXPECT_EQ(CToneFile::ToBaseName(0), "SOUND000");
    EXPECT_EQ(CToneFile::ToBaseName(199), "SOUND199");
}
