// The pattern, arrangement and drum-kit files against images built by hand: reading, the
// bytes a rewrite gives, and the bytes it must keep.

#include "TestSupport.h"

#include "General/Verso/ArrangeFile.h"
#include "General/Verso/DrumKitFile.h"
#include "General/Verso/PatternFile.h"

#include <gtest/gtest.h>

#include <sstream>

using QxTest::Put16;
using QxTest::Put32;
using QxTest::PutText;
using QxTest::Stream;

namespace {

// Takes the stream's whole buffer, not just what lies after its position, so a rewrite in place is
// compared over the full image.
std::vector<unsigned char> StreamBytes(const std::stringstream& stream)
{
    const std::string text = stream.str();
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Family text, then 32 bytes the device chose, so that a rewrite that touches them shows.
std::vector<unsigned char> DeviceHeader()
{
    // These 48 bytes open every image here; the pattern and arrangement headers then add four
    // 32-bit fields, so their records start at 64, while the drum-kit header adds four bytes and
    // its kit records start at 52.
    std::vector<unsigned char> bytes;
    PutText(bytes, "VELT QX0 Format ");
    for (int i = 0; i < 32; ++i) {
        bytes.push_back(static_cast<unsigned char>(0xA0 + i));
    }
    return bytes;
}

// One note record in file order, 8 bytes: 32-bit tick, 16-bit length, note, velocity.
struct SNoteBytes { std::uint32_t tick; std::uint16_t length; std::uint8_t note; std::uint8_t velocity; };

// Pattern file: pattern 0 with 3 notes at address base, pattern 2 with 2 notes at base + 32,
// every reserved byte 0x5A, the rest fill records.
std::vector<unsigned char> PatternImage(std::uint32_t base, long patternCount = 100, long recordSize = 28,
                                        long noteSize = 8, long noteCount = 5000)
{
    auto bytes = DeviceHeader();
    Put32(bytes, recordSize);
    Put32(bytes, patternCount);
    Put32(bytes, noteSize);
    Put32(bytes, noteCount);
    // The counts and sizes above go into the header only; the body always holds 100 records of 28
    // bytes and 5,000 notes of 8, 42,864 bytes in all, so a refusal comes from the header alone.
    for (long p = 0; p < 100; ++p) {
        // Record layout: 12-byte name, time signature, reserved byte, 16-bit measure, reserved
        // word, note address at offset 20, reserved word.
        PutText(bytes, p == 0 ? "FIRST       " : p == 2 ? "THIRDNAMEXYZ" : "            ");
        bytes.push_back(p == 2 ? 200 : 19);
        bytes.push_back(0x5A);
        Put16(bytes, p == 2 ? 0xFFFF : 1);
        Put32(bytes, 0x5A5A5A5A);
        Put32(bytes, p == 0 ? base : p == 2 ? base + 32 : 0);
        Put32(bytes, 0x5A5A5A5A);
    }
    // Pattern 0 takes note slots 0 to 2 and its terminator slot 3 (base + 24); pattern 2 starts at
    // slot 4, 4 × 8 = 32 bytes on, and ends at slot 6.
    const SNoteBytes notes[] = {{0, 10, 36, 100}, {96, 10, 38, 90}, {192, 5, 42, 80}, {0xFFFFFFFF, 0xFFFF, 255, 255},
                                {48, 20, 46, 70}, {240, 20, 49, 60}, {0xFFFFFFFF, 0xFFFF, 255, 255}};
    for (const auto& n : notes) {
        Put32(bytes, n.tick);
        Put16(bytes, n.length);
        bytes.push_back(n.note);
        bytes.push_back(n.velocity);
    }
    // Fill records differ from the terminator in their length and velocity bytes.
    for (int i = 7; i < 5000; ++i) {
        Put32(bytes, 0xFFFFFFFF);
        Put16(bytes, 0);
        bytes.push_back(0xFF);
        bytes.push_back(0);
    }
    return bytes;
}

} // namespace

TEST(PatternFile, ReadsNotesFromAnyBaseAddress)
{
    // The same notes come back whether the addresses count from 0x08000000 or from 4096.
    for (std::uint32_t base : {0x08000000u, 4096u}) {
        auto stream = Stream(PatternImage(base));
        CPatterns patterns;
        ASSERT_TRUE(CPatternFile().Read(stream, patterns));
        ASSERT_EQ(patterns.size(), 100u);
        // Names are cut to their first 8 bytes.
        EXPECT_EQ(patterns[0].GetName(), "FIRST   ");
        EXPECT_EQ(patterns[2].GetName(), "THIRDNAM");
        EXPECT_EQ(patterns[0].GetNotes(), (std::vector<SEQNote>{{0, 10, 36, 100}, {96, 10, 38, 90}, {192, 5, 42, 80}}));
        EXPECT_EQ(patterns[2].GetNotes(), (std::vector<SEQNote>{{48, 20, 46, 70}, {240, 20, 49, 60}}));
        EXPECT_TRUE(patterns[1].GetNotes().empty());
        // Time signature and measure pass through as stored, 200 and 65535 included.
        EXPECT_EQ(patterns[2].GetTimeSignature(), 200);
        EXPECT_EQ(patterns[2].GetMeasure(), 65535);
    }
}

TEST(PatternFile, AddressesOutsideTheAreaGiveNoNotes)
{
    auto bytes = PatternImage(0x08000000);
    // Each address is the little-endian word at offset 20 of its record; only its low and high
    // bytes are set below.
    const std::size_t record1 = 64 + 28;
    const std::size_t record3 = 64 + 28 * 3;
    bytes[record1 + 20] = 0x18; // 0x08000018: the terminator after pattern 0
    bytes[record1 + 23] = 0x08;
    bytes[record3 + 20] = 0x00; // far beyond the area
    bytes[record3 + 23] = 0x09;
    auto stream = Stream(bytes);
    CPatterns patterns;
    ASSERT_TRUE(CPatternFile().Read(stream, patterns));
    EXPECT_TRUE(patterns[1].GetNotes().empty());
    EXPECT_TRUE(patterns[3].GetNotes().empty());
    // Pattern 0 keeps its notes though a neighbour points at its terminator.
    EXPECT_EQ(patterns[0].GetNotes().size(), 3u);
}

TEST(PatternFile, RefusesTablesThatAreNotTheDevicesWithoutTouchingTheList)
{
    struct Case { long count; long recordSize; long noteSize; long noteCount; };
    // Only 100 records of 28 bytes and 5,000 notes of 8 are accepted: one off in each field, a
    // count near 2^31 and a negative count are all refused, and the list keeps its three entries.
    const Case cases[] = {{99, 28, 8, 5000}, {100, 32, 8, 5000}, {100, 28, 12, 5000}, {100, 28, 8, 4999},
                          {0x7FFFFFFF, 28, 8, 5000}, {100, 28, 8, 0x7FFFFFFF}, {-5, 28, 8, 5000}};
    for (const auto& c : cases) {
        auto stream = Stream(PatternImage(0x08000000, c.count, c.recordSize, c.noteSize, c.noteCount));
        CPatterns patterns(3);
        EXPECT_FALSE(CPatternFile().Read(stream, patterns)) << c.count << " " << c.noteCount;
        EXPECT_EQ(patterns.size(), 3u);
    }
    auto shortImage = PatternImage(0x08000000);
    // One byte short of 42,864 is refused as well.
    shortImage.resize(42863);
    auto stream = Stream(shortImage);
    CPatterns patterns(3);
    EXPECT_FALSE(CPatternFile().Read(stream, patterns));
}

TEST(PatternFile, WritesTheDeviceLayoutAndKeepsReservedBytes)
{
    const auto original = PatternImage(4096);
    auto readStream = Stream(original);
    CPatterns patterns;
    ASSERT_TRUE(CPatternFile().Read(readStream, patterns));

    // Written over a copy of the image, so the header and 0x5A bytes the writer does not own must
    // come through.
    auto image = Stream(original);
    ASSERT_TRUE(CPatternFile().Write(image, patterns));
    const auto written = StreamBytes(image);
    ASSERT_EQ(written.size(), 42864u);
    // A rewrite addresses notes from 0x08000000 whatever base it read, so the image read at 4096
    // comes out as the one built at 0x08000000.
    auto expected = PatternImage(0x08000000);
    // The name is written as read: its first 8 bytes, blank-padded.
    std::copy_n("THIRDNAM    ", 12, expected.begin() + 64 + 56);
    EXPECT_EQ(written, expected);

    // No notes at all: every address 0, the whole area fill records.
    auto empty = Stream(original);
    // Empty patterns get address 0 and no terminator, so the note area starts with a fill record
    // at 2864, just past the 100 records; offset 13 of each record is a reserved byte that must
    // stay 0x5A.
    ASSERT_TRUE(CPatternFile().Write(empty, CPatterns(100)));
    const auto emptyBytes = StreamBytes(empty);
    for (long p = 0; p < 100; ++p) {
        const std::size_t at = 64 + 28 * p + 20;
        EXPECT_EQ(std::vector<unsigned char>(emptyBytes.begin() + at, emptyBytes.begin() + at + 4),
                  (std::vector<unsigned char>{0, 0, 0, 0}));
        EXPECT_EQ(emptyBytes[64 + 28 * p + 13], 0x5A);
    }
    EXPECT_EQ(std::vector<unsigned char>(emptyBytes.begin() + 2864, emptyBytes.begin() + 2872),
              (std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0}));
}

