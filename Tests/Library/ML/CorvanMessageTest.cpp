/*
 * Tests for CCorvanMessage, a CLongMessage whose bytes are split by a part table into device id,
 * model id, command, address, data and checksum parts. The setters rebuild the bytes and the table
 * together and refuse any part that would break framing. Parse fills both from raw bytes when
 * given the address length, and SetCheckSum is a separate call that writes the checksum part.
 * ExpectPartsCoverMessage checks after each change that the parts laid end to end rebuild the
 * whole message.
 */
#include "Library/ML/Com/CorvanMessage.h"

#include "Tests/Library/ML/TextSink.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using Bytes = std::vector<unsigned char>;
using ML::CCorvanMessage;

// The part table must describe the bytes: parts follow one another from the device id
// to the byte before F7.
void ExpectPartsCoverMessage(const CCorvanMessage& message)
{
	// Only F0 and the vendor id stand outside the parts. Every target from 0 to TargetCount - 1 is
	// appended in order, then F7, and the result must equal Get() byte for byte.
	Bytes joined{0xF0, message.GetVenderId()};
	for (std::int32_t i = 0; i < CCorvanMessage::TargetCount; ++i) {
		const Bytes part = message.GetTarget(i);
		joined.insert(joined.end(), part.begin(), part.end());
	}
	joined.push_back(0xF7);
	EXPECT_EQ(joined, message.Get());
}

TEST(CorvanMessage, NewMessageIsADt1Head)
{
	const CCorvanMessage message;
	// A fresh message has device id 0x7F, the model id, the DT1 command 0x12 and nothing else.
	// There is no checksum byte, and GetCheckSum still reports 0xFF.
	EXPECT_EQ(message.Get(), (Bytes{0xF0, CCorvanMessage::kVenderId, 0x7F, CCorvanMessage::kModelId, 0x12, 0xF7}));
	EXPECT_EQ(message.GetDeviceId(), 0x7F);
	EXPECT_EQ(message.GetCommand(), CCorvanMessage::CommandDt1());
	EXPECT_EQ(message.GetAddressSize(), 0);
	EXPECT_EQ(message.GetDataSize(), 0u);
	EXPECT_EQ(message.GetCheckSum(), 0xFF);
	ExpectPartsCoverMessage(message);
}

TEST(CorvanMessage, CheckSumMakesTheSumAMultipleOf128)
{
	CCorvanMessage message;
	const Bytes address{0x10, 0x00, 0x7F, 0x21};
	ASSERT_TRUE(message.SetAddress(address));
	ASSERT_TRUE(message.SetData({0x55}));
	EXPECT_EQ(message.GetCheckSum(), 0xFF); // not updated by the setters
	message.SetCheckSum();
	const unsigned char checkSum = message.GetCheckSum();
	ASSERT_NE(checkSum, 0xFF);
	// Only the address, data and checksum bytes count in the sum. Here 0x10 + 0x00 + 0x7F + 0x21 +
	// 0x55 = 261, and 261 mod 128 = 5, so the checksum is 128 - 5 = 123 (0x7B), making 384 = 3 ×
	// 128.
	EXPECT_EQ((std::accumulate(address.begin(), address.end(), 0) + 0x55 + checkSum) % 128, 0);
	// The checksum sits just before F7.
	EXPECT_EQ(message.Get()[message.Get().size() - 2], checkSum);
	EXPECT_EQ(message.Get().back(), 0xF7);
	ExpectPartsCoverMessage(message);

	// Changing the data and setting the checksum again replaces it, not adds one.
	ASSERT_TRUE(message.SetData({0x01, 0x02, 0x03}));
	message.SetCheckSum();
	// 2 (F0 and vendor) + 1 device + 1 model + 1 command + 4 address + 3 data + 1 checksum + 1 F7
	// = 14 bytes, so exactly one checksum byte is present.
	EXPECT_EQ(message.Get().size(), 2u + 1 + 1 + 1 + 4 + 3 + 1 + 1);
	ExpectPartsCoverMessage(message);

	CCorvanMessage bare;
	// With no address and no data, SetCheckSum adds no byte. The message stays at its 6 bytes and
	// CheckSum() reports 0xFF.
	bare.SetCheckSum();
	EXPECT_EQ(bare.Get().size(), 6u);
	EXPECT_EQ(bare.CheckSum(), 0xFF);
}

TEST(CorvanMessage, SetTargetRefusesWhatWouldBreakTheMessage)
{
	CCorvanMessage message;
	const Bytes before = message.Get();
	// Refused in turn: an address byte with bit 7 set, a data byte F7, an empty model id, an empty
	// command, and target indexes -1 and TargetCount. None of the failures alters the bytes.
	EXPECT_FALSE(message.SetAddress({0x10, 0x80}));
	EXPECT_FALSE(message.SetData({0xF7}));
	EXPECT_FALSE(message.SetModelId({}));
	EXPECT_FALSE(message.SetCommand({}));
	EXPECT_FALSE(message.SetTarget(-1, {0x01}));
	EXPECT_FALSE(message.SetTarget(CCorvanMessage::TargetCount, {0x01}));
	EXPECT_TRUE(message.GetTarget(7).empty());
	EXPECT_EQ(message.Get(), before);

	// A two-byte model id is accepted, and the part table must shift the parts after it by one
	// byte.
	EXPECT_TRUE(message.SetModelId({0x00, 0x41}));
	EXPECT_TRUE(message.SetCommand(CCorvanMessage::CommandRq1()));
	EXPECT_TRUE(message.SetDeviceId(0x10));
	EXPECT_EQ(message.GetModelIdSize(), 2);
	EXPECT_EQ(message.GetDeviceId(), 0x10);
	ExpectPartsCoverMessage(message);

	// Plain bytes set through the base leave a part table that no longer fits; the
	// parts then refuse rather than reach past the bytes.
	ASSERT_TRUE(message.SetAddress({1, 2, 3, 4, 5, 6, 7, 8}));
	// Set through the base replaces the bytes with 7 of them. The part table still counts an
	// 8-byte address, which now reaches past F7.
	ASSERT_TRUE(message.CLongMessage::Set({0xF0, 0x7D, 0x10, 0x41, 0x12, 0x00, 0xF7}));
	EXPECT_FALSE(message.SetData({0x01}));
	EXPECT_TRUE(message.GetData().empty());
	EXPECT_EQ(message.Get(), (Bytes{0xF0, 0x7D, 0x10, 0x41, 0x12, 0x00, 0xF7}));
}

