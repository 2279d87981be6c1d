// The song-file frame and the two info files, against byte tables written out by hand.

#include "TestSupport.h"

#include "General/Verso/DiskInfoFile.h"
#include "General/Verso/PatternFile.h"
#include "General/Verso/SongInfoFile.h"

#include <gtest/gtest.h>

#include <sstream>

using QxTest::PutText;
using QxTest::Stream;

namespace {

// Builds the frame header as the family, kind and product texts in that order; each text the tests
// pass is 16 characters, so the header is 48 bytes and a file's own fields start at byte 48.
std::vector<unsigned char> FrameHeader(const std::string& family, const std::string& kind)
{
    std::vector<unsigned char> bytes;
    PutText(bytes, family);
    PutText(bytes, kind);
    PutText(bytes, "QX-410          ");
    return bytes;
}

} // namespace

TEST(SongFileFrame, ReadsAndWritesLittleEndianFields)
{
    // Each case reads one little-endian field of width bytes: {0x34, 0x12} gives 0x1234, and
    // all-0xFF gives 65535 at width 2 but -1 at width 4.
    struct Case { std::vector<unsigned char> bytes; long width; long value; };
    const Case cases[] = {
        {{0xFF, 0xFF}, 2, 65535}, {{0x34, 0x12}, 2, 0x1234}, {{0x00, 0x00, 0x00, 0x08}, 4, 0x08000000},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 4, -1}, {{0xC8}, 1, 200},
    };
    for (const auto& c : cases) {
        auto stream = Stream(c.bytes);
        long value = 0;
        EXPECT_TRUE(AQxFile::ReadLong(stream, c.width, value));
        EXPECT_EQ(value, c.value);
        // The bytes are used up by the first read, so the second must fail.
        EXPECT_FALSE(AQxFile::ReadLong(stream, c.width, value)) << "past the end";
        EXPECT_EQ(value, c.value) << "a failed read leaves the value";
    }
    // Only the low width bytes are written: 0x12345 in two bytes is 45 23, 300 in one byte is 0x2C
    // (300 - 256), and -2 in four is FE FF FF FF, seven bytes in all.
    std::ostringstream out(std::ios::binary);
    AQxFile::WriteLong(out, 2, 0x12345);
    AQxFile::WriteLong(out, 1, 300);
    AQxFile::WriteLong(out, 4, -2);
    EXPECT_EQ(out.str(), std::string("\x45\x23\x2C\xFE\xFF\xFF\xFF", 7));
}

TEST(SongFileFrame, NamesAreCutAndPadded)
{
    std::ostringstream out(std::ios::binary);
    // Names are padded with spaces to the field width or cut at it.
    AQxFile::WriteName(out, 12, "ABCD");
    AQxFile::WriteName(out, 12, "ABCDEFGHIJKLMN");
    EXPECT_EQ(out.str(), "ABCD        ABCDEFGHIJKL");

    std::vector<unsigned char> bytes;
    PutText(bytes, "ABCDEFGHIJKL");
    PutText(bytes, std::string("AB\0\0\0\0\0\0\0\0\0\0", 12));
    auto stream = Stream(bytes);
    std::string name;
    // Each read consumes the whole 12-byte field but keeps only 8 characters, so the second read
    // starts at the second field; its NUL bytes are kept, not trimmed.
    ASSERT_TRUE(AQxFile::ReadName(stream, 12, 8, name));
    EXPECT_EQ(name, "ABCDEFGH");
    ASSERT_TRUE(AQxFile::ReadName(stream, 12, 8, name));
    EXPECT_EQ(name, std::string("AB\0\0\0\0\0\0", 8));
}

