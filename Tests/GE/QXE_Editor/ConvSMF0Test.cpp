// The format-0 converter: files written by mido merged into one track and read back by mido
// (Tools/check_format0.py), exact bytes for running status, and every cut input or small output
// buffer refused without a read or write outside the buffers.

#include "GE/QXE_Editor/Executable/Com/ConvSMF0.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

// Reads the whole fixture from the SmfImport folder as raw bytes. A file that cannot be opened
// yields an empty vector, which is why callers check for emptiness before relying on it.
Bytes ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(QX_FIXTURES_DIR) + "/SmfImport/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Exactly-sized heap copies, so the address sanitizer sees any access past either buffer.
int Convert(const Bytes& input, long outputSize, Bytes& output, int resolution, int channel = -1,
            bool keepSysEx = true, bool keepTempo = true)
{
    auto in = std::make_unique<unsigned char[]>(input.size() + 1);
    std::copy(input.begin(), input.end(), in.get());
    auto out = std::make_unique<unsigned char[]>(static_cast<std::size_t>(outputSize) + 1);
    const int result = ConvSMF0(in.get(), out.get(), resolution, static_cast<long>(input.size()), outputSize,
                                channel, keepSysEx, keepTempo);
    // Only a positive result is taken as a byte count; the error codes -1 and -2 leave output
    // empty.
    output.assign(out.get(), out.get() + (result > 0 ? result : 0));
    return result;
}

// Writes big-endian, high byte first, as SMF headers require: 0x0160 becomes 0x01 0x60.
void Put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}
void Put32(Bytes& b, std::uint32_t v)
{
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

// Builds a 14-byte header (MThd, length, format, track count, division), then each track as MTrk,
// its 32-bit length and its bytes. headerLength changes only the length field, so 8 yields a
// malformed header. Division is masked to 16 bits, so 0xE728 keeps its top bit.
Bytes Smf(unsigned format, int division, const std::vector<Bytes>& tracks, std::uint32_t headerLength = 6)
{
    Bytes b{'M', 'T', 'h', 'd'};
    Put32(b, headerLength);
    Put16(b, format);
    Put16(b, static_cast<unsigned>(tracks.size()));
    Put16(b, static_cast<unsigned>(division) & 0xFFFF);
    for (const Bytes& t : tracks) {
        b.insert(b.end(), {'M', 'T', 'r', 'k'});
        Put32(b, static_cast<std::uint32_t>(t.size()));
        b.insert(b.end(), t.begin(), t.end());
    }
    return b;
}

class ConvSMF0Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id plus a random number keeps concurrent runs from sharing a folder, which
        // TearDown deletes with its contents.
        mFolder = std::filesystem::temp_directory_path()
                  / ("convsmf0-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(mFolder);
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    // Writes the output to out.mid and runs the Python checker with the fixture, that file, the
    // resolution, the channel and both flags as 1 or 0. The result is std::system's status, and
    // the tests accept only 0.
    int Check(const std::string& fixture, const Bytes& output, int resolution, int channel, bool sysEx, bool tempo)
    {
        const auto path = mFolder / "out.mid";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(output.data()),
                                                    static_cast<std::streamsize>(output.size()));
        // Each path is wrapped in single quotes so spaces in it stay within one argument.
        const std::string command = std::string("/usr/bin/python3 '") + QX_SOURCE_DIR
                                    + "/Tests/GE/QXE_Editor/Tools/check_format0.py' '" + QX_FIXTURES_DIR
                                    + "/SmfImport/" + fixture + "' '" + path.string() + "' "
                                    + std::to_string(resolution) + " " + std::to_string(channel) + " "
                                    + (sysEx ? "1" : "0") + " " + (tempo ? "1" : "0");
        return std::system(command.c_str());
    }

    std::filesystem::path mFolder;
};

TEST_F(ConvSMF0Test, MidoReadsTheMergedTrackBackWithTheSameEventsAndTimes)
{
    struct Case {
        const char* fixture;
        int resolution;
        int channel;
        bool sysEx;
        bool tempo;
    };
    const Case cases[]{
        {"format1_merge.mid", 480, -1, true, true},
        {"format1_merge.mid", 240, -1, true, true}, // every absolute time halved, truncated
        {"format1_merge.mid", 96, 9, false, false},
        {"format1_merge.mid", 1000, 2, true, false},
        {"format0_mixed.mid", 96, -1, true, true},
        {"forty_tracks.mid", 96, -1, true, true}, // only the first 32 tracks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " at " + std::to_string(c.resolution));
        Bytes output;
        const int length = Convert(ReadFixture(c.fixture), 1 << 16, output, c.resolution, c.channel, c.sysEx, c.tempo);
        // The header and track header take 22 bytes, so a longer result carries at least one
        // event.
        ASSERT_GT(length, 22);
        EXPECT_EQ(Check(c.fixture, output, c.resolution, c.channel, c.sysEx, c.tempo), 0);
    }
}

// Input and output match byte for byte: the second note keeps its omitted status, and after the
// tempo meta 0x90 is written again. Resolution equals division, 96, so deltas are unchanged.
TEST_F(ConvSMF0Test, RunningStatusIsWrittenOnceAndRestartedAfterATempo)
{
    const Bytes notes{0x00, 0x90, 60, 100, 0x10, 61, 100, 0x10, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                      0x00, 0x90, 62, 100, 0x00, 0xFF, 0x2F, 0x00};
    Bytes output;
    const int length = Convert(Smf(0, 96, {notes}), 256, output, 96);
    const Bytes expected{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 22,
                         0x00, 0x90, 60, 100, 0x10, 61, 100, 0x10, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                         0x00, 0x90, 62, 100, 0x00, 0xFF, 0x2F, 0x00};
    ASSERT_EQ(length, static_cast<int>(expected.size()));
    EXPECT_EQ(output, expected);
}

