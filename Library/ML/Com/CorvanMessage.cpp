/*
 * Builds, edits and parses a parameter-transfer system-exclusive message held as one byte vector,
 * with a table of offset and length pairs that locates the device id, model id, command, address,
 * data and checksum inside it. Every setter in this class goes through SetTarget, which splices
 * one part and shifts the offsets of each later part, so the table stays in step with the bytes.
 * Parse rebuilds the table from received bytes. CheckSum reads the address and data parts, and
 * SetCheckSum writes the result into the checksum part. Address and data edits leave the checksum
 * stale until SetCheckSum is called.
 */
#include "Library/ML/Com/CorvanMessage.h"

#include "Library/GT/Com/FormatString.h"
#include "Library/GT/Com/TextOut.h"

#include <algorithm>
#include <cstdint>

namespace ML {

CCorvanMessage::CCorvanMessage()
{
	// The base constructor has already run CLongMessage::Initialize, because a virtual call made
	// during construction dispatches to the class being built; this call replaces that three-byte
	// message and sets the part table.
	Initialize();
}

void CCorvanMessage::Initialize()
{
	// Six bytes: F0, the manufacturer id, 0x7F in the device id slot, the model id, the first byte
	// of CommandDt1, and F7.
	mMessage = {0xF0, kVenderId, 0x7F, kModelId, CommandDt1().front(), 0xF7};
	// The one-byte device id, model id and command sit at offsets 2, 3 and 4. Address, data and
	// checksum start empty at offset 5, the F7, so the first SetTarget on any of them inserts its
	// bytes just before F7.
	mTargets = {{{2, 1}, {3, 1}, {4, 1}, {5, 0}, {5, 0}, {5, 0}}};
}

bool CCorvanMessage::IsTargetInside(std::int32_t index) const
{
	if (index < 0 || index >= TargetCount) {
		return false;
	}
	// Offset 0 is the F0, so no part may start there. An empty part may sit at the F7's own
	// offset, which is where an empty address, data or checksum is placed.
	const STarget& target = mTargets[index];
	// A part never reaches into the final F7.
	return target.mOffset >= 1 && target.mLength >= 0
		&& static_cast<std::size_t>(target.mOffset) + static_cast<std::size_t>(target.mLength) < mMessage.size();
}

std::vector<unsigned char> CCorvanMessage::GetTarget(std::int32_t index) const
{
	if (!IsTargetInside(index)) {
		return {};
	}
	const auto begin = mMessage.begin() + mTargets[index].mOffset;
	return std::vector<unsigned char>(begin, begin + mTargets[index].mLength);
}

bool CCorvanMessage::SetTarget(std::int32_t index, const std::vector<unsigned char>& targetBuf)
{
	// A message shorter than six bytes, which the inherited Set can store, cannot hold this table
	// and is refused before any offset is used.
	if (mMessage.size() < 6 || !IsTargetInside(index)) {
		return false;
	}
	// This check comes before the splice, so a refused buffer leaves both the message and the
	// table untouched.
	if (std::any_of(targetBuf.begin(), targetBuf.end(), [](unsigned char b) { return (b & 0x80) != 0; })) {
		return false;
	}
	STarget& target = mTargets[index];
	const auto begin = mMessage.begin() + target.mOffset;
	// Example: on the initial message, SetAddress({0x40, 0x00}) erases nothing at offset 5 and
	// inserts two bytes. The difference is 2, so data and checksum move from offset 5 to 7, and
	// the F7 moves to index 7.
	mMessage.erase(begin, begin + target.mLength);
	mMessage.insert(mMessage.begin() + target.mOffset, targetBuf.begin(), targetBuf.end());
	const std::int32_t difference = static_cast<std::int32_t>(targetBuf.size()) - target.mLength;
	target.mLength = static_cast<std::int32_t>(targetBuf.size());
	// Later parts shift by the change in length, which is negative when a part shrinks; earlier
	// parts are left as they are.
	for (std::int32_t later = index + 1; later < TargetCount; ++later) {
		mTargets[later].mOffset += difference;
	}
	return true;
}

unsigned char CCorvanMessage::GetDeviceId() const
{
	// A device id part of length 0 has no byte to read, so 0 is answered.
	if (!IsTargetInside(TargetDeviceId) || mTargets[TargetDeviceId].mLength < 1) {
		return 0;
	}
	return mMessage[mTargets[TargetDeviceId].mOffset];
}

bool CCorvanMessage::SetDeviceId(unsigned char id)
{
	return SetTarget(TargetDeviceId, {id});
}

bool CCorvanMessage::SetModelId(const std::vector<unsigned char>& bytes)
{
	return !bytes.empty() && SetTarget(TargetModelId, bytes);
}

bool CCorvanMessage::SetCommand(const std::vector<unsigned char>& bytes)
{
	return !bytes.empty() && SetTarget(TargetCommand, bytes);
}

unsigned char CCorvanMessage::GetCheckSum() const
{
	const std::vector<unsigned char> checkSum = GetTarget(TargetCheckSum);
	return checkSum.empty() ? 0xFF : checkSum.front();
}

unsigned char CCorvanMessage::CheckSum() const
{
	const std::vector<unsigned char> address = GetTarget(TargetAddress);
	const std::vector<unsigned char> data = GetTarget(TargetData);
	// 0xFF lies outside the 7-bit range that the mask below produces, so it can mark that there is
	// nothing to sum.
	if (address.empty() && data.empty()) {
		return 0xFF;
	}
	unsigned int sum = 0;
	for (unsigned char b : address) {
		sum += b;
	}
	for (unsigned char b : data) {
		sum += b;
	}
	// Unsigned wrap-around takes the negation, and the mask keeps 7 bits, so address, data and
	// checksum add up to a multiple of 128. Example: address 40 00 7F and data 00 sum to 0xBF; (0
	// - 0xBF) & 0x7F is 0x41, and 0xBF + 0x41 is 0x100.
	return static_cast<unsigned char>((0u - sum) & 0x7F);
}

void CCorvanMessage::SetCheckSum()
{
	const unsigned char checkSum = CheckSum();
	// With nothing to sum, the checksum part is emptied, so its byte is removed rather than
	// written as 0xFF. The result of SetTarget is not checked.
	if (checkSum == 0xFF) {
		SetTarget(TargetCheckSum, {});
	} else {
		SetTarget(TargetCheckSum, {checkSum});
	}
}

bool CCorvanMessage::Parse(const std::vector<unsigned char>& bytes, std::int32_t addressSize)
{
	// Sizes over INT32_MAX are refused because the part table stores 32-bit offsets. Six bytes is
	// the least that holds F0, manufacturer id, device id, model id, command and F7.
	if (!IsFramed(bytes) || bytes.size() < 6 || bytes.size() > static_cast<std::size_t>(INT32_MAX) || addressSize < 0) {
		return false;
	}
	// Offsets are kept in 64 bits while they are checked; the message is bounded by
	// then, so the part table's 32-bit fields hold them.
	const std::int64_t size = static_cast<std::int64_t>(bytes.size());
	CTargets targets{};
	targets[TargetDeviceId] = {2, 1};

	// Model id and command are each a run of zero bytes ended by one non-zero byte.
	// The F7 at the end is non-zero, so both runs stop inside the message.
	std::int64_t end = 3;
	// Index 3 exists because the size is at least six.
	while (bytes[end] == 0) {
		++end;
	}
	// The model id must end by size - 3, so that a command byte and the F7 can still follow.
	if (end > size - 3) {
		return false;
	}
	// Example: F0 7D 10 00 01 12 40 00 7F 00 41 F7 (12 bytes) with addressSize 3 gives model id
	// {3,2}, command {5,1}, address {6,3}, data {9,1} and checksum {10,1}.
	targets[TargetModelId] = {3, static_cast<std::int32_t>(end - 3 + 1)};

	const std::int64_t commandOffset = end + 1;
	end = commandOffset;
	while (bytes[end] == 0) {
		++end;
	}
	if (end > size - 2) {
		return false;
	}
	targets[TargetCommand] = {static_cast<std::int32_t>(commandOffset), static_cast<std::int32_t>(end - commandOffset + 1)};

	const std::int64_t addressOffset = end + 1;
	const std::int64_t addressEnd = addressOffset + addressSize;
	// With address bytes, the address must end by size - 2, leaving room for the checksum byte
	// before F7. With no address bytes, it may end right at the F7.
	if (addressEnd > (addressSize < 1 ? size - 1 : size - 2)) {
		return false;
	}
	targets[TargetAddress] = {static_cast<std::int32_t>(addressOffset), addressSize};

	const std::int64_t dataOffset = addressEnd;
	std::int64_t dataLength = 0;
	// There is no data only when there is no address and nothing follows the command. Otherwise
	// everything from the address's end up to the byte before F7 is data, and that byte is the
	// checksum.
	if (!(addressSize < 1 && dataOffset == size - 1)) {
		dataLength = size - 2 - dataOffset;
		if (dataLength < 0) {
			return false;
		}
	}
	targets[TargetData] = {static_cast<std::int32_t>(dataOffset), static_cast<std::int32_t>(dataLength)};

	// The checksum part gets length 1 only when address or data is non-empty, which matches the
	// case where CheckSum does not answer 0xFF.
	const bool hasCheckSum = addressSize > 0 || dataLength > 0;
	targets[TargetCheckSum] = {static_cast<std::int32_t>(dataOffset + dataLength), hasCheckSum ? 1 : 0};

	mMessage = bytes;
	mTargets = targets;
	return true;
}

const std::vector<unsigned char>& CCorvanMessage::CommandDt1()
{
	// A function-local static: it is built on the first call and returned by reference, so every
	// caller shares one vector.
	static const std::vector<unsigned char> sCommand{0x12};
	return sCommand;
}

const std::vector<unsigned char>& CCorvanMessage::CommandRq1()
{
	static const std::vector<unsigned char> sCommand{0x11};
	return sCommand;
}

void CCorvanMessage::Dump(GT::ITextOut& out) const
{
	std::string text;
	// Head: everything before the data.
	const std::int32_t dataOffset = IsTargetInside(TargetData) ? mTargets[TargetData].mOffset : 1;
	for (std::int32_t i = 0; i < dataOffset; ++i) {
		text += GT::FormatString("%02X ", mMessage[i]);
	}
	text += "\n+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F\n";

	// Data rows start at the column of the address's lowest nibble.
	const std::vector<unsigned char> address = GetAddress();
	// Example: an address ending in 0x05 puts the first data byte under the +5 column; the
	// following rows then wrap after +F.
	std::size_t column = address.empty() ? 0 : (address.back() & 0x0F);
	for (std::size_t i = 0; i < column; ++i) {
		text += "   ";
	}
	const std::vector<unsigned char> data = GetData();
	for (unsigned char b : data) {
		text += GT::FormatString("%02X ", b);
		if (++column == 16) {
			text += "\n";
			column = 0;
		}
	}
	if (column != 0) {
		text += "\n";
	}
	// The checksum prints as FF when the message carries none; the last byte is the F7.
	text += GT::FormatString("%02X %02X\n", GetCheckSum(), mMessage.back());
	out.Write(text);
}

} // namespace ML
