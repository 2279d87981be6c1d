/*
 * Keeps a whole system-exclusive message and guards its framing. Set and SetData, which replace
 * the bytes, and SetInnerByte, which changes one byte, each check the result first; on failure
 * they return false and leave the message unchanged. The fixed-position accessors for manufacturer
 * id, device id and sub ids all go through GetInnerByte and SetInnerByte, which reach only the
 * bytes strictly between F0 and F7.
 */
#include "Library/ML/Com/LongMessage.h"

#include "Library/GT/Com/FormatString.h"
#include "Library/GT/Com/TextOut.h"

#include <algorithm>

namespace ML {

namespace {

bool AreDataBytes(const std::vector<unsigned char>& bytes)
{
	return std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return (b & 0x80) == 0; });
}

} // namespace

CLongMessage::CLongMessage()
{
	// During base construction this call always runs CLongMessage::Initialize, even when the
	// object being built is a derived class.
	Initialize();
}

void CLongMessage::Initialize()
{
	mMessage = {0xF0, 0x00, 0xF7};
}

bool CLongMessage::IsFramed(const std::vector<unsigned char>& bytes)
{
	// The shortest accepted message is F0, one inner byte, F7.
	if (bytes.size() < 3 || bytes.front() != 0xF0 || bytes.back() != 0xF7) {
		return false;
	}
	return std::all_of(bytes.begin() + 1, bytes.end() - 1, [](unsigned char b) { return (b & 0x80) == 0; });
}

bool CLongMessage::Set(const std::vector<unsigned char>& bytes)
{
	if (!IsFramed(bytes)) {
		return false;
	}
	mMessage = bytes;
	return true;
}

const std::vector<unsigned char>& CLongMessage::Get() const
{
	return mMessage;
}

bool CLongMessage::SetData(const std::vector<unsigned char>& data)
{
	if (!AreDataBytes(data)) {
		return false;
	}
	std::vector<unsigned char> message;
	// F0, the manufacturer id and F7 add three bytes to the data.
	message.reserve(data.size() + 3);
	message.push_back(0xF0);
	// The current manufacturer id is kept, and everything after it, the device id included, is
	// replaced by data. On the initial F0 00 F7 that id is 00.
	message.push_back(GetVenderId());
	message.insert(message.end(), data.begin(), data.end());
	message.push_back(0xF7);
	mMessage = std::move(message);
	return true;
}

std::vector<unsigned char> CLongMessage::GetData() const
{
	// The framing guarantees at least three bytes.
	return std::vector<unsigned char>(mMessage.begin() + 2, mMessage.end() - 1);
}

std::size_t CLongMessage::GetDataSize() const
{
	// This matches GetData: the size minus F0, manufacturer id and F7, which is 0 for F0 00 F7.
	return mMessage.size() - 3;
}

unsigned char CLongMessage::GetInnerByte(std::size_t index) const
{
	// Inner indexes run from 1 to size - 2. On a three-byte message only index 1 exists, so the
	// device id at index 2 reads as 0.
	return index >= 1 && index + 1 < mMessage.size() ? mMessage[index] : 0;
}

bool CLongMessage::SetInnerByte(std::size_t index, unsigned char value)
{
	// The byte must already exist; this method never grows the message.
	if ((value & 0x80) != 0 || index < 1 || index + 1 >= mMessage.size()) {
		return false;
	}
	mMessage[index] = value;
	return true;
}

unsigned char CLongMessage::GetVenderId() const { return GetInnerByte(1); }
bool CLongMessage::SetVenderId(unsigned char id) { return SetInnerByte(1, id); }
unsigned char CLongMessage::GetDeviceId() const { return GetInnerByte(2); }
bool CLongMessage::SetDeviceId(unsigned char id) { return SetInnerByte(2, id); }
unsigned char CLongMessage::GetSubId1() const { return GetInnerByte(3); }
bool CLongMessage::SetSubId1(unsigned char id) { return SetInnerByte(3, id); }
unsigned char CLongMessage::GetSubId2() const { return GetInnerByte(4); }
bool CLongMessage::SetSubId2(unsigned char id) { return SetInnerByte(4, id); }

void CLongMessage::Dump(GT::ITextOut& out) const
{
	std::string text = GT::FormatString("%02X\n", mMessage.front());
	text += "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F\n";
	const std::size_t innerCount = mMessage.size() - 2;
	for (std::size_t i = 0; i < innerCount; ++i) {
		text += GT::FormatString("%02X ", mMessage[i + 1]);
		// Sixteen inner bytes are printed per row, under the +0 to +F header; a partial last row
		// gets its line break below.
		if ((i + 1) % 16 == 0) {
			text += "\n";
		}
	}
	if (innerCount % 16 != 0) {
		text += "\n";
	}
	text += GT::FormatString("%02X\n", mMessage.back());
	out.Write(text);
}

} // namespace ML
