// Standard MIDI Files imported as patterns: files written by mido (Tests/Fixtures/SmfImport)
// and small files built byte by byte for the limits and the refusals.

#include "General/Com/Pattern.h"
#include "General/Verso/PatternImporter.h"
#include "General/Verso/QXImporter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::string Fixture(const std::string& name)
{
    return std::string(QX_FIXTURES_DIR) + "/SmfImport/" + name;
}

bool ImportFile(const std::string& path, CPattern& pattern)
{
    std::ifstream stream(path, std::ios::binary);
    EXPECT_TRUE(stream.is_open()) << path;
    return CQXImporter::ImportSmf(stream, pattern);
}

SEQNote Note(std::uint32_t tick, std::uint16_t length, std::uint8_t note, std::uint8_t velocity)
{
    SEQNote n;
    n.tick = tick;
    n.length = length;
    n.note = note;
    n.velocity = velocity;
    return n;
}

// Big-endian SMF bytes: a header and tracks whose events are given as raw bytes.
void Put32B(Bytes& b, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) {
        b.push_back(static_cast<unsigned char>(v >> s));
    }
}
void Put16B(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}
void PutVlq(Bytes& b, std::uint32_t v)
{
    Bytes groups{static_cast<unsigned char>(v & 0x7F)};
    while ((v >>= 7) != 0) {
        groups.insert(groups.begin(), static_cast<unsigned char>(0x80 | (v & 0x7F)));
    }
    b.insert(b.end(), groups.begin(), groups.end());
}

Bytes Smf(int format, int division, const std::vector<Bytes>& tracks)
{
    Bytes b{'M', 'T', 'h', 'd'};
    Put32B(b, 6);
    Put16B(b, static_cast<std::uint32_t>(format));
    Put16B(b, static_cast<std::uint32_t>(tracks.size()));
    Put16B(b, static_cast<std::uint32_t>(division));
    for (const Bytes& t : tracks) {
        b.insert(b.end(), {'M', 'T', 'r', 'k'});
        Put32B(b, static_cast<std::uint32_t>(t.size() + 4));
        b.insert(b.end(), t.begin(), t.end());
        b.insert(b.end(), {0x00, 0xFF, 0x2F, 0x00});
    }
    return b;
}

// One event: delta, then its bytes.
void Event(Bytes& track, std::uint32_t delta, const Bytes& bytes)
{
    PutVlq(track, delta);
    track.insert(track.end(), bytes.begin(), bytes.end());
}

class SmfImport : public ::testing::Test {
protected:
    bool ImportBytes(const Bytes& bytes, CPattern& pattern)
    {
        const auto path = mTemp.Path() / "import.mid";
        QxTest::WriteBytes(path, bytes);
        return ImportFile(path.string(), pattern);
    }

    QxTest::CTempFolder mTemp;
};

