/*
 * Checks that the standard MIDI file helpers in CSmf keep their fields as raw big-endian bytes and
 * read them back. The header chunk tests set format, track count and division, then load a raw
 * 14-byte image to show signed 16-bit reads and the SMPTE form of the division. The track chunk
 * test does the same for the 8-byte track header. The meta event tests write each typed view into
 * mData and read it back, and expect data shorter than a view's layout to read as zero.
 */
#include "Library/ML/Com/Smf.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;
using ML::CSmf;

TEST(SmfHeaderChunk, FieldsAreBigEndian)
{
	CSmf::CHeaderChunk chunk;
	// A default header is the MThd tag, length 6, format 0, zero tracks and 96 ticks per quarter
	// note.
	EXPECT_EQ(chunk.GetData(), (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0, 0, 96}));
	chunk.SetFormat(1);
	chunk.SetTrackCount(0x0102);
	// 0x12345678 is cut to 0x5678, whose top bit is clear, so the division stays in ticks rather
	// than SMPTE form.
	chunk.SetDivision(0x12345678); // only the low 16 bits
	EXPECT_EQ(chunk.GetData(), (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 1, 2, 0x56, 0x78}));
	EXPECT_EQ(chunk.GetDivision(), 0x5678);
	EXPECT_FALSE(chunk.IsDivisionSmpte());

	// SetData still accepts a stored length of 0x106 (262); only IsLengthValid reports it. 0xFFFE
	// reads as -2 and 0x8000 as -32768 because the fields are signed.
	ASSERT_TRUE(chunk.SetData({'M', 'T', 'h', 'd', 0, 0, 1, 6, 0xFF, 0xFE, 0x80, 0x00, 0xE7, 0x28}));
	EXPECT_TRUE(chunk.IsChunkTypeValid());
	EXPECT_FALSE(chunk.IsLengthValid());
	EXPECT_EQ(chunk.GetFormat(), -2);
	EXPECT_EQ(chunk.GetTrackCount(), -32768);
	// The high division byte 0xE7 is -25 as a signed byte, which gives SMPTE format 25 and 0x28 =
	// 40 subframe ticks.
	EXPECT_TRUE(chunk.IsDivisionSmpte());
	EXPECT_EQ(chunk.GetSmpteFormat(), 25);
	EXPECT_EQ(chunk.GetSmpteDivision(), 40);

	// Images of 13 or 15 bytes are refused and the previous contents stay, as the format check
	// after them shows.
	EXPECT_FALSE(chunk.SetData(Bytes(13, 0)));
	EXPECT_FALSE(chunk.SetData(Bytes(15, 0)));
	EXPECT_EQ(chunk.GetFormat(), -2);
	chunk.Initialize();
	EXPECT_EQ(chunk.GetData(), CSmf::CHeaderChunk().GetData());
}

TEST(SmfHeaderChunk, SmpteDivision)
{
	struct Case {
		std::int16_t frames;
		unsigned char byte;
	};
	// Each byte is the negated frame rate in two's complement, for example -24 = 0xE8 and -30 =
	// 0xE2.
	const Case cases[] = {{24, 0xE8}, {25, 0xE7}, {29, 0xE3}, {30, 0xE2}};
	for (const Case& c : cases) {
		CSmf::CHeaderChunk chunk;
		ASSERT_TRUE(chunk.SetSmpteFormat(c.frames));
		ASSERT_TRUE(chunk.SetSmpteDivision(80));
		EXPECT_EQ(chunk.GetData()[12], c.byte);
		EXPECT_EQ(chunk.GetData()[13], 80);
		EXPECT_TRUE(chunk.IsDivisionSmpte());
		EXPECT_EQ(chunk.GetSmpteFormat(), c.frames);
	}
	CSmf::CHeaderChunk chunk;
	// The division must fit in one unsigned byte, and frame counts of 0 and 129 are refused. The
	// check at the end expects failed setters to leave the bytes untouched.
	EXPECT_FALSE(chunk.SetSmpteDivision(256));
	EXPECT_FALSE(chunk.SetSmpteDivision(-1));
	EXPECT_FALSE(chunk.SetSmpteFormat(0));
	EXPECT_FALSE(chunk.SetSmpteFormat(129));
	EXPECT_EQ(chunk.GetData(), CSmf::CHeaderChunk().GetData());
}

