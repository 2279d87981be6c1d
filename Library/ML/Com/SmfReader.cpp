#include "Library/ML/Com/SmfReader.h"

#include <algorithm>

namespace ML {

namespace {

// A length field can claim up to 256 MiB; asking for it in blocks means we never hold
// more than the data really has.
constexpr std::int64_t kReadBlock = 64 * 1024;

constexpr unsigned char kMetaEvent = 0xFF;
constexpr unsigned char kSysExEvent = 0xF0;
constexpr unsigned char kSysExEscape = 0xF7;
constexpr int kEndOfTrack = 0x2F;

// Data bytes a channel message of this status takes; 0 for a status that is no
// channel message.
int ChannelDataByteCount(unsigned char status)
{
	switch (status & 0xF0) {
	case 0x80:
	case 0x90:
	case 0xA0:
	case 0xB0:
	case 0xE0:
		return 2;
	case 0xC0:
	case 0xD0:
		return 1;
	default:
		return 0;
	}
}

} // namespace

CSmfReader::CSmfReader() = default;

CSmfReader::~CSmfReader() = default;

void CSmfReader::Initialize()
{
	mTrackCount = 0;
	mPosition = 0;
	mEndOfTrack = false;
	mRunningStatus = 0;
}

void CSmfReader::ReadHeaderChunk(const CSmf::CHeaderChunk&) {}
void CSmfReader::ReadTrackChunk(const CSmf::CTrackChunk&) {}
void CSmfReader::ReadShortMessage(std::int32_t, const CShortMessage&) {}
void CSmfReader::ReadLongMessage(std::int32_t, const CLongMessage&) {}
void CSmfReader::ReadMetaEvent(std::int32_t, const CSmf::CMetaEvent&) {}

bool CSmfReader::Read()
{
	Initialize();
	if (!ReadHeader()) {
		return false;
	}
	for (std::int32_t track = 0; track < mTrackCount; ++track) {
		if (!ReadTrack()) {
			return false;
		}
		mEndOfTrack = false;
		while (!mEndOfTrack) {
			if (!ReadTrackEvent()) {
				return false;
			}
		}
	}
	return true;
}

bool CSmfReader::ReadBytes(std::int64_t size, std::vector<unsigned char>& bytes)
{
	bytes.clear();
	if (size < 0) {
		return false;
	}
	while (static_cast<std::int64_t>(bytes.size()) < size) {
		const std::int64_t wanted = std::min(kReadBlock, size - static_cast<std::int64_t>(bytes.size()));
		const std::vector<unsigned char> block = ReadData(mPosition, wanted);
		// A source that hands back more than asked is held to what was asked.
		const std::int64_t got = std::min(static_cast<std::int64_t>(block.size()), wanted);
		bytes.insert(bytes.end(), block.begin(), block.begin() + got);
		mPosition += got;
		if (got < wanted) {
			return false;
		}
	}
	return true;
}

bool CSmfReader::ReadByte(unsigned char& byte)
{
	std::vector<unsigned char> bytes;
	if (!ReadBytes(1, bytes)) {
		return false;
	}
	byte = bytes[0];
	return true;
}

bool CSmfReader::ReadHeader()
{
	std::vector<unsigned char> bytes;
	if (!ReadBytes(static_cast<std::int64_t>(CSmf::CHeaderChunk::DataSize()), bytes)) {
		return false;
	}
	CSmf::CHeaderChunk chunk;
	chunk.SetData(bytes);
	if (!chunk.IsChunkTypeValid() || !chunk.IsLengthValid()) {
		return false;
	}
	ReadHeaderChunk(chunk);
	// The count is an unsigned word: a header claiming 32,768 tracks or more must find them
	// all, not read as a negative count and none.
	mTrackCount = static_cast<std::uint16_t>(chunk.GetTrackCount());
	return true;
}

bool CSmfReader::ReadTrack()
{
	for (;;) {
		std::vector<unsigned char> bytes;
		if (!ReadBytes(static_cast<std::int64_t>(CSmf::CTrackChunk::DataSize()), bytes)) {
			return false;
		}
		CSmf::CTrackChunk chunk;
		chunk.SetData(bytes);
		if (chunk.IsChunkTypeValid()) {
			ReadTrackChunk(chunk);
			return true;
		}
		// A chunk of a type we do not know is passed over whole. Each pass moves at
		// least 8 bytes on, and running past the data fails the next read.
		mPosition += chunk.GetLength();
	}
}

std::int32_t CSmfReader::ReadVariableLengthValue()
{
	std::int32_t value = 0;
	for (int i = 0; i < 4; ++i) {
		unsigned char byte = 0;
		if (!ReadByte(byte)) {
			return -1;
		}
		value = (value << 7) | (byte & 0x7F);
		if (byte < 0x80) {
			return value;
		}
	}
	return -1;
}

bool CSmfReader::ReadTrackEvent()
{
	const std::int32_t deltaTime = ReadVariableLengthValue();
	if (deltaTime < 0) {
		return false;
	}
	unsigned char byte = 0;
	if (!ReadByte(byte)) {
		return false;
	}
	if (byte == kMetaEvent) {
		return ReadMetaEvent(deltaTime, byte);
	}
	if (byte == kSysExEvent || byte == kSysExEscape) {
		return ReadSysExEvent(deltaTime, byte);
	}
	return ReadMidiEvent(deltaTime, byte);
}

bool CSmfReader::ReadMidiEvent(std::int32_t deltaTime, unsigned char byte)
{
	unsigned char status = byte;
	if (byte < 0x80) {
		// Running status: the byte is the event's first data byte.
		--mPosition;
		status = mRunningStatus;
		if (status == 0) {
			// No status yet: nothing to read here. The byte is read again as the
			// next event's delta time, so the reader still moves on.
			return true;
		}
	} else if (status >= 0xF0) {
		// System common and real-time messages have no place in a track.
		return false;
	}
	const int count = ChannelDataByteCount(status);
	std::vector<unsigned char> data;
	if (!ReadBytes(count, data)) {
		return false;
	}
	if (std::any_of(data.begin(), data.end(), [](unsigned char b) { return b >= 0x80; })) {
		return false;
	}
	mRunningStatus = status;
	std::vector<unsigned char> bytes{status};
	bytes.insert(bytes.end(), data.begin(), data.end());
	ReadShortMessage(deltaTime, CShortMessage(bytes));
	return true;
}

bool CSmfReader::ReadSysExEvent(std::int32_t deltaTime, unsigned char status)
{
	const std::int32_t length = ReadVariableLengthValue();
	if (length < 0) {
		return false;
	}
	std::vector<unsigned char> data;
	if (!ReadBytes(length, data)) {
		return false;
	}
	std::vector<unsigned char> bytes;
	if (status == kSysExEvent) {
		bytes.reserve(data.size() + 1);
		bytes.push_back(kSysExEvent);
	}
	bytes.insert(bytes.end(), data.begin(), data.end());
	// Bytes that are no framed message (an escape, a packet continued in a later
	// event) leave the message at F0 00 F7; only the event's timing is passed on then.
	CLongMessage message;
	message.Set(bytes);
	ReadLongMessage(deltaTime, message);
	return true;
}

bool CSmfReader::ReadMetaEvent(std::int32_t deltaTime, unsigned char)
{
	unsigned char type = 0;
	if (!ReadByte(type)) {
		return false;
	}
	const std::int32_t length = ReadVariableLengthValue();
	if (length < 0) {
		return false;
	}
	CSmf::CMetaEvent event;
	event.mType = type;
	if (!ReadBytes(length, event.mData)) {
		return false;
	}
	ReadMetaEvent(deltaTime, event);
	if (type == kEndOfTrack) {
		mEndOfTrack = true;
	}
	return true;
}

} // namespace ML