TEST_F(SmfImport, FilesWrittenByMidoBecomePatterns)
{
    struct Case {
        const char* file;
        long code;
        long measures;
        std::vector<SEQNote> notes;
    };
    const std::vector<Case> cases{
        // 480 per quarter: 480 and 600 become 96 and 120; the end at 1440 is one 3/4 measure.
        {"tempo_and_drums.mid", 18, 1, {Note(96, 24, 36, 100)}},
        // A second note-on ends the first; velocity 0 closes like a note-off; 35 and 36 meet
        // on one tick and the louder survives; channel 1, channel 2 and key 39 give nothing.
        {"format0_mixed.mid", 19, 2,
         {Note(0, 48, 38, 80), Note(48, 48, 38, 81), Note(192, 24, 42, 64), Note(288, 12, 36, 100),
          Note(480, 96, 49, 110)}},
        {"seven_sixteen.mid", 30, 1, {Note(0, 10, 38, 90)}},
        // Never closed: held to the end of the pattern (two 6/8 measures).
        {"twelve_eight.mid", 29, 2, {Note(0, 576, 51, 77)}},
        // A note-off before its note started leaves it sounding until the next one.
        {"cross_track.mid", 19, 2, {Note(200, 100, 45, 60), Note(300, 100, 41, 50)}},
        {"no_tracks.mid", 19, 1, {}},
        {"too_long.mid", 19, 999, {Note(0, 10, 36, 90)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CPattern pattern;
        pattern.GetNotes().push_back(Note(5, 5, 50, 50));
        ASSERT_TRUE(ImportFile(Fixture(c.file), pattern));
        EXPECT_EQ(pattern.GetTimeSignature(), c.code);
        EXPECT_EQ(pattern.GetMeasure(), c.measures);
        EXPECT_EQ(pattern.GetNotes(), c.notes);
    }
}

TEST_F(SmfImport, RefusedHeadersAndDamagedFilesFail)
{
    Bytes drums;
    Event(drums, 0, {0x99, 36, 100});
    Event(drums, 96, {0x89, 36, 0});
    const Bytes good = Smf(0, 96, {drums});
    Bytes truncated = good;
    truncated.resize(good.size() - 3);
    Bytes badTrack = good;
    badTrack[14] = 'X';

    struct Case {
        const char* name;
        Bytes file;
        bool imports;
    };
    const std::vector<Case> cases{
        {"good", good, true},
        {"format 2", Smf(2, 96, {drums}), false},
        {"SMPTE division", Smf(0, 0xE728, {drums}), false},
        {"division 0", Smf(0, 0, {drums}), false},
        {"truncated", truncated, false},
        {"empty", {}, false},
        {"header only, cut", Bytes(good.begin(), good.begin() + 10), false},
        {"track chunk of another type", badTrack, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPattern pattern;
        EXPECT_EQ(ImportBytes(c.file, pattern), c.imports);
    }
}

// Files written by mido with their header's format or track count patched (mido writes neither
// a format other than 0, 1 or 2 nor a count other than the tracks it holds): only formats 0 and 1
// import, and only when every track the header counts is there.
TEST_F(SmfImport, OnlyFormatsZeroAndOneWithAllTheirTracksImport)
{
    struct Case {
        const char* name;
        const char* file;
        int format;  // -1: as mido wrote it
        int tracks;  // -1: as mido wrote it
        bool imports;
    };
    // tempo_and_drums.mid is format 1 with two tracks, format0_mixed.mid format 0 with one.
    const Case cases[]{
        {"format 1", "tempo_and_drums.mid", -1, -1, true},
        {"format 0", "format0_mixed.mid", -1, -1, true},
        {"format 2", "tempo_and_drums.mid", 2, -1, false},
        {"format 9", "tempo_and_drums.mid", 9, -1, false},
        {"format 0xFFFF", "format0_mixed.mid", 0xFFFF, -1, false},
        {"three tracks counted, two there", "tempo_and_drums.mid", -1, 3, false},
        {"65,535 tracks counted, one there", "format0_mixed.mid", -1, 0xFFFF, false},
        {"32,768 tracks counted, two there", "tempo_and_drums.mid", -1, 0x8000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = QxTest::ReadBytes(Fixture(c.file));
        ASSERT_GE(file.size(), 14u);
        for (const auto& [offset, value] : {std::pair{8, c.format}, std::pair{10, c.tracks}}) {
            if (value >= 0) {
                file[static_cast<std::size_t>(offset)] = static_cast<unsigned char>(value >> 8);
                file[static_cast<std::size_t>(offset) + 1] = static_cast<unsigned char>(value);
            }
        }
        CPattern pattern;
        EXPECT_EQ(ImportBytes(file, pattern), c.imports);
    }
}

TEST_F(SmfImport, FileSizeLimitIsCheckedBeforeThePatternIsTouched)
{
    Bytes drums;
    Event(drums, 0, {0x99, 38, 90});
    Bytes file = Smf(0, 96, {drums});
    file.resize(static_cast<std::size_t>(CPatternImporter::kMaxFileSize), 0);
    CPattern pattern;
    ASSERT_TRUE(ImportBytes(file, pattern));
    EXPECT_EQ(pattern.GetNotes().size(), 1u);

    file.push_back(0);
    CPattern untouched;
    untouched.GetNotes().push_back(Note(7, 7, 42, 7));
    untouched.SetMeasure(3);
    const CPattern before = untouched;
    EXPECT_FALSE(ImportBytes(file, untouched));
    EXPECT_EQ(untouched, before);
}

TEST_F(SmfImport, NoteLimitHoldsAfterTheCleanUp)
{
    // count notes on distinct ticks, each with a duplicate on its tick that the clean-up drops.
    const auto make = [](int count) {
        Bytes drums;
        for (int i = 0; i < count; ++i) {
            Event(drums, i == 0 ? 0 : 1, {0x99, 35, 100});
            Event(drums, 0, {36, 50});
        }
        return Smf(0, 96, {drums});
    };
    CPattern pattern;
    EXPECT_TRUE(ImportBytes(make(4999), pattern));
    EXPECT_EQ(pattern.GetNotes().size(), 4999u);
    EXPECT_FALSE(ImportBytes(make(5000), pattern));
}

TEST_F(SmfImport, LengthsTimesAndTimeSignaturesStayWithinWhatTheDeviceReads)
{
    // A note-off 70,000 ticks on: the length stops short of the list terminator 0xFFFF.
    Bytes longNote;
    Event(longNote, 0, {0x99, 49, 127});
    Event(longNote, 70000, {0x89, 49, 0});
    CPattern pattern;
    ASSERT_TRUE(ImportBytes(Smf(0, 96, {longNote}), pattern));
    ASSERT_EQ(pattern.GetNotes().size(), 1u);
    EXPECT_EQ(pattern.GetNotes()[0].length, 0xFFFE);

    // Deltas of 2^28 - 1 add up past 32 bits; ticks beyond 999 measures never wrap back in.
    Bytes far;
    for (int i = 0; i < 40; ++i) {
        Event(far, 0x0FFFFFFF, {0x99, 38, 100});
    }
    ASSERT_TRUE(ImportBytes(Smf(0, 1, {far}), pattern));
    EXPECT_EQ(pattern.GetMeasure(), 999);
    EXPECT_TRUE(pattern.GetNotes().empty());

    // A time signature with fewer than four data bytes is passed over; the next one counts.
    Bytes signatures;
    Event(signatures, 0, {0xFF, 0x58, 0x02, 0x03, 0x02});
    Event(signatures, 0, {0xFF, 0x58, 0x04, 0x05, 0x03, 0x18, 0x08});
    ASSERT_TRUE(ImportBytes(Smf(0, 96, {signatures}), pattern));
    EXPECT_EQ(pattern.GetTimeSignature(), 3 * 8 + 5 - 1);
}

TEST(SmfImportRules, NumeratorRule)
{
    struct Case {
        int in;
        int out;
    };
    const Case cases[]{{0, 1}, {1, 1}, {8, 8}, {9, 3}, {10, 5}, {11, 1}, {12, 6}, {13, 1}, {16, 8},
                       {18, 3}, {22, 1}, {24, 6}, {36, 3}, {100, 5}, {255, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CPatternImporter::ToTimeSignatureNumerator(static_cast<std::uint8_t>(c.in)), c.out) << c.in;
    }
    EXPECT_EQ(CPatternImporter::ToNoteNumber(35), 36);
    EXPECT_EQ(CPatternImporter::ToNoteNumber(37), 31);
    EXPECT_EQ(CPatternImporter::ToNoteNumber(40), 38);
    EXPECT_EQ(CPatternImporter::ToNoteNumber(39), -1);
}

} // namespace
