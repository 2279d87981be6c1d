/*
 * Tests for the SMF reader, driven through CSmfEventLog. Fixture files are compared line by line
 * with their .txt transcripts. Every truncated copy must fail while reporting only a prefix of the
 * full output, and every single-byte corruption must keep requests within 64 KiB. Hand-built files
 * made with Header, OneTrack, operator+ and kEnd each cover one parsing rule, and Read is checked
 * to start over on each call.
 */
#include "Tests/Library/ML/SmfEventLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using MLTest::CSmfEventLog;

Bytes ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	// A missing file is recorded as a failed expectation, and the function then returns empty
	// bytes rather than stopping the test.
	EXPECT_TRUE(in.good()) << path;
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ReadLines(const std::string& path)
{
	std::ifstream in(path);
	EXPECT_TRUE(in.good()) << path;
	std::vector<std::string> lines;
	for (std::string line; std::getline(in, line);) {
		// Empty lines and lines starting with '#' are skipped, so the transcripts can carry
		// comments.
		if (!line.empty() && line[0] != '#') {
			lines.push_back(line);
		}
	}
	return lines;
}

std::string FixturePath(const std::string& name)
{
	// QX_FIXTURES_DIR names the fixtures folder and must be defined for this file to compile.
	std::string path(QX_FIXTURES_DIR);
	path += "/Smf/";
	return path += name;
}

// The files were written by mido and the .txt beside each is what mido reads from it.
const char* const kFixtures[] = {"format0", "format1"};

TEST(SmfReader, ReadsMidoFilesAsMidoReportsThem)
{
	for (const char* name : kFixtures) {
		SCOPED_TRACE(name);
		CSmfEventLog reader(ReadFile(FixturePath(std::string(name) + ".mid")));
		// Read must succeed, and the transcript must not be empty, or the comparison would pass
		// with nothing read.
		EXPECT_TRUE(reader.Read());
		const std::vector<std::string> expected = ReadLines(FixturePath(std::string(name) + ".txt"));
		ASSERT_FALSE(expected.empty());
		EXPECT_EQ(reader.mLines, expected);
	}
}

TEST(SmfReader, EveryTruncatedCopyFailsCleanly)
{
	for (const char* name : kFixtures) {
		SCOPED_TRACE(name);
		const Bytes whole = ReadFile(FixturePath(std::string(name) + ".mid"));
		// 14 bytes is the header chunk (MThd, a 4-byte length and 6 bytes of fields), so a larger
		// file holds at least part of a track.
		ASSERT_GT(whole.size(), 14u);
		CSmfEventLog full(whole);
		ASSERT_TRUE(full.Read());
		// Every length from 0 up to one byte short of the whole file is tried, and each must fail.
		for (std::size_t length = 0; length < whole.size(); ++length) {
			CSmfEventLog reader(Bytes(whole.begin(), whole.begin() + length));
			EXPECT_FALSE(reader.Read()) << "length " << length;
			// What was reported before the data ran out is what the whole file starts with.
			ASSERT_LE(reader.mLines.size(), full.mLines.size());
			// The lines of a truncated read must match the start of the full read's lines.
			EXPECT_TRUE(std::equal(reader.mLines.begin(), reader.mLines.end(), full.mLines.begin())) << "length " << length;
		}
	}
}

TEST(SmfReader, DamagedCopiesNeverReadOutOfBounds)
{
	// Each byte in turn replaced by values that change its meaning: a data byte, a
	// status byte, a continued number, a meta event. Reading may succeed or fail; the
	// sanitizer build watches that it never reads or writes out of bounds.
	const unsigned char replacements[] = {0x00, 0x7F, 0x80, 0xF0, 0xF7, 0xFF};
	for (const char* name : kFixtures) {
		SCOPED_TRACE(name);
		const Bytes whole = ReadFile(FixturePath(std::string(name) + ".mid"));
		for (std::size_t i = 0; i < whole.size(); ++i) {
			for (unsigned char value : replacements) {
				Bytes damaged = whole;
				damaged[i] = value;
				CSmfEventLog reader(damaged);
				reader.Read();
				// 64 KiB is the bound on any single request, however large a damaged length claims
				// to be.
				EXPECT_LE(reader.mLargestRequest, 64 * 1024);
			}
		}
	}
}

