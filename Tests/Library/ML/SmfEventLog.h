/*
 * Each parser callback is turned into a line appended to mLines, while ReadData serves slices of a
 * byte vector and keeps in mLargestRequest the largest size ever asked for. Tests compare mLines
 * with expected lines and check mLargestRequest against a bound, so a damaged length field cannot
 * make the reader ask for its whole claimed size at once. Hex and KeyName give the text forms
 * shared with the fixture files.
 */
#pragma once

// A reader over bytes held in memory that writes every callback as one text line, in
// the line forms of Tests/Fixtures/Smf/make_fixtures.py, so that what we read can be
// compared line by line with what mido reports.

#include "Library/ML/Com/SmfReader.h"

#include <cstdio>
#include <string>
#include <vector>

namespace MLTest {

// Two uppercase hex digits per byte, with no separator: {0x0A, 0xFF} gives "0AFF" and an empty
// vector gives "". The buffer holds two digits and the terminator.
inline std::string Hex(const std::vector<unsigned char>& bytes)
{
	std::string text;
	char digits[3];
	for (unsigned char b : bytes) {
		std::snprintf(digits, sizeof digits, "%02X", b);
		text += digits;
	}
	return text;
}

// mido's names for key signatures, by sharps (negative: flats) from -7 to 7.
inline std::string KeyName(signed char sharps, unsigned char minor)
{
	static const char* const kMajor[] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C", "G", "D", "A", "E", "B", "F#", "C#"};
	static const char* const kMinor[] = {"Abm", "Ebm", "Bbm", "Fm", "Cm", "Gm", "Dm", "Am", "Em", "Bm", "F#m", "C#m", "G#m", "D#m", "A#m"};
	// sharps + 7 indexes both tables: -1 gives index 6, "F" or "Dm", and 7 gives "C#" or "A#m".
	// Anything outside -7..7, or a minor flag above 1, prints "?" instead of indexing past a
	// table.
	if (sharps < -7 || sharps > 7 || minor > 1) {
		return "?";
	}
	return (minor ? kMinor : kMajor)[sharps + 7];
}

class CSmfEventLog : public ML::CSmfReader {
public:
	explicit CSmfEventLog(std::vector<unsigned char> bytes) : mBytes(std::move(bytes)) {}

	std::vector<std::string> mLines;
	// Updated on every ReadData call, including those that return nothing, so it records what was
	// asked for rather than what was returned.
	std::int64_t mLargestRequest = 0;

protected:
	void ReadHeaderChunk(const ML::CSmf::CHeaderChunk& chunk) override
	{
		// The getters' values are printed with std::to_string. HandMadeFiles expects 0x8000 tracks
		// as -32768 and division 0xE728 as -6360.
		mLines.push_back("header " + std::to_string(chunk.GetFormat()) + " " + std::to_string(chunk.GetTrackCount()) + " "
			+ std::to_string(chunk.GetDivision()));
	}

	void ReadTrackChunk(const ML::CSmf::CTrackChunk&) override { mLines.push_back("track"); }

	void ReadShortMessage(std::int32_t deltaTime, const ML::CShortMessage& message) override
	{
		// Only the wire form is printed, so surplus bytes of a message do not show.
		mLines.push_back("short " + std::to_string(deltaTime) + " " + Hex(message.Get()));
	}

	void ReadLongMessage(std::int32_t deltaTime, const ML::CLongMessage& message) override
	{
		mLines.push_back("sysex " + std::to_string(deltaTime) + " " + Hex(message.Get()));
	}

	void ReadMetaEvent(std::int32_t deltaTime, const ML::CSmf::CMetaEvent& event) override
	{
		char type[3];
		std::snprintf(type, sizeof type, "%02X", event.mType);
		// The type is two hex digits, followed by the raw data in hex or "-" when there is none.
		// Decoded fields are appended after that.
		std::string line = "meta " + std::to_string(deltaTime) + " " + type + " " + (event.mData.empty() ? "-" : Hex(event.mData));
		// Each decoded field is appended as " name=value".
		const auto field = [&line](const std::string& name, long value) { line += " " + name + "=" + std::to_string(value); };
		switch (event.mType) {
		case 0x00:
			field("number", event.GetSequenceNumber());
			break;
		case 0x01:
		case 0x02:
		case 0x03:
		case 0x04:
		case 0x05:
		case 0x06:
		case 0x07: {
			// Types 0x01 to 0x07 are text events. The text is printed as hex so non-ASCII bytes
			// compare exactly.
			const std::string text = event.GetText();
			line += " text=" + Hex(std::vector<unsigned char>(text.begin(), text.end()));
			break;
		}
		case 0x20:
			field("channel", event.GetMidiChannelPrefix());
			break;
		case 0x51:
			field("tempo", event.GetTempo());
			break;
		case 0x54: {
			const auto offset = event.GetSmpteOffset();
			field("hours", offset.mHours);
			field("minutes", offset.mMinutes);
			field("seconds", offset.mSeconds);
			field("frames", offset.mFrames);
			field("subframes", offset.mFractionalFrames);
			break;
		}
		case 0x58: {
			const auto signature = event.GetTimeSignature();
			field("numerator", signature.mNumerator);
			// The denominator is stored as a power of two, so 2 prints as 4. An exponent of 31 or
			// more prints -1 instead of being shifted.
			field("denominator", signature.mDenominator < 31 ? 1L << signature.mDenominator : -1L);
			field("clocks", signature.mClocksPerClick);
			field("notated", signature.mThirtySecondsPerQuarter);
			break;
		}
		case 0x59: {
			const auto signature = event.GetKeySignature();
			line += " key=" + KeyName(signature.mSharps, signature.mMinor);
			break;
		}
		// Other meta types print only their type and data.
		default:
			break;
		}
		mLines.push_back(line);
	}

	std::vector<unsigned char> ReadData(std::int64_t position, std::int64_t size) override
	{
		mLargestRequest = std::max(mLargestRequest, size);
		const std::int64_t length = static_cast<std::int64_t>(mBytes.size());
		// A negative position, a size of zero or less, or a position at or past the end returns
		// nothing.
		if (position < 0 || size <= 0 || position >= length) {
			return {};
		}
		// The end is clamped to the data. With 20 bytes, position 18 and size 10 give end 20, so 2
		// bytes come back.
		const std::int64_t end = position + std::min(size, length - position);
		return std::vector<unsigned char>(mBytes.begin() + position, mBytes.begin() + end);
	}

private:
	std::vector<unsigned char> mBytes;
};

} // namespace MLTest
