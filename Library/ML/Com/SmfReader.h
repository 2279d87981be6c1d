#pragma once

#include "Library/ML/Com/LongMessage.h"
#include "Library/ML/Com/ShortMessage.h"
#include "Library/ML/Com/Smf.h"

#include <cstdint>
#include <vector>

namespace ML {

// A pull reader of Standard MIDI Files. It walks the header chunk, the track chunks
// and their events and hands each to a callback, in file order, with the event's own
// delta time. A subclass serves the file's bytes through ReadData and overrides the
// callbacks it cares for.
//
// The bytes come from outside, so Read() answers false, never worse, on anything it
// cannot read: short data, a bad header, a malformed number, a status byte that has
// no place in a track, a data byte of 0x80 or above. Callbacks already made stay made.
class CSmfReader : public CSmf {
public:
	CSmfReader();
	virtual ~CSmfReader();
	CSmfReader(const CSmfReader&) = delete;
	CSmfReader& operator=(const CSmfReader&) = delete;

	// True when the header and every announced track were read to their end-of-track
	// events. Chunks of other types between tracks are skipped by their length.
	bool Read();
	void Initialize();

protected:
	virtual void ReadHeaderChunk(const CSmf::CHeaderChunk& chunk);
	virtual void ReadTrackChunk(const CSmf::CTrackChunk& chunk);
	virtual void ReadShortMessage(std::int32_t deltaTime, const CShortMessage& message);
	virtual void ReadLongMessage(std::int32_t deltaTime, const CLongMessage& message);
	virtual void ReadMetaEvent(std::int32_t deltaTime, const CSmf::CMetaEvent& event);
	// The bytes at [position, position + size), fewer where the data ends, never more.
	virtual std::vector<unsigned char> ReadData(std::int64_t position, std::int64_t size) = 0;

private:
	bool ReadHeader();
	bool ReadTrack();
	bool ReadTrackEvent();
	// The value, or -1 for a number that is cut short or runs past four bytes.
	std::int32_t ReadVariableLengthValue();
	bool ReadMidiEvent(std::int32_t deltaTime, unsigned char status);
	bool ReadSysExEvent(std::int32_t deltaTime, unsigned char status);
	bool ReadMetaEvent(std::int32_t deltaTime, unsigned char status);

	// Reads exactly size bytes at mPosition and moves past them; false when the data
	// ends first.
	bool ReadBytes(std::int64_t size, std::vector<unsigned char>& bytes);
	bool ReadByte(unsigned char& byte);

	std::int32_t mTrackCount = 0;
	std::int64_t mPosition = 0;
	bool mEndOfTrack = false;
	unsigned char mRunningStatus = 0;
};

} // namespace ML