TEST(PatternFile, RefusesWhatItCannotWriteWhole)
{
    CPatterns tooMany(100);
    SEQNote note{0, 1, 36, 100};
    tooMany[0].GetNotes().assign(4999, note);
    tooMany[1].GetNotes().assign(1, note); // 5,000 + 2 records
    const auto original = PatternImage(0x08000000);
    // Each refusal leaves the image byte for byte as it was; a list of other than 100 patterns is
    // refused too.
    for (const CPatterns& patterns : {tooMany, CPatterns(101), CPatterns(99)}) {
        auto image = Stream(original);
        EXPECT_FALSE(CPatternFile().Write(image, patterns));
        EXPECT_EQ(StreamBytes(image), original);
    }
    tooMany[1].GetNotes().clear(); // exactly 5,000 records
    auto image = Stream(original);
    // An empty pattern takes no terminator, so this list fits.
    EXPECT_TRUE(CPatternFile().Write(image, tooMany));
}

namespace {

// Arrangement file: arrangement 0 with maps at 0, 2, 6; arrangement 1 with 50 maps; the
// others empty. Reserved bytes 0x77.
std::vector<unsigned char> ArrangeImage(long arrangeCount = 5, long mapCount = 50)
{
    // Header: record size 16, arrangement count, map size 12, map count; then 5 records of 12-byte
    // name, kit group, kit number and reserved word, so maps begin at 64 + 80 = 144, with 50 maps
    // of 12 bytes per arrangement.
    auto bytes = DeviceHeader();
    Put32(bytes, 16);
    Put32(bytes, arrangeCount);
    Put32(bytes, 12);
    Put32(bytes, mapCount);
    for (int a = 0; a < 5; ++a) {
        PutText(bytes, a == 0 ? "INTRO SONG  " : "            ");
        bytes.push_back(a == 0 ? 1 : 0);
        bytes.push_back(a == 0 ? 3 : 0);
        Put16(bytes, 0x7777);
    }
    for (int a = 0; a < 5; ++a) {
        for (int m = 0; m < 50; ++m) {
            const bool used = (a == 0 && m < 3) || a == 1;
            // Arrangement 0's maps start at measures 0, 2 and 6; arrangement 1's at the even
            // measures 0 to 98.
            const std::uint16_t start = a == 0 ? (m == 0 ? 0 : m == 1 ? 2 : 6) : static_cast<std::uint16_t>(m * 2);
            // Unused slots are terminate maps: start, tempo, the byte at offset 5 and pattern
            // number all ones, reserved bytes kept.
            Put16(bytes, used ? start : 0xFFFF);
            Put16(bytes, used ? 1200 : 0xFFFF);
            bytes.push_back(0x77);
            bytes.push_back(used ? 1 : 0xFF);
            Put16(bytes, used ? static_cast<std::uint16_t>(m) : 0xFFFF);
            Put32(bytes, 0x77777777);
        }
    }
    return bytes;
}

} // namespace

