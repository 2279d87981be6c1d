/*
 * Reads and writes the fixed fields of Standard MIDI File chunk headers and meta events. Each
 * chunk class holds its bytes in a fixed array in file order, so GetData and SetData copy them to
 * and from a file unchanged. Each field accessor encodes or decodes its own slice of that array in
 * place through the big-endian helpers below. CMetaEvent keeps its data in a vector of any length.
 * Each typed setter overwrites that vector with the layout of its kind, and each typed getter
 * reads that layout, answering zero when the stored data is too short.
 */
#include "Library/ML/Com/Smf.h"

#include <algorithm>
#include <cstring>

namespace ML {

namespace {

// Big-endian fields of 0 to 4 bytes; the callers pass the sizes of the file's fields.
void SetFixedLengthValue(std::uint32_t value, unsigned char* out, std::size_t size)
{
	// Sizes over 4 are clamped because the value has only 32 bits. The i-th byte from the end gets
	// bits 8i to 8i+7. Example: 96 written in 2 bytes gives 00 60.
	size = std::min<std::size_t>(size, 4);
	for (std::size_t i = 0; i < size; ++i) {
		out[size - 1 - i] = static_cast<unsigned char>(value >> (8 * i));
	}
}

std::uint32_t GetFixedLengthValue(const unsigned char* in, std::size_t size)
{
	// Shifts in one byte at a time, first byte highest: 00 00 00 06 reads as 6.
	size = std::min<std::size_t>(size, 4);
	std::uint32_t value = 0;
	for (std::size_t i = 0; i < size; ++i) {
		value = (value << 8) | in[i];
	}
	return value;
}

template <std::size_t N>
std::vector<unsigned char> ToVector(const std::array<unsigned char, N>& data)
{
	return std::vector<unsigned char>(data.begin(), data.end());
}

template <std::size_t N>
bool FromVector(std::array<unsigned char, N>& data, const std::vector<unsigned char>& bytes)
{
	// Only an exact size is copied, so the fixed array is never left partly overwritten.
	if (bytes.size() != N) {
		return false;
	}
	std::copy(bytes.begin(), bytes.end(), data.begin());
	return true;
}

} // namespace

// ---- CHeaderChunk

CSmf::CHeaderChunk::CHeaderChunk()
{
	Initialize();
}

void CSmf::CHeaderChunk::Initialize()
{
	// A fresh header has length 6, format 0, no tracks and division 96.
	std::memcpy(mData.data(), "MThd", 4);
	SetFixedLengthValue(6, &mData[4], 4);
	SetFixedLengthValue(0, &mData[8], 2);
	SetFixedLengthValue(0, &mData[10], 2);
	SetFixedLengthValue(96, &mData[12], 2);
}

bool CSmf::CHeaderChunk::IsChunkTypeValid() const
{
	return std::memcmp(mData.data(), "MThd", 4) == 0;
}

bool CSmf::CHeaderChunk::IsLengthValid() const
{
	// Only the length field is checked here; the chunk type is checked by IsChunkTypeValid.
	return GetFixedLengthValue(&mData[4], 4) == 6;
}

std::int16_t CSmf::CHeaderChunk::GetFormat() const
{
	// The two bytes are read as a 32-bit value and then narrowed to int16, so any value from
	// 0x8000 up reads as negative.
	return static_cast<std::int16_t>(GetFixedLengthValue(&mData[8], 2));
}

void CSmf::CHeaderChunk::SetFormat(std::int16_t format)
{
	SetFixedLengthValue(static_cast<std::uint16_t>(format), &mData[8], 2);
}

std::int16_t CSmf::CHeaderChunk::GetTrackCount() const
{
	return static_cast<std::int16_t>(GetFixedLengthValue(&mData[10], 2));
}

void CSmf::CHeaderChunk::SetTrackCount(std::int16_t count)
{
	SetFixedLengthValue(static_cast<std::uint16_t>(count), &mData[10], 2);
}

std::int16_t CSmf::CHeaderChunk::GetDivision() const
{
	// An SMPTE division has its high bit set and so reads as negative: E8 28 gives 0xE828 narrowed
	// to int16.
	return static_cast<std::int16_t>(GetFixedLengthValue(&mData[12], 2));
}

void CSmf::CHeaderChunk::SetDivision(std::int32_t division)
{
	// Example: 480 writes 01 E0. The mask keeps only the low 16 bits of a larger or negative
	// value.
	SetFixedLengthValue(static_cast<std::uint32_t>(division) & 0xFFFF, &mData[12], 2);
}

bool CSmf::CHeaderChunk::IsDivisionSmpte() const
{
	// The high bit of the first division byte marks SMPTE timing; SetSmpteFormat sets that bit.
	return (mData[12] & 0x80) != 0;
}

std::int16_t CSmf::CHeaderChunk::GetSmpteDivision() const
{
	// Reads the second division byte without checking IsDivisionSmpte.
	return mData[13];
}

bool CSmf::CHeaderChunk::SetSmpteDivision(std::int16_t ticksPerFrame)
{
	if (ticksPerFrame < 0 || ticksPerFrame > 255) {
		return false;
	}
	// Only the ticks byte changes; the frame-rate byte is left as it was.
	mData[13] = static_cast<unsigned char>(ticksPerFrame);
	return true;
}

std::int16_t CSmf::CHeaderChunk::GetSmpteFormat() const
{
	// Reads the byte as signed and negates it: 0xE8 is -24 as signed, so 24 is answered.
	return static_cast<std::int16_t>(-static_cast<std::int16_t>(static_cast<signed char>(mData[12])));
}

bool CSmf::CHeaderChunk::SetSmpteFormat(std::int16_t framesPerSecond)
{
	if (framesPerSecond < 1 || framesPerSecond > 128) {
		return false;
	}
	// Examples: 24 writes 0xE8, 30 writes 0xE2 and 128 writes 0x80. Every value from 1 to 128
	// keeps the high bit set.
	mData[12] = static_cast<unsigned char>(256 - framesPerSecond);
	return true;
}

std::vector<unsigned char> CSmf::CHeaderChunk::GetData() const
{
	return ToVector(mData);
}

bool CSmf::CHeaderChunk::SetData(const std::vector<unsigned char>& data)
{
	return FromVector(mData, data);
}

// ---- CTrackChunk

CSmf::CTrackChunk::CTrackChunk()
{
	Initialize();
}

void CSmf::CTrackChunk::Initialize()
{
	// A fresh track chunk header has a length of 0.
	std::memcpy(mData.data(), "MTrk", 4);
	SetFixedLengthValue(0, &mData[4], 4);
}

bool CSmf::CTrackChunk::IsChunkTypeValid() const
{
	return std::memcmp(mData.data(), "MTrk", 4) == 0;
}

std::uint32_t CSmf::CTrackChunk::GetLength() const
{
	return GetFixedLengthValue(&mData[4], 4);
}

void CSmf::CTrackChunk::SetLength(std::uint32_t length)
{
	SetFixedLengthValue(length, &mData[4], 4);
}

std::vector<unsigned char> CSmf::CTrackChunk::GetData() const
{
	return ToVector(mData);
}

bool CSmf::CTrackChunk::SetData(const std::vector<unsigned char>& data)
{
	return FromVector(mData, data);
}

// ---- CMetaEvent

CSmf::CMetaEvent::CMetaEvent() = default;

// This gives the same state as a default-constructed event: no type and no data.
void CSmf::CMetaEvent::Initialize()
{
	mType = -1;
	mData.clear();
}

std::int16_t CSmf::CMetaEvent::GetSequenceNumber() const
{
	// Fewer than two data bytes read as 0.
	if (mData.size() < 2) {
		return 0;
	}
	return static_cast<std::int16_t>(GetFixedLengthValue(mData.data(), 2));
}

void CSmf::CMetaEvent::SetSequenceNumber(std::int16_t number)
{
	mData.assign(2, 0);
	// Example: 1 is stored as 00 01.
	SetFixedLengthValue(static_cast<std::uint16_t>(number), mData.data(), 2);
}

std::string CSmf::CMetaEvent::GetText() const
{
	// Bytes are copied one for one into chars, with no decoding of any text encoding.
	return std::string(mData.begin(), mData.end());
}

void CSmf::CMetaEvent::SetText(const std::string& text)
{
	mData.assign(text.begin(), text.end());
}

unsigned char CSmf::CMetaEvent::GetMidiChannelPrefix() const
{
	return mData.empty() ? 0 : mData[0];
}

void CSmf::CMetaEvent::SetMidiChannelPrefix(unsigned char channel)
{
	mData.assign(1, channel);
}

std::int32_t CSmf::CMetaEvent::GetTempo() const
{
	if (mData.size() < 3) {
		return 0;
	}
	return static_cast<std::int32_t>(GetFixedLengthValue(mData.data(), 3));
}

void CSmf::CMetaEvent::SetTempo(std::int32_t microsecondsPerQuarter)
{
	mData.assign(3, 0);
	// Example: 500000 is 0x07A120 and is stored as 07 A1 20; any bits above 24 are dropped.
	SetFixedLengthValue(static_cast<std::uint32_t>(microsecondsPerQuarter) & 0xFFFFFF, mData.data(), 3);
}

CSmf::CMetaEvent::SSmpteOffset CSmf::CMetaEvent::GetSmpteOffset() const
{
	SSmpteOffset offset{};
	if (mData.size() >= 5) {
		offset = {mData[0], mData[1], mData[2], mData[3], mData[4]};
	}
	return offset;
}

void CSmf::CMetaEvent::SetSmpteOffset(const SSmpteOffset& offset)
{
	// Replaces whatever data was held with exactly five bytes.
	mData = {offset.mHours, offset.mMinutes, offset.mSeconds, offset.mFrames, offset.mFractionalFrames};
}

CSmf::CMetaEvent::STimeSignature CSmf::CMetaEvent::GetTimeSignature() const
{
	STimeSignature signature{};
	if (mData.size() >= 4) {
		signature = {mData[0], mData[1], mData[2], mData[3]};
	}
	return signature;
}

void CSmf::CMetaEvent::SetTimeSignature(const STimeSignature& signature)
{
	mData = {signature.mNumerator, signature.mDenominator, signature.mClocksPerClick, signature.mThirtySecondsPerQuarter};
}

CSmf::CMetaEvent::SKeySignature CSmf::CMetaEvent::GetKeySignature() const
{
	SKeySignature signature{};
	if (mData.size() >= 2) {
		// The sharps byte is read as signed: 0xFD gives -3.
		signature = {static_cast<signed char>(mData[0]), mData[1]};
	}
	return signature;
}

void CSmf::CMetaEvent::SetKeySignature(const SKeySignature& signature)
{
	// Turned back into a raw byte: -3 is stored as 0xFD.
	mData = {static_cast<unsigned char>(signature.mSharps), signature.mMinor};
}

} // namespace ML
