/*
 * Tests for CLongMessage, a system-exclusive message kept whole from F0 to F7. Set accepts only
 * framed bytes whose inner bytes all lack bit 7, and a refused call leaves the default F0 00 F7.
 * The id getters and setters read fixed positions after F0, refuse when the message is too short,
 * and never grow it.
 */
#include "Library/ML/Com/LongMessage.h"

#include "Tests/Library/ML/TextSink.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;

TEST(LongMessage, SetTakesOnlyFramedMessages)
{
	struct Case {
		Bytes bytes;
		bool ok;
	};
	const Case cases[] = {
		{{0xF0, 0x7D, 0x10, 0x01, 0x02, 0xF7}, true},
		{{0xF0, 0x00, 0xF7}, true},
		{{0xF0, 0x7D, 0x10, 0x80, 0xF7}, false}, // inner byte with bit 7
		{{0xF0, 0x7D, 0x00}, false}, // no F7
		{{0xF0, 0xF7}, false}, // too short
		{{0xF7, 0x7D, 0xF7}, false},
		{{}, false},
	};
	for (const Case& c : cases) {
		ML::CLongMessage message;
		EXPECT_EQ(message.Set(c.bytes), c.ok);
		// A refused Set leaves a fresh message at its default, F0 00 F7.
		EXPECT_EQ(message.Get(), c.ok ? c.bytes : Bytes({0xF0, 0x00, 0xF7}));
	}
}

TEST(LongMessage, Accessors)
{
	ML::CLongMessage message;
	ASSERT_TRUE(message.Set({0xF0, 0x7D, 0x10, 0x01, 0x02, 0xF7}));
	// The data is every inner byte after the vendor id: 0x10, 0x01, 0x02. By position, the device
	// id is byte 2, sub id 1 is byte 3 and sub id 2 is byte 4.
	EXPECT_EQ(message.GetDataSize(), 3u);
	EXPECT_EQ(message.GetData(), (Bytes{0x10, 0x01, 0x02}));
	EXPECT_EQ(message.GetVenderId(), 0x7D);
	EXPECT_EQ(message.GetDeviceId(), 0x10);
	EXPECT_EQ(message.GetSubId1(), 0x01);
	EXPECT_EQ(message.GetSubId2(), 0x02);

	// The setters refuse any byte with bit 7 set, since such a byte would end the message or break
	// its framing.
	EXPECT_FALSE(message.SetVenderId(0x80));
	EXPECT_FALSE(message.SetSubId2(0xF7));
	EXPECT_TRUE(message.SetDeviceId(0x11));
	EXPECT_EQ(message.Get(), (Bytes{0xF0, 0x7D, 0x11, 0x01, 0x02, 0xF7}));

	// A message too short for an id neither reads past its end nor grows.
	ML::CLongMessage empty;
	EXPECT_EQ(empty.GetDeviceId(), 0);
	EXPECT_EQ(empty.GetSubId2(), 0);
	EXPECT_FALSE(empty.SetSubId1(0x01));
	EXPECT_EQ(empty.Get(), (Bytes{0xF0, 0x00, 0xF7}));
	EXPECT_EQ(empty.GetDataSize(), 0u);
	EXPECT_TRUE(empty.GetData().empty());
}

TEST(LongMessage, SetDataKeepsTheManufacturer)
{
	ML::CLongMessage message;
	// SetData replaces everything after the vendor id and keeps the vendor id as it is. On the
	// default message that keeps 0x00.
	EXPECT_TRUE(message.SetData({0x12, 0x34}));
	EXPECT_EQ(message.Get(), (Bytes{0xF0, 0x00, 0x12, 0x34, 0xF7}));
	ASSERT_TRUE(message.SetVenderId(0x7D));
	EXPECT_TRUE(message.SetData({0x01}));
	EXPECT_EQ(message.Get(), (Bytes{0xF0, 0x7D, 0x01, 0xF7}));
	// An F7 inside the data is refused, and the bytes stay as they were.
	EXPECT_FALSE(message.SetData({0x01, 0xF7}));
	EXPECT_EQ(message.Get(), (Bytes{0xF0, 0x7D, 0x01, 0xF7}));
	message.Initialize();
	EXPECT_EQ(message.Get(), (Bytes{0xF0, 0x00, 0xF7}));
}

TEST(LongMessage, DumpListsInnerBytesSixteenToALine)
{
	Bytes bytes{0xF0};
	// 17 inner bytes, 0x00 to 0x10: sixteen fill the first row and the seventeenth begins a second
	// row.
	for (unsigned char b = 0; b < 17; ++b) {
		bytes.push_back(b);
	}
	bytes.push_back(0xF7);
	ML::CLongMessage message;
	ASSERT_TRUE(message.Set(bytes));
	MLTest::CTextSink sink;
	message.Dump(sink);
	ASSERT_EQ(sink.mWrites.size(), 1u);
	// F0 and F7 get lines of their own. Each inner byte is followed by a space, and every row ends
	// with a newline.
	EXPECT_EQ(sink.mWrites[0],
		"F0\n"
		"+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F\n"
		"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n"
		"10 \n"
		"F7\n");
}

} // namespace