TEST(ArrangeFile, ReadsMapsWithProvisionalLengths)
{
    auto stream = Stream(ArrangeImage());
    CArranges arranges;
    ASSERT_TRUE(CArrangeFile().Read(stream, arranges));
    ASSERT_EQ(arranges.size(), 5u);
    EXPECT_EQ(arranges[0].GetName(), "INTRO SO");
    EXPECT_EQ(arranges[0].GetKitGroup(), 1);
    EXPECT_EQ(arranges[0].GetKitNumber(), 3);
    ASSERT_EQ(arranges[0].GetMaps().size(), 3u);
    // Each length is the next map's start minus its own: 2 - 0 and 6 - 2.
    EXPECT_EQ(arranges[0].GetMaps()[0].mLength, 2);
    EXPECT_EQ(arranges[0].GetMaps()[1].mLength, 4);
    EXPECT_EQ(arranges[0].GetMaps()[2].mLength, 999) << "measured against the terminate map, capped";
    ASSERT_EQ(arranges[1].GetMaps().size(), 50u);
    EXPECT_EQ(arranges[1].GetMaps()[49].mLength, 1);
    EXPECT_TRUE(arranges[2].GetMaps().empty());

    // Four arrangements, 49 maps or a map count near 2^31 each fail and leave the list at its two
    // entries.
    for (auto [arrangeCount, mapCount] : {std::pair{4L, 50L}, std::pair{5L, 49L}, std::pair{5L, 0x7FFFFFFFL}}) {
        auto bad = Stream(ArrangeImage(arrangeCount, mapCount));
        CArranges untouched(2);
        EXPECT_FALSE(CArrangeFile().Read(bad, untouched));
        EXPECT_EQ(untouched.size(), 2u);
    }
}