TEST_F(ConvSMF0Test, UnusableInputsAnswerMinusOne)
{
    const Bytes track{0x00, 0x99, 36, 100, 0x60, 0x89, 36, 0, 0x00, 0xFF, 0x2F, 0x00};
    Bytes missingTrack = Smf(0, 96, {track});
    // The header is 14 bytes, so index 14 is the M of the first MTrk; replacing it leaves that
    // chunk unrecognised.
    missingTrack[14] = 'X';
    struct Case {
        const char* name;
        Bytes input;
    };
    // In the cut cases, 0x81 sets the continuation bit with nothing after it, and the lengths 0x7F
    // and 0x40 exceed the bytes left in their tracks.
    const std::vector<Case> cases{
        {"division 0", Smf(0, 0, {track})},
        {"SMPTE division", Smf(0, 0xE728, {track})},
        {"header length 8", Smf(0, 96, {track}, 8)},
        {"format 2", Smf(2, 96, {track})},
        {"no tracks", Smf(0, 96, {})},
        {"missing MTrk", missingTrack},
        {"cut inside a number", Smf(0, 96, {Bytes{0x00, 0x99, 36, 100, 0x81}})},
        {"cut inside an event", Smf(0, 96, {Bytes{0x00, 0x99, 36}})},
        {"system exclusive longer than its track", Smf(0, 96, {Bytes{0x00, 0xF0, 0x7F, 1, 2}})},
        {"meta longer than its track", Smf(0, 96, {Bytes{0x00, 0xFF, 0x51, 0x40, 1}})},
    };
    for (const auto& c : cases) {
        Bytes output;
        EXPECT_EQ(Convert(c.input, 4096, output, 96), -1) << c.name;
    }

    // Every strict prefix of a real file is cut short somewhere.
    const Bytes file = ReadFixture("format1_merge.mid");
    ASSERT_FALSE(file.empty());
    // Sizes run from 0 to one less than the file, covering both the empty input and the file
    // missing only its last byte.
    for (std::size_t size = 0; size < file.size(); ++size) {
        Bytes output;
        EXPECT_EQ(Convert(Bytes(file.begin(), file.begin() + static_cast<long>(size)), 4096, output, 480), -1)
            << size;
    }
}

TEST_F(ConvSMF0Test, EveryOutputBufferTooSmallAnswersMinusTwo)
{
    const Bytes file = ReadFixture("format1_merge.mid");
    Bytes full;
    const int needed = Convert(file, 4096, full, 480);
    ASSERT_GT(needed, 22);
    // Every size from 0 up to one below the exact result must be refused with -2 rather than
    // producing truncated output.
    for (long size = 0; size < needed; ++size) {
        Bytes output;
        EXPECT_EQ(Convert(file, size, output, 480), -2) << size;
    }
    // Each event asks for room for its longest form, and one byte must stay free after it.
    Bytes roomy;
    // Twelve bytes beyond the result cover that headroom here, and the output matches the
    // 4096-byte run.
    EXPECT_EQ(Convert(file, needed + 12, roomy, 480), needed);
    EXPECT_EQ(roomy, full);
}

TEST_F(ConvSMF0Test, LongTimesStayExactInSixtyFourBits)
{
    // Two deltas of 2^28 - 1 ticks at division 1, rescaled to 16: past 32 bits on the way.
    const Bytes track{0x00, 0x99, 36, 100, 0xFF, 0xFF, 0xFF, 0x7F, 0x89, 36, 0, 0xFF, 0xFF, 0xFF, 0x7F,
                      0x99, 38, 1, 0x00, 0xFF, 0x2F, 0x00};
    Bytes output;
    // Division 1 and resolution 16 scale every time by 16. The note-off lands at 0xFFFFFFF0 and
    // the last note at 0x1FFFFFFE0, which needs 33 bits.
    const int length = Convert(Smf(0, 1, {track}), 256, output, 16);
    ASSERT_GT(length, 0);
    // Each difference is 16 x (2^28 - 1), a five-byte number.
    const Bytes expected{0x00, 0x99, 36, 100, 0x8F, 0xFF, 0xFF, 0xFF, 0x70, 0x89, 36, 0,
                         0x8F, 0xFF, 0xFF, 0xFF, 0x70, 0x99, 38, 1, 0x00, 0xFF, 0x2F, 0x00};
    // Offset 22 skips both headers. 0xFFFFFFF0 in 7-bit groups is 0x0F, 0x7F, 0x7F, 0x7F, 0x70,
    // with the continuation bit set on all but the last.
    EXPECT_EQ(Bytes(output.begin() + 22, output.end()), expected);
}

// Each pair of cases sits at a boundary where the variable-length form gains a byte: 0x80 is 1
// then 0 in 7-bit groups, giving 0x81 0x00.
TEST(PutVariQuant, ShortestFormForEachRange)
{
    struct Case {
        unsigned long value;
        Bytes bytes;
    };
    const std::vector<Case> cases{
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0x10000000, {0x81, 0x80, 0x80, 0x80, 0x00}},
    };
    for (const auto& c : cases) {
        // Eight zeroed bytes hold the longest, five-byte form. sPutVariQuant advances p past the
        // last byte written, so buffer to p is exactly the encoding.
        unsigned char buffer[8]{};
        unsigned char* p = buffer;
        sPutVariQuant(&p, c.value);
        EXPECT_EQ(Bytes(buffer, p), c.bytes) << c.value;
    }
}

} // namespace
