/*
 * Tests for CShortMessage, a channel or system message of up to three bytes. The status byte is
 * split into kind and channel below 0xF0, and the wire form keeps only as many bytes as the status
 * kind takes. Setters refuse bytes that break the rules and leave the message as it was, while
 * constructors given bad input produce an empty message.
 */
#include "Library/ML/Com/ShortMessage.h"

#include "Tests/Library/ML/TextSink.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;

TEST(ShortMessage, StatusAndChannel)
{
	const ML::CShortMessage note(Bytes{0x93, 0x3C, 0x64});
	unsigned char status = 0, channel = 0xAA, first = 0, second = 0;
	// 0x93 splits into status 0x90 and channel 3. The data bytes are returned as given.
	note.Get(status, channel, first, second);
	EXPECT_EQ(status, 0x90);
	EXPECT_EQ(channel, 3);
	EXPECT_EQ(first, 0x3C);
	EXPECT_EQ(second, 0x64);

	// From 0xF0 on there is no channel: the output is left alone.
	const ML::CShortMessage clock(Bytes{0xF8});
	channel = 0xAA;
	clock.GetStatus(status, channel);
	EXPECT_EQ(status, 0xF8);
	EXPECT_EQ(channel, 0xAA);

	// The four-argument form takes status, channel, first and second. The channel 0x0F is ORed
	// into 0xB0 to give 0xBF.
	const ML::CShortMessage built(0xB0, 0x0F, 0x07, 0x64);
	EXPECT_EQ(built.mStatus, 0xBF);
	EXPECT_EQ(built.Get(), (Bytes{0xBF, 0x07, 0x64}));
}

TEST(ShortMessage, WireFormTakesTheBytesOfItsKind)
{
	struct Case {
		Bytes in;
		Bytes wire;
	};
	// Note off, note on, poly pressure, control change, pitch bend (8x, 9x, Ax, Bx, Ex) and song
	// position F2 take three bytes. Program change, channel pressure (Cx, Dx), F1 and F3 take two.
	// F6, FE and F0 take one. Any surplus input bytes are dropped.
	const Case cases[] = {
		{{0x85, 0x3C, 0x40}, {0x85, 0x3C, 0x40}},
		{{0x9F, 0x3C, 0x40}, {0x9F, 0x3C, 0x40}},
		{{0xA0, 0x3C, 0x40}, {0xA0, 0x3C, 0x40}},
		{{0xB2, 0x07, 0x64}, {0xB2, 0x07, 0x64}},
		{{0xC5, 0x10, 0x22}, {0xC5, 0x10}},
		{{0xD1, 0x50, 0x22}, {0xD1, 0x50}},
		{{0xE0, 0x00, 0x40}, {0xE0, 0x00, 0x40}},
		{{0xF1, 0x15, 0x22}, {0xF1, 0x15}},
		{{0xF2, 0x00, 0x10}, {0xF2, 0x00, 0x10}},
		{{0xF3, 0x05, 0x22}, {0xF3, 0x05}},
		{{0xF6, 0x01, 0x02}, {0xF6}},
		{{0xFE}, {0xFE}},
		{{0xF0, 0x7D}, {0xF0}},
		{{}, {}}, // an empty message has no wire form
	};
	for (const Case& c : cases) {
		EXPECT_EQ(ML::CShortMessage(c.in).Get(), c.wire);
	}
}

TEST(ShortMessage, BytesOutsideTheRulesAreRefused)
{
	ML::CShortMessage message(0x90, 0x3C, 0x40);
	const ML::CShortMessage before = message;

	// Refused in turn: data bytes with bit 7 set, a first byte without bit 7, a status that
	// already carries a channel when one is given apart, a channel above 15, and single setters
	// with out-of-range bytes. After all of them the message must equal its copy.
	EXPECT_FALSE(message.Set(Bytes{0x90, 0x80, 0x00}));
	EXPECT_FALSE(message.Set(Bytes{0x90, 0x3C, 0xFF}));
	EXPECT_FALSE(message.Set(Bytes{0x40, 0x3C, 0x40})); // no status bit
	EXPECT_FALSE(message.Set(0x91, 0x01, 0x3C, 0x40)); // status with a channel already
	EXPECT_FALSE(message.Set(0x90, 0x10, 0x3C, 0x40)); // channel above 15
	EXPECT_FALSE(message.SetStatus(0x7F));
	EXPECT_FALSE(message.Set1st(0x80));
	EXPECT_FALSE(message.Set2nd(0xC0));
	EXPECT_EQ(message, before);

	// A constructor cannot refuse, so it leaves the message empty.
	EXPECT_EQ(ML::CShortMessage(Bytes{0x90, 0xBC, 0x40}), ML::CShortMessage());
	EXPECT_EQ(ML::CShortMessage(0x90, 0x3C, 0x80).mStatus, 0);

	// SetStatus with a channel sets 0x82 and keeps both data bytes.
	EXPECT_TRUE(message.SetStatus(0x80, 0x02));
	EXPECT_TRUE(message.Set2nd(0x00));
	EXPECT_EQ(message.Get(), (Bytes{0x82, 0x3C, 0x00}));
	// Initialize returns the message to the same state as a default-constructed one.
	message.Initialize();
	EXPECT_EQ(message, ML::CShortMessage());
}

TEST(ShortMessage, DumpWritesOneLine)
{
	MLTest::CTextSink sink;
	ML::CShortMessage(Bytes{0xC5, 0x10}).Dump(sink);
	// One write holds the wire bytes, each followed by a space, and then a newline.
	EXPECT_EQ(sink.mWrites, std::vector<std::string>{"C5 10 \n"});
}

} // namespace