TEST(SmfReader, ChunksOfOtherTypesBetweenTracksAreSkipped)
{
	const Bytes whole = ReadFile(FixturePath("format1.mid"));
	CSmfEventLog plain(whole);
	ASSERT_TRUE(plain.Read());

	// Find where each track chunk starts, then put a foreign chunk before every one.
	const Bytes foreign{'X', 'F', 'I', 'H', 0, 0, 0, 5, 0xFF, 0xF0, 0x80, 'M', 'T'};
	const Bytes empty{'A', 'B', 'C', 'D', 0, 0, 0, 0};
	// The 14-byte header is copied as is, and then each chunk in turn is preceded by the two
	// foreign chunks.
	Bytes spliced(whole.begin(), whole.begin() + 14);
	std::size_t position = 14;
	while (position < whole.size()) {
		// Chunk lengths are big-endian in bytes 4 to 7 of each chunk. This walk assumes the file
		// holds only back-to-back chunks after the header.
		const std::uint32_t length = (std::uint32_t(whole[position + 4]) << 24) | (whole[position + 5] << 16)
			| (whole[position + 6] << 8) | whole[position + 7];
		spliced.insert(spliced.end(), foreign.begin(), foreign.end());
		spliced.insert(spliced.end(), empty.begin(), empty.end());
		// Each original chunk is copied whole: its 8-byte head and length bytes of body.
		spliced.insert(spliced.end(), whole.begin() + position, whole.begin() + position + 8 + length);
		position += 8 + length;
	}
	CSmfEventLog reader(spliced);
	EXPECT_TRUE(reader.Read());
	EXPECT_EQ(reader.mLines, plain.mLines);

	// A foreign chunk whose length runs past the data fails, after the tracks before it.
	Bytes cutShort(whole.begin(), whole.begin() + 14);
	// The length 0xFFFFFFFF lies far past the data. Reading fails right after the header, before
	// any track line.
	const Bytes huge{'X', 'F', 'I', 'H', 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3};
	cutShort.insert(cutShort.end(), huge.begin(), huge.end());
	cutShort.insert(cutShort.end(), whole.begin() + 14, whole.end());
	CSmfEventLog failing(cutShort);
	EXPECT_FALSE(failing.Read());
	// The format1 fixture's header is format 1, 3 tracks, division 96.
	EXPECT_EQ(failing.mLines, std::vector<std::string>{"header 1 3 96"});
}

Bytes Header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division)
{
	// The head is MThd and length 6, followed by format, track count and division, each as a
	// big-endian 16-bit value.
	return {'M', 'T', 'h', 'd', 0, 0, 0, 6, static_cast<unsigned char>(format >> 8), static_cast<unsigned char>(format),
		static_cast<unsigned char>(tracks >> 8), static_cast<unsigned char>(tracks), static_cast<unsigned char>(division >> 8),
		static_cast<unsigned char>(division)};
}