TEST(SongFileFrame, HeaderTestsOnlyTheFamilyText)
{
    struct Case { std::string family; bool ok; };
    const Case cases[] = {{"VELT QX0 Format ", true}, {"VELT QX0 format ", false}, {"VELT QX0 Format!", false},
                          {"XELT QX0 Format ", false}};
    // Only the first 16 bytes are compared, case included; the kind text may be anything.
    const CPatternFile file;
    for (const auto& c : cases) {
        auto stream = Stream(FrameHeader(c.family, "anything at all!"));
        EXPECT_EQ(file.ReadHeader(stream), c.ok) << c.family;
    }
    auto bytes = FrameHeader("VELT QX0 Format ", "anything at all!");
    // A header one byte short of 48 fails even with a correct family.
    bytes.pop_back();
    auto shortStream = Stream(bytes);
    EXPECT_FALSE(file.ReadHeader(shortStream));

    // Skipping keeps the kind and product texts of the file; writing gives all three.
    auto image = Stream(FrameHeader("old family text!", "DEVICE KIND TEXT"));
    // Skipping rewrites the family text in the stream it is given, as the substring check shows.
    ASSERT_TRUE(file.SkipHeader(image));
    EXPECT_EQ(image.str().substr(0, 32), "VELT QX0 Format DEVICE KIND TEXT");
    std::ostringstream written(std::ios::binary);
    ASSERT_TRUE(file.WriteHeader(written));
    EXPECT_EQ(written.str(), "VELT QX0 Format PATTERN  Ver1.00QX-410TR        ");
}

TEST(SongFileFrame, ReadsTheDiskInfoFile)
{
    auto bytes = FrameHeader("VELT QX0 Format ", "DISKINFO Ver2.00");
    PutText(bytes, "0003");
    QxTest::CTempFolder temp;
    const auto path = temp.Path() / "DISKINF2.QX0";
    QxTest::WriteBytes(path, bytes);
    std::string id = "none";
    ASSERT_TRUE(CDiskInfoFile().Read(path.string(), id));
    EXPECT_EQ(id, "0003");

    // With the id one byte short the read fails and leaves id as it was.
    bytes.pop_back();
    QxTest::WriteBytes(path, bytes);
    id = "none";
    EXPECT_FALSE(CDiskInfoFile().Read(path.string(), id));
    EXPECT_EQ(id, "none");
    // The id is "000" plus a NUL, then byte 49 becomes a space, giving "0 0\0": the id comes back
    // raw, spaces and NUL included.
    PutText(bytes, std::string("\0", 1));
    bytes[49] = ' ';
    QxTest::WriteBytes(path, bytes);
    ASSERT_TRUE(CDiskInfoFile().Read(path.string(), id));
    EXPECT_EQ(id, std::string("0 0\0", 4));
    EXPECT_FALSE(CDiskInfoFile().Read((temp.Path() / "missing").string(), id));
}

TEST(SongFileFrame, ReadsTheSongInfoFile)
{
    struct Case { std::string kind; std::string name; int protect; bool ok; std::string expected; bool isProtected; };
    // The name field is 32 bytes, cut to 8, then one protect byte: 0x01 and 0x80 both read as
    // protected, 0x00 as not, and a missing byte fails. The kind text is not checked.
    const Case cases[] = {
        {"SONGINFO Ver2.00", "SEVENAB" + std::string(25, ' '), 0x01, true, "SEVENAB ", true},
        {"DISKINFO Ver2.00", "ABCDEFGHIJKL" + std::string(20, '\0'), 0x80, true, "ABCDEFGH", true},
        {"SONGINFO Ver2.00", "X" + std::string(31, ' '), 0x00, true, "X       ", false},
        {"SONGINFO Ver2.00", "X" + std::string(31, ' '), -1, false, "", false},
    };
    QxTest::CTempFolder temp;
    for (const auto& c : cases) {
        auto bytes = FrameHeader("VELT QX0 Format ", c.kind);
        PutText(bytes, c.name);
        if (c.protect >= 0) {
            bytes.push_back(static_cast<unsigned char>(c.protect));
        }
        QxTest::WriteBytes(temp.Path() / "SONGINF2.QX0", bytes);
        CSong::CInfo info;
        info.SetFolderPath("/keep");
        EXPECT_EQ(CSongInfoFile().Read((temp.Path() / "SONGINF2.QX0").string(), info), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(info.GetName(), c.expected);
            EXPECT_EQ(info.IsProtected(), c.isProtected);
        }
        // A slash is added to the folder path even when the read fails.
        EXPECT_EQ(info.GetFolderPath(), "/keep/");
    }
}
