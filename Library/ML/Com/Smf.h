#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ML {

// Value types of a Standard MIDI File: its chunk headers and meta events, kept as
// the file stores them (big-endian).
class CSmf {
public:
	// The 14-byte "MThd" chunk: type, length 6, format, track count, division.
	class CHeaderChunk {
	public:
		CHeaderChunk();
		void Initialize();

		bool IsChunkTypeValid() const;
		bool IsLengthValid() const;
		std::int16_t GetFormat() const;
		void SetFormat(std::int16_t format);
		std::int16_t GetTrackCount() const;
		void SetTrackCount(std::int16_t count);
		std::int16_t GetDivision() const;
		// Keeps the value's low 16 bits.
		void SetDivision(std::int32_t division);
		bool IsDivisionSmpte() const;
		// Ticks per frame, 0 to 255; another value is refused.
		std::int16_t GetSmpteDivision() const;
		bool SetSmpteDivision(std::int16_t ticksPerFrame);
		// Frames per second. The file keeps the negated count in two's complement
		// (0xE8 for 24), which also marks the division as SMPTE. 1 to 128; another
		// value is refused.
		std::int16_t GetSmpteFormat() const;
		bool SetSmpteFormat(std::int16_t framesPerSecond);

		static constexpr std::size_t DataSize() { return 14; }
		std::vector<unsigned char> GetData() const;
		// Takes exactly DataSize() bytes; another size is refused.
		bool SetData(const std::vector<unsigned char>& data);

	private:
		std::array<unsigned char, 14> mData{};
	};

	// The 8-byte header of an "MTrk" chunk: type and length.
	class CTrackChunk {
	public:
		CTrackChunk();
		void Initialize();

		bool IsChunkTypeValid() const;
		std::uint32_t GetLength() const;
		void SetLength(std::uint32_t length);

		static constexpr std::size_t DataSize() { return 8; }
		std::vector<unsigned char> GetData() const;
		bool SetData(const std::vector<unsigned char>& data);

	private:
		std::array<unsigned char, 8> mData{};
	};

	// A meta event: its type byte and its data as stored. The typed getters read the
	// layout of their kind; data too short for the layout gives 0 (or an all-zero
	// record), since a file may carry anything there. The setters size the data to the
	// layout and leave the type alone.
	class CMetaEvent {
	public:
		struct SSmpteOffset {
			unsigned char mHours;
			unsigned char mMinutes;
			unsigned char mSeconds;
			unsigned char mFrames;
			unsigned char mFractionalFrames;
		};
		struct STimeSignature {
			unsigned char mNumerator;
			unsigned char mDenominator; // as a power of two
			unsigned char mClocksPerClick;
			unsigned char mThirtySecondsPerQuarter;
		};
		struct SKeySignature {
			signed char mSharps; // negative: flats
			unsigned char mMinor; // 0 major, 1 minor
		};

		CMetaEvent();
		void Initialize();

		std::int16_t GetSequenceNumber() const;
		void SetSequenceNumber(std::int16_t number);
		std::string GetText() const;
		void SetText(const std::string& text);
		std::string GetCopyright() const { return GetText(); }
		void SetCopyright(const std::string& text) { SetText(text); }
		std::string GetTrackName() const { return GetText(); }
		void SetTrackName(const std::string& text) { SetText(text); }
		std::string GetInstrumentName() const { return GetText(); }
		void SetInstrumentName(const std::string& text) { SetText(text); }
		std::string GetWords() const { return GetText(); }
		void SetWords(const std::string& text) { SetText(text); }
		std::string GetMarker() const { return GetText(); }
		void SetMarker(const std::string& text) { SetText(text); }
		std::string GetCuePoint() const { return GetText(); }
		void SetCuePoint(const std::string& text) { SetText(text); }
		unsigned char GetMidiChannelPrefix() const;
		void SetMidiChannelPrefix(unsigned char channel);
		// Microseconds per quarter note, 24 bits.
		std::int32_t GetTempo() const;
		void SetTempo(std::int32_t microsecondsPerQuarter);
		SSmpteOffset GetSmpteOffset() const;
		void SetSmpteOffset(const SSmpteOffset& offset);
		STimeSignature GetTimeSignature() const;
		void SetTimeSignature(const STimeSignature& signature);
		SKeySignature GetKeySignature() const;
		void SetKeySignature(const SKeySignature& signature);
		std::vector<unsigned char> GetSequencerSpecific() const { return mData; }
		void SetSequencerSpecific(const std::vector<unsigned char>& data) { mData = data; }

		int mType = -1; // the meta type byte 0 to 255; -1 for none
		std::vector<unsigned char> mData;
	};
};

} // namespace ML