// One track of the given event bytes; the chunk length is not used by the reader.
Bytes OneTrack(const Bytes& events)
{
	// Format 0, one track, division 96, then an MTrk chunk whose length field is the size of the
	// events.
	Bytes bytes = Header(0, 1, 96);
	const std::uint32_t length = static_cast<std::uint32_t>(events.size());
	const Bytes chunk{'M', 'T', 'r', 'k', static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
		static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
	bytes.insert(bytes.end(), chunk.begin(), chunk.end());
	bytes.insert(bytes.end(), events.begin(), events.end());
	return bytes;
}

// Takes a by value and appends b, so chains like Header(...) + chunk + kEnd build files inline.
Bytes operator+(Bytes a, const Bytes& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

// Delta time 0 and then the end-of-track meta event FF 2F 00, logged as "meta 0 2F -".
const Bytes kEnd{0x00, 0xFF, 0x2F, 0x00};

TEST(SmfReader, HandMadeFiles)
{
	struct Case {
		const char* what;
		Bytes file;
		bool ok;
		std::vector<std::string> lines;
	};
	const std::vector<std::string> head{"header 0 1 96", "track"};
	// Puts the header and track lines before a case's own lines.
	const auto withHead = [&head](std::vector<std::string> lines) {
		lines.insert(lines.begin(), head.begin(), head.end());
		return lines;
	};
	const std::string end = "meta 0 2F -";
	// A few worked values. 0xE728 as a signed 16-bit number is 59176 - 65536 = -6360. 0xFFFF
	// tracks print as -1. The delta 81 80 80 00 is 1 × 128³ = 2,097,152. In "running status", 10
	// 3E 00 reuses status 0x93 after a delta of 16.
	const Case cases[] = {
		{"no data", {}, false, {}},
		{"13 bytes", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0, 0}, false, {}},
		{"not MThd", Bytes{'M', 'T', 'h', 'D', 0, 0, 0, 6, 0, 0, 0, 0, 0, 96}, false, {}},
		{"header length 7", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 7, 0, 0, 0, 0, 0, 96, 0}, false, {}},
		{"no tracks", Header(0, 0, 96), true, {"header 0 0 96"}},
		// The count is unsigned: 32,768 tracks or more are looked for, and missing ones fail.
		{"32,768 tracks, none there", Header(1, 0x8000, 96), false, {"header 1 -32768 96"}},
		{"65,535 tracks, one there", Header(0, 0xFFFF, 96) + Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 4} + kEnd, false,
			{"header 0 -1 96", "track", end}},
		{"format 2, SMPTE division", Header(2, 0, 0xE728), true, {"header 2 0 -6360"}},
		{"bytes after the last track are not read", OneTrack(kEnd + Bytes{0xDE, 0xAD}), true, withHead({end})},
		{"no end of track", OneTrack({0x00, 0x90, 0x3C, 0x40}), false, withHead({"short 0 903C40"})},
		{"a track missing", Header(0, 2, 96) + Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 4} + kEnd, false,
			{"header 0 2 96", "track", end}},
		{"four-byte delta", OneTrack(Bytes{0x81, 0x80, 0x80, 0x00, 0xC0, 0x05} + kEnd), true,
			withHead({"short 2097152 C005", end})},
		{"delta runs past four bytes", OneTrack(Bytes{0x80, 0x80, 0x80, 0x80, 0x00, 0xC0, 0x05} + kEnd), false, head},
		{"running status", OneTrack(Bytes{0x00, 0x93, 0x3C, 0x64, 0x10, 0x3E, 0x00} + kEnd), true,
			withHead({"short 0 933C64", "short 16 933E00", end})},
		{"running status carries into the next track",
			Header(1, 2, 96) + Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 0, 0x00, 0xB1, 0x07, 0x64} + kEnd
				+ Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 0, 0x00, 0x0A, 0x40} + kEnd,
			true, {"header 1 2 96", "track", "short 0 B10764", end, "track", "short 0 B10A40", end}},
		{"running status outlives meta and sysex events",
			OneTrack(Bytes{0x00, 0xD2, 0x10, 0x00, 0xFF, 0x01, 0x00, 0x00, 0xF0, 0x01, 0xF7, 0x00, 0x11} + kEnd), true,
			withHead({"short 0 D210", "meta 0 01 - text=", "sysex 0 F000F7", "short 0 D211", end})},
		{"data byte before any status is passed over", OneTrack(Bytes{0x00, 0x05, 0xC0, 0x01} + kEnd), true,
			withHead({"short 5 C001", end})},
		{"system exclusive", OneTrack(Bytes{0x00, 0xF0, 0x04, 0x7D, 0x01, 0x02, 0xF7} + kEnd), true,
			withHead({"sysex 0 F07D0102F7", end})},
		{"system exclusive escape", OneTrack(Bytes{0x00, 0xF7, 0x02, 0xF8, 0xFA} + kEnd), true,
			withHead({"sysex 0 F000F7", end})},
		{"system exclusive continued later", OneTrack(Bytes{0x00, 0xF0, 0x02, 0x7D, 0x01, 0x00, 0xF7, 0x02, 0x02, 0xF7} + kEnd),
			true, withHead({"sysex 0 F000F7", "sysex 0 F000F7", end})},
		{"system exclusive longer than the data", OneTrack(Bytes{0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0x7D, 0xF7}), false, head},
		{"meta longer than the data", OneTrack(Bytes{0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'a'}), false, head},
		{"meta without type", OneTrack(Bytes{0x00, 0xFF}), false, head},
		{"tempo", OneTrack(Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20} + kEnd), true,
			withHead({"meta 0 51 07A120 tempo=500000", end})},
		{"short tempo", OneTrack(Bytes{0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1} + kEnd), true,
			withHead({"meta 0 51 07A1 tempo=0", end})},
		{"short time signature", OneTrack(Bytes{0x00, 0xFF, 0x58, 0x03, 0x04, 0x02, 0x18} + kEnd), true,
			withHead({"meta 0 58 040218 numerator=0 denominator=1 clocks=0 notated=0", end})},
		{"end of track with data", OneTrack(Bytes{0x00, 0xFF, 0x2F, 0x01, 0x7F}), true, withHead({"meta 0 2F 7F"})},
		{"second data byte of 0x80", OneTrack(Bytes{0x00, 0x90, 0x3C, 0x80} + kEnd), false, head},
		{"first data byte of 0xFF", OneTrack(Bytes{0x00, 0xC0, 0xFF} + kEnd), false, head},
		{"data byte of 0x80 in running status", OneTrack(Bytes{0x00, 0x90, 0x3C, 0x40, 0x00, 0x3C, 0x90} + kEnd), false,
			withHead({"short 0 903C40"})},
		{"song position in a track", OneTrack(Bytes{0x00, 0xF2, 0x00, 0x10} + kEnd), false, head},
		{"timing clock in a track", OneTrack(Bytes{0x00, 0xF8} + kEnd), false, head},
		{"channel event cut short", OneTrack(Bytes{0x00, 0xE0, 0x00}), false, head},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		CSmfEventLog reader(c.file);
		// Both the result and the exact lines are checked, so a failing case must also report
		// precisely what came before the failure.
		EXPECT_EQ(reader.Read(), c.ok);
		EXPECT_EQ(reader.mLines, c.lines);
	}
}

