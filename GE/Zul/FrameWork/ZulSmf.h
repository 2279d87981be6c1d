/*
 * Standard MIDI File types shared by a reader and a writer. CZulSmf holds chunk headers as raw
 * big-endian byte arrays with accessors, and meta events as a type byte plus data. CZulSmfRead and
 * CZulSmfWrite derive from it and leave the byte source or sink to a subclass through ReadData or
 * WriteData. The reader reports what it finds through empty virtual hooks that subclasses
 * override.
 */
#pragma once
// The framework's own Standard MIDI File layer: header and track chunks, meta events, an
// event-driven reader and a writer, both working on an in-memory image through one data
// operation.

#include "GE/Zul/FrameWork/ZulMidiMessage.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CZulSmf {
public:
    virtual ~CZulSmf() = default;

    // The 14 header bytes: tag, length, then format, track count and division as big-endian 16-bit
    // values at offsets 8, 10 and 12.
    class CHeaderChunk {
    public:
        static constexpr std::size_t kSize = 14;
        CHeaderChunk();
        bool IsValid() const; // "MThd" and length 6
        std::int16_t GetFormat() const { return Get16(8); }
        void SetFormat(std::int16_t format) { Set16(8, format); }
        std::int16_t GetTrackCount() const { return Get16(10); }
        void SetTrackCount(std::int16_t count) { Set16(10, count); }
        std::int16_t GetDivision() const { return Get16(12); }
        void SetDivision(std::int16_t division) { Set16(12, division); }
        // SMPTE timing is marked by the high bit of the division's first byte. The rest of that
        // byte holds the format, and the second byte holds the ticks per frame.
        bool IsSmpte() const { return (mBytes[12] & 0x80) != 0; }
        void SetSmpte(unsigned char format, unsigned char ticksPerFrame)
        {
            mBytes[12] = static_cast<unsigned char>(format | 0x80);
            mBytes[13] = ticksPerFrame;
        }
        unsigned char GetSmpteFormat() const { return mBytes[12] & 0x7F; }
        unsigned char GetTicksPerFrame() const { return mBytes[13]; }
        std::uint32_t GetLength() const;

        std::array<unsigned char, kSize> mBytes{};

    private:
        // Signed, so a value of 8000 hex or more reads negative, as does any SMPTE division.
        std::int16_t Get16(std::size_t at) const { return static_cast<std::int16_t>(mBytes[at] << 8 | mBytes[at + 1]); }
        void Set16(std::size_t at, std::int16_t v)
        {
            mBytes[at] = static_cast<unsigned char>(static_cast<std::uint16_t>(v) >> 8);
            mBytes[at + 1] = static_cast<unsigned char>(v);
        }
    };

    class CTrackChunk {
    public:
        static constexpr std::size_t kSize = 8;
        CTrackChunk();
        bool IsValid() const; // "MTrk"
        std::uint32_t GetLength() const;
        void SetLength(std::uint32_t length);

        std::array<unsigned char, kSize> mBytes{};
    };

    struct SSmpteOffset {
        unsigned char mHour = 0, mMinute = 0, mSecond = 0, mFrame = 0, mFraction = 0;
    };
    struct STimeSignature {
        // Defaults to 4/4: the denominator is stored as a power of two. There are 24 clocks per
        // click and 8 notated 32nd notes per quarter.
        unsigned char mNumerator = 4, mDenominator = 2, mClocks = 24, mNotated32nds = 8;
    };
    struct SKeySignature {
        // Negative counts flats, positive counts sharps.
        signed char mSharpsFlats = 0;
        unsigned char mMinor = 0;
    };

    class CMetaEvent {
    public:
        enum EType : unsigned char {
            SequenceNumber = 0x00, Text = 0x01, Copyright = 0x02, TrackName = 0x03, Instrument = 0x04,
            Lyric = 0x05, Marker = 0x06, CuePoint = 0x07, ChannelPrefix = 0x20, EndOfTrack = 0x2F,
            Tempo = 0x51, SmpteOffset = 0x54, TimeSignature = 0x58, KeySignature = 0x59, SequencerSpecific = 0x7F,
        };
        // The setters fill mData only; the caller sets mType to the matching EType before writing.
        void SetSequenceNumber(std::uint16_t n) { mData = {static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)}; }
        void SetText(const std::string& text) { mData.assign(text.begin(), text.end()); }
        void SetCopyright(const std::string& text) { SetText(text); }
        void SetTrackName(const std::string& text) { SetText(text); }
        void SetInstrumentName(const std::string& text) { SetText(text); }
        void SetLyric(const std::string& text) { SetText(text); }
        void SetMarker(const std::string& text) { SetText(text); }
        void SetCuePoint(const std::string& text) { SetText(text); }
        // Answers the data as raw bytes whatever the type.
        std::string GetText() const { return std::string(mData.begin(), mData.end()); }
        void SetChannelPrefix(unsigned char channel) { mData = {channel}; }
        void SetTempo(std::uint32_t microseconds);
        std::uint32_t GetTempo() const;
        void SetTempoBpm(double bpm);
        double GetTempoBpm() const;
        void SetSmpteOffset(const SSmpteOffset& o) { mData = {o.mHour, o.mMinute, o.mSecond, o.mFrame, o.mFraction}; }
        void SetTimeSignature(const STimeSignature& t) { mData = {t.mNumerator, t.mDenominator, t.mClocks, t.mNotated32nds}; }
        void SetKeySignature(const SKeySignature& k) { mData = {static_cast<unsigned char>(k.mSharpsFlats), k.mMinor}; }
        void SetSequencerSpecific(const std::vector<unsigned char>& bytes) { mData = bytes; }

        // Matches no EType by default, so it must be set before the event is written.
        unsigned char mType = 0xFF;
        std::vector<unsigned char> mData;
    };
};