TEST(ArrangeFile, TerminatesOnAnyAllOnesField)
{
    for (std::size_t field : {2u, 6u}) { // tempo, pattern number
        auto bytes = ArrangeImage();
        // Offset of arrangement 0's second map; all ones in either its tempo or its pattern number
        // ends the arrangement after one map.
        const std::size_t second = 144 + 12;
        bytes[second + field] = 0xFF;
        bytes[second + field + 1] = 0xFF;
        auto stream = Stream(bytes);
        CArranges arranges;
        ASSERT_TRUE(CArrangeFile().Read(stream, arranges));
        EXPECT_EQ(arranges[0].GetMaps().size(), 1u) << field;
    }
}

TEST(ArrangeFile, RewriteKeepsReservedBytes)
{
    const auto original = ArrangeImage();
    auto readStream = Stream(original);
    CArranges arranges;
    ASSERT_TRUE(CArrangeFile().Read(readStream, arranges));
    auto image = Stream(original);
    ASSERT_TRUE(CArrangeFile().Write(image, arranges));
    auto expected = original;
    // The name is written back as read, its first 8 bytes blank-padded; everything else comes out
    // unchanged.
    std::copy_n("INTRO SO    ", 12, expected.begin() + 64);
    EXPECT_EQ(StreamBytes(image), expected);

    // Maps beyond 50 cannot be written; fewer maps end with terminate maps.
    CArranges edited = arranges;
    // A 51st map is refused, leaving the image as it was.
    edited[1].GetMaps().push_back(edited[1].GetMaps().back());
    auto refused = Stream(original);
    EXPECT_FALSE(CArrangeFile().Write(refused, edited));
    EXPECT_EQ(StreamBytes(refused), original);
    edited[1].GetMaps().resize(1);
    auto shorter = Stream(original);
    ASSERT_TRUE(CArrangeFile().Write(shorter, edited));
    const auto bytes = StreamBytes(shorter);
    // Arrangement 1's second map, now a terminate map: its fields turn to all ones while its
    // reserved 0x77 bytes stay.
    const std::size_t second = 144 + 600 + 12;
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + second, bytes.begin() + second + 12),
              (std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xFF, 0x77, 0xFF, 0xFF, 0xFF, 0x77, 0x77, 0x77, 0x77}));
}