TEST(SmfReader, HugeLengthsAreAskedForInBoundedBlocks)
{
	// A length field of 256 MiB over a few bytes of data must not make the reader
	// ask its source for (and so hold) all of it at once.
	const Bytes cases[] = {
		OneTrack(Bytes{0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0x7D, 0xF7}),
		OneTrack(Bytes{0x00, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0x7D}),
		Header(0, 1, 96) + Bytes{'J', 'U', 'N', 'K', 0xFF, 0xFF, 0xFF, 0xFF, 0},
	};
	// Each of these files declares a length about 256 MiB long: a system exclusive, a meta event
	// and a foreign chunk.
	for (const Bytes& file : cases) {
		CSmfEventLog reader(file);
		EXPECT_FALSE(reader.Read());
		// Reading must fail at the end of the data after asking in blocks of at most 64 KiB.
		EXPECT_LE(reader.mLargestRequest, 64 * 1024);
	}
}

TEST(SmfReader, ReadStartsOverEachTime)
{
	// A single note-on, so the run holds a header, a track, a short message and an end of track.
	CSmfEventLog reader(OneTrack(Bytes{0x00, 0x93, 0x3C, 0x64} + kEnd));
	ASSERT_TRUE(reader.Read());
	const std::vector<std::string> first = reader.mLines;
	reader.mLines.clear();
	// The second Read over the same reader must report the same lines, so nothing from the first
	// pass (position, running status) carries over.
	ASSERT_TRUE(reader.Read());
	EXPECT_EQ(reader.mLines, first);
}

} // namespace