TEST(SmfTrackChunk, Fields)
{
	CSmf::CTrackChunk chunk;
	EXPECT_EQ(chunk.GetData(), (Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 0}));
	chunk.SetLength(0xFFFFFFFE);
	EXPECT_EQ(chunk.GetData(), (Bytes{'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFE}));
	EXPECT_EQ(chunk.GetLength(), 0xFFFFFFFEu);
	// A tag with an uppercase K is still stored and only flagged by IsChunkTypeValid. The length
	// bytes 0,0,1,0 read as 256.
	ASSERT_TRUE(chunk.SetData({'M', 'T', 'r', 'K', 0, 0, 1, 0}));
	EXPECT_FALSE(chunk.IsChunkTypeValid());
	EXPECT_EQ(chunk.GetLength(), 256u);
	EXPECT_FALSE(chunk.SetData(Bytes(7, 0)));
}

TEST(SmfMetaEvent, TypedViewsRoundTrip)
{
	CSmf::CMetaEvent event;
	EXPECT_EQ(event.mType, -1);
	event.mType = 0x51;

	// 500000 microseconds per quarter note is 0x07A120, packed into three bytes. The setter leaves
	// mType alone.
	event.SetTempo(500000);
	EXPECT_EQ(event.mData, (Bytes{0x07, 0xA1, 0x20}));
	EXPECT_EQ(event.GetTempo(), 500000);
	EXPECT_EQ(event.mType, 0x51);

	event.SetSequenceNumber(-2);
	EXPECT_EQ(event.mData, (Bytes{0xFF, 0xFE}));
	EXPECT_EQ(event.GetSequenceNumber(), -2);

	// Text setters store the raw characters, so any text getter, GetMarker here, reads back what
	// SetTrackName wrote.
	event.SetTrackName("Kit");
	EXPECT_EQ(event.mData, (Bytes{'K', 'i', 't'}));
	EXPECT_EQ(event.GetMarker(), "Kit");

	event.SetMidiChannelPrefix(9);
	EXPECT_EQ(event.mData, (Bytes{9}));

	event.SetSmpteOffset({0x61, 59, 58, 29, 99});
	EXPECT_EQ(event.mData, (Bytes{0x61, 59, 58, 29, 99}));
	EXPECT_EQ(event.GetSmpteOffset().mFractionalFrames, 99);

	event.SetTimeSignature({7, 3, 12, 8});
	EXPECT_EQ(event.mData, (Bytes{7, 3, 12, 8}));
	EXPECT_EQ(event.GetTimeSignature().mDenominator, 3);

	// A signed sharps count of -3 is stored as the byte 0xFD.
	event.SetKeySignature({-3, 1});
	EXPECT_EQ(event.mData, (Bytes{0xFD, 1}));
	EXPECT_EQ(event.GetKeySignature().mSharps, -3);
	EXPECT_EQ(event.GetKeySignature().mMinor, 1);

	event.Initialize();
	EXPECT_EQ(event.mType, -1);
	EXPECT_TRUE(event.mData.empty());
}

TEST(SmfMetaEvent, ShortDataReadsAsZero)
{
	// A file may put fewer bytes in an event than its kind lays out.
	for (std::size_t size = 0; size < 5; ++size) {
		SCOPED_TRACE(size);
		CSmf::CMetaEvent event;
		// Filling with 0x7F makes a getter that read a partial layout return something nonzero.
		// Each getter needs its full layout: 1 byte for the channel prefix, 2 for sequence number
		// and key signature, 3 for tempo, 4 for time signature and 5 for the SMPTE offset.
		event.mData.assign(size, 0x7F);
		if (size < 2) {
			EXPECT_EQ(event.GetSequenceNumber(), 0);
			EXPECT_EQ(event.GetKeySignature().mSharps, 0);
		}
		if (size < 1) {
			EXPECT_EQ(event.GetMidiChannelPrefix(), 0);
		}
		if (size < 3) {
			EXPECT_EQ(event.GetTempo(), 0);
		}
		if (size < 4) {
			EXPECT_EQ(event.GetTimeSignature().mNumerator, 0);
			EXPECT_EQ(event.GetTimeSignature().mDenominator, 0);
		}
		EXPECT_EQ(event.GetSmpteOffset().mHours, 0);
		EXPECT_EQ(event.GetSmpteOffset().mFrames, 0);
	}
}

} // namespace