namespace {

// Drum-kit file with notes of the given range; note i of kit k: group 1, number i, level byte
// k * 10 + i, pan i, mute byte 0 for even i. Reserved bytes 0x3C.
std::vector<unsigned char> KitImage(int kitCount = 5, int first = 24, int last = 88)
{
    // Header byte 48 is the kit count, 50 and 51 the first and last note; kit records of a 12-byte
    // name and 4 reserved bytes start at 52, then each kit's notes follow, last - first + 1
    // records of 8 bytes.
    auto bytes = DeviceHeader();
    bytes.push_back(static_cast<unsigned char>(kitCount));
    bytes.push_back(0x3C);
    bytes.push_back(static_cast<unsigned char>(first));
    bytes.push_back(static_cast<unsigned char>(last));
    for (int k = 0; k < kitCount; ++k) {
        PutText(bytes, "KIT " + std::to_string(k) + "       ");
        Put32(bytes, 0x3C3C3C3C);
    }
    for (int k = 0; k < kitCount; ++k) {
        for (int i = 0; i <= last - first; ++i) {
            // Note record: tone group, tone number, level byte, pan, mute byte, three reserved
            // bytes.
            bytes.insert(bytes.end(), {1, static_cast<unsigned char>(i), static_cast<unsigned char>(k * 10 + i),
                                       static_cast<unsigned char>(i), static_cast<unsigned char>(i % 2 ? 255 : 0),
                                       0x3C, 0x3C, 0x3C});
        }
    }
    return bytes;
}

} // namespace