class CZulSmfRead : public CZulSmf {
public:
    bool Read();

    // Hooks called in file order; each default ignores its input. The int32 argument is the
    // event's delta time as read.
    virtual void ReadHeaderChunk(const CHeaderChunk&) {}
    virtual void ReadTrackChunk(const CTrackChunk&) {}
    virtual void ReadShortMessage(std::int32_t, const CZulShortMessage&) {}
    virtual void ReadLongMessage(std::int32_t, const CZulLongMessage&) {}
    virtual void ReadMetaEvent(std::int32_t, const CMetaEvent&) {}
    // Up to size bytes of the image from position; fewer at its end.
    virtual std::vector<unsigned char> ReadData(std::int64_t position, std::int64_t size) = 0;

private:
    bool ReadTrack();
    bool ReadByte(unsigned char& byte);
    bool ReadBytes(std::int64_t size, std::vector<unsigned char>& bytes);
    bool ReadVariableLengthValue(std::int32_t& value);

    std::int16_t mTrackCount = 0;
    // Byte offset of the next read in the image.
    std::int64_t mPosition = 0;
    bool mEndOfTrack = false;
    // Last channel status read in the current track, 0 before any; reset at each track.
    unsigned char mRunningStatus = 0;
};

// Back-patching means WriteData must accept positions before the current end.
class CZulSmfWrite : public CZulSmf {
public:
    bool WriteBegin();
    bool WriteBegin(const CHeaderChunk& header);
    bool WriteTrackBegin();
    bool WriteShortMessage(std::int32_t delta, const CZulShortMessage& message);
    bool WriteLongMessage(std::int32_t delta, const CZulLongMessage& message);
    bool WriteMetaEvent(std::int32_t delta, const CMetaEvent& event);
    bool WriteTrackEnd(std::int32_t delta);
    std::int64_t WriteEnd();

    // Writes the bytes at the position; answers the count written.
    virtual std::int64_t WriteData(std::int64_t position, const std::vector<unsigned char>& bytes) = 0;

    static std::vector<unsigned char> VariableLengthBytes(std::uint32_t value);
    static std::int32_t MessageSizeToDeltaTime(std::int64_t size);

protected:
    // Appends at mPosition through WriteData.
    bool Write(const std::vector<unsigned char>& bytes);
    bool WriteVariableLengthValue(std::uint32_t value) { return Write(VariableLengthBytes(value)); }

    std::int16_t mTrackCount = 0;
    // End of what has been written; WriteEnd answers it as the image size.
    std::int64_t mPosition = 0;
    // Offset of the current track's header, kept for the length patch.
    std::int64_t mTrackStart = 0;
    // Copy of the header given to WriteBegin; WriteEnd fills in its track count.
    CHeaderChunk mHeader;
    CTrackChunk mTrack;
};