TEST(CorvanMessage, Parse)
{
	struct Case {
		const char* what;
		Bytes bytes;
		std::int32_t addressSize;
		bool ok;
		Bytes model, command, address, data;
		unsigned char checkSum;
	};
	// addressSize is given because the bytes do not encode the address length. Everything after
	// the address and before the last inner byte is data, and that last byte is the checksum. It
	// is not verified: in "no address, data", 0x05 + 0x06 + 0x70 = 123, not a multiple of 128, and
	// the case still parses.
	const Case cases[] = {
		{"DT1", {0xF0, 0x7D, 0x10, 0x41, 0x12, 0x01, 0x02, 0x03, 0x04, 0x55, 0x21, 0xF7}, 4, true, {0x41}, {0x12},
			{0x01, 0x02, 0x03, 0x04}, {0x55}, 0x21},
		{"two-byte model id", {0xF0, 0x7D, 0x10, 0x00, 0x41, 0x11, 0x01, 0x02, 0x7D, 0xF7}, 2, true, {0x00, 0x41}, {0x11},
			{0x01, 0x02}, {}, 0x7D},
		{"no address, no data", {0xF0, 0x7D, 0x10, 0x41, 0x12, 0xF7}, 0, true, {0x41}, {0x12}, {}, {}, 0xFF},
		{"no address, data", {0xF0, 0x7D, 0x10, 0x41, 0x12, 0x05, 0x06, 0x70, 0xF7}, 0, true, {0x41}, {0x12}, {},
			{0x05, 0x06}, 0x70},
		{"too short", {0xF0, 0x7D, 0x10, 0xF7}, 0, false, {}, {}, {}, {}, 0},
		{"not framed", {0xF0, 0x7D, 0x10, 0x41, 0x12, 0x90, 0xF7}, 0, false, {}, {}, {}, {}, 0},
		{"model id runs to the end", {0xF0, 0x7D, 0x10, 0x00, 0x00, 0x41, 0xF7}, 0, false, {}, {}, {}, {}, 0},
		{"no command", {0xF0, 0x7D, 0x10, 0x41, 0x00, 0x00, 0xF7}, 0, false, {}, {}, {}, {}, 0},
		{"address longer than the message", {0xF0, 0x7D, 0x10, 0x41, 0x12, 0x01, 0x02, 0xF7}, 4, false, {}, {}, {}, {}, 0},
		{"negative address size", {0xF0, 0x7D, 0x10, 0x41, 0x12, 0x01, 0x02, 0xF7}, -1, false, {}, {}, {}, {}, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		CCorvanMessage message;
		// An address is set first, so a refused Parse can be seen to keep both the old bytes and
		// the old part table.
		ASSERT_TRUE(message.SetAddress({0x7F}));
		const CCorvanMessage before = message;
		// addressSize is -1 in the last case, and that must be refused rather than read as a
		// length.
		ASSERT_EQ(message.Parse(c.bytes, c.addressSize), c.ok);
		if (!c.ok) {
			EXPECT_EQ(message.Get(), before.Get());
			EXPECT_EQ(message.GetAddress(), before.GetAddress());
			continue;
		}
		// The device id is 0x10 in every accepted case, so it is checked here and not per case.
		EXPECT_EQ(message.Get(), c.bytes);
		EXPECT_EQ(message.GetDeviceId(), 0x10);
		EXPECT_EQ(message.GetModelId(), c.model);
		EXPECT_EQ(message.GetCommand(), c.command);
		EXPECT_EQ(message.GetAddress(), c.address);
		EXPECT_EQ(message.GetData(), c.data);
		EXPECT_EQ(message.GetCheckSum(), c.checkSum);
		ExpectPartsCoverMessage(message);
	}
}

TEST(CorvanMessage, DumpAlignsDataOnTheAddress)
{
	CCorvanMessage message;
	// The address ends in 0x0E, so the first data byte falls in column +E. 0x0A and 0x0B fill +E
	// and +F, and 0x0C starts the next row.
	ASSERT_TRUE(message.SetAddress({0x01, 0x0E}));
	ASSERT_TRUE(message.SetData({0x0A, 0x0B, 0x0C}));
	message.SetCheckSum();
	MLTest::CTextSink sink;
	message.Dump(sink);
	ASSERT_EQ(sink.mWrites.size(), 1u);
	// The first row holds the head up to the address. The checksum 0x50 comes from 0x01 + 0x0E +
	// 0x0A + 0x0B + 0x0C = 48 and 128 - 48 = 80, and it is written with F7 on the last line.
	EXPECT_EQ(sink.mWrites[0],
		"F0 7D 7F 10 12 01 0E \n"
		"+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F\n"
		"                                          0A 0B \n"
		"0C \n"
		"50 F7\n");
}

} // namespace