TEST(DrumKitFile, ReadsNotesByPosition)
{
    // Whatever range the header gives, each kit reads as its first 65 note records, numbered from
    // 24, and the reader steps over the rest; 30..100 and 0..70 hold 71 records per kit.
    for (auto [first, last] : {std::pair{24, 88}, std::pair{30, 100}, std::pair{0, 70}}) {
        auto stream = Stream(KitImage(5, first, last));
        CDrumKits kits;
        ASSERT_TRUE(CDrumKitFile().Read(stream, kits)) << first;
        ASSERT_EQ(kits.size(), 5u);
        for (std::size_t k = 0; k < 5; ++k) {
            const auto& notes = kits[k].GetNotes();
            ASSERT_EQ(notes.size(), 65u);
            for (long i = 0; i < 65; ++i) {
                const auto& note = notes[static_cast<std::size_t>(i)];
                EXPECT_EQ(note.mNoteNumber, 24 + i);
                EXPECT_EQ(note.mToneNumber, i) << "kit " << k << " range " << first;
                // The level byte is inverted: kit 1, note 2 stores 12 and reads as (255 - 12) /
                // 255, about 0.953.
                EXPECT_DOUBLE_EQ(note.mLevel, (255.0 - static_cast<double>(k * 10 + i)) / 255.0);
                // Mute byte 0 marks a member of the mute group.
                EXPECT_EQ(note.mMuteGroup, i % 2 == 0);
                EXPECT_EQ(note.mOwner, &kits[k]);
            }
            EXPECT_EQ(notes[0].mVoiceId, "songVoice.024");
            EXPECT_EQ(notes[64].mVoiceId, "songVoice.088");
        }
    }
    auto seven = Stream(KitImage(7));
    CDrumKits kits;
    // More than five kits are taken.
    ASSERT_TRUE(CDrumKitFile().Read(seven, kits));
    EXPECT_EQ(kits.size(), 7u);

    struct Case { int count; int first; int last; };
    // Fewer than five kits, a range of 64 notes, a reversed range, and 255 kits of 256 notes in an
    // image holding five of 65 are each refused, leaving the list as it was.
    for (const auto& c : {Case{4, 24, 88}, Case{5, 24, 87}, Case{5, 88, 24}, Case{255, 0, 255}}) {
        auto bytes = KitImage(5, 24, 88);
        bytes[48] = static_cast<unsigned char>(c.count);
        bytes[50] = static_cast<unsigned char>(c.first);
        bytes[51] = static_cast<unsigned char>(c.last);
        auto bad = Stream(bytes);
        CDrumKits untouched(1);
        EXPECT_FALSE(CDrumKitFile().Read(bad, untouched)) << c.count << " " << c.first << ".." << c.last;
        EXPECT_EQ(untouched.size(), 1u);
    }
}

TEST(DrumKitFile, EncodesLevelsAndMuteGroupsAndKeepsReservedBytes)
{
    const auto original = KitImage();
    auto readStream = Stream(original);
    CDrumKits kits;
    ASSERT_TRUE(CDrumKitFile().Read(readStream, kits));
    auto image = Stream(original);
    ASSERT_TRUE(CDrumKitFile().Write(image, kits));
    // Kit names come back as read, 8 bytes blank-padded to 12, and the rest byte for byte.
    auto expected = original;
    for (int k = 0; k < 5; ++k) {
        std::copy_n(("KIT " + std::to_string(k) + "        ").c_str(), 12, expected.begin() + 52 + 16 * k);
    }
    EXPECT_EQ(StreamBytes(image), expected);

    CDrumKit::CNote& note = kits[0].GetNotes()[0];
    note.mLevel = 1.0;
    note.mPan = 64;
    note.mToneGroup = 1;
    note.mToneNumber = 7;
    note.mMuteGroup = true;
    auto changed = Stream(original);
    ASSERT_TRUE(CDrumKitFile().Write(changed, kits));
    const auto bytes = StreamBytes(changed);
    // Kit 0's first note sits at 52 + 5 × 16 = 132: level 1.0 gives byte 0, pan 64 gives 0x40, the
    // mute group gives byte 0, and the three reserved bytes stay 0x3C.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 132, bytes.begin() + 140),
              (std::vector<unsigned char>{0x01, 0x07, 0x00, 0x40, 0x00, 0x3C, 0x3C, 0x3C}));

    struct Case { double level; int byte; };
    // The cases pin the byte to 255 × (1 - level) rounded to nearest and held to 0..255: 0.5 gives
    // 127.5, written 128; 0.25 gives 191.25, written 191; 1.5 and -1.0 are clamped.
    for (const auto& c : {Case{1.0, 0}, Case{0.0, 255}, Case{0.5, 128}, Case{0.25, 191}, Case{1.5, 0}, Case{-1.0, 255}}) {
        EXPECT_EQ(CDrumKitFile::ToLevelByte(c.level), c.byte) << c.level;
    }

    // A kit of 64 notes cannot be written whole, so the write is refused and the image left
    // unchanged.
    kits[3].GetNotes().pop_back();
    auto refused = Stream(original);
    EXPECT_FALSE(CDrumKitFile().Write(refused, kits));
    EXPECT_EQ(StreamBytes(refused), original);
}
