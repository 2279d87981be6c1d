/*
 * Byte-level Standard MIDI File handling. The reader pulls bytes through ReadData with one cursor,
 * checks the header, then walks each track event by event, calling one virtual hook per header,
 * track, channel message, system exclusive message and meta event. The writer appends through
 * WriteData and back-patches. Each track header is written with length 0 and rewritten at
 * WriteTrackEnd. The file header's track count is rewritten at WriteEnd. So the calls must run
 * WriteBegin, then per track WriteTrackBegin, its events and WriteTrackEnd, then WriteEnd.
 */
#include "GE/Zul/FrameWork/ZulSmf.h"

#include <algorithm>

namespace {

// Reads four bytes big-endian, as chunk lengths are stored; 00 00 00 06 gives 6.
std::uint32_t Get32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void Set32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// The largest value a variable-length quantity of four bytes holds.
constexpr std::uint32_t kMaxVariableLength = 0x0FFFFFFF;

} // namespace

// ---- chunks and meta events ----

CZulSmf::CHeaderChunk::CHeaderChunk()
{
    // Length 6, format 0, no tracks, division 96 ticks per quarter note.
    mBytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0, 0, 96};
}

std::uint32_t CZulSmf::CHeaderChunk::GetLength() const
{
    return Get32(mBytes.data() + 4);
}

bool CZulSmf::CHeaderChunk::IsValid() const
{
    return std::equal(mBytes.begin(), mBytes.begin() + 4, "MThd") && GetLength() == 6;
}

CZulSmf::CTrackChunk::CTrackChunk()
{
    mBytes = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
}

bool CZulSmf::CTrackChunk::IsValid() const
{
    return std::equal(mBytes.begin(), mBytes.begin() + 4, "MTrk");
}

std::uint32_t CZulSmf::CTrackChunk::GetLength() const
{
    return Get32(mBytes.data() + 4);
}

void CZulSmf::CTrackChunk::SetLength(std::uint32_t length)
{
    Set32(mBytes.data() + 4, length);
}

void CZulSmf::CMetaEvent::SetTempo(std::uint32_t microseconds)
{
    // Keeps only the low 24 bits; 500000 microseconds becomes 07 A1 20.
    mData = {static_cast<unsigned char>(microseconds >> 16), static_cast<unsigned char>(microseconds >> 8),
             static_cast<unsigned char>(microseconds)};
}

std::uint32_t CZulSmf::CMetaEvent::GetTempo() const
{
    if (mData.size() < 3) {
        return 0;
    }
    return static_cast<std::uint32_t>(mData[0]) << 16 | static_cast<std::uint32_t>(mData[1]) << 8 | mData[2];
}

void CZulSmf::CMetaEvent::SetTempoBpm(double bpm)
{
    // Example: 120 bpm gives 60000000 / 120 = 500000; a bpm of zero or less stores 0, which
    // GetTempoBpm reads back as 0.
    SetTempo(bpm > 0 ? static_cast<std::uint32_t>(60000000.0 / bpm) : 0);
}

double CZulSmf::CMetaEvent::GetTempoBpm() const
{
    const std::uint32_t tempo = GetTempo();
    return tempo == 0 ? 0.0 : 60000000.0 / tempo;
}

// ---- reading ----

bool CZulSmfRead::ReadByte(unsigned char& byte)
{
    // The cursor moves only when the byte arrived, so running past the end of the image fails
    // without moving it.
    const std::vector<unsigned char> bytes = ReadData(mPosition, 1);
    if (bytes.size() != 1) {
        return false;
    }
    byte = bytes[0];
    ++mPosition;
    return true;
}

bool CZulSmfRead::ReadBytes(std::int64_t size, std::vector<unsigned char>& bytes)
{
    bytes = ReadData(mPosition, size);
    if (static_cast<std::int64_t>(bytes.size()) != size) {
        return false;
    }
    mPosition += size;
    return true;
}

// Up to four bytes of seven bits each, the high bit meaning more follow; 81 00 gives 128. A fifth
// continuation byte or a short image fails.
bool CZulSmfRead::ReadVariableLengthValue(std::int32_t& value)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        unsigned char byte = 0;
        if (!ReadByte(byte)) {
            return false;
        }
        v = v << 7 | (byte & 0x7F);
        if ((byte & 0x80) == 0) {
            value = static_cast<std::int32_t>(v);
            return true;
        }
    }
    return false;
}

bool CZulSmfRead::Read()
{
    mTrackCount = 0;
    mPosition = 0;
    mEndOfTrack = false;
    mRunningStatus = 0;
    // All reader state is reset first, so Read can run again on the same object.
    const std::vector<unsigned char> bytes = ReadData(0, CHeaderChunk::kSize);
    if (bytes.size() != CHeaderChunk::kSize) {
        return false;
    }
    CHeaderChunk header;
    std::copy(bytes.begin(), bytes.end(), header.mBytes.begin());
    if (!header.IsValid()) {
        return false;
    }
    ReadHeaderChunk(header);
    mTrackCount = header.GetTrackCount();
    mPosition = CHeaderChunk::kSize;
    // A negative track count reads no tracks, and bytes after the last track are never looked at.
    for (std::int16_t track = 0; track < mTrackCount; ++track) {
        if (!ReadTrack()) {
            return false;
        }
    }
    return true;
}

bool CZulSmfRead::ReadTrack()
{
    std::vector<unsigned char> bytes;
    if (!ReadBytes(CTrackChunk::kSize, bytes)) {
        return false;
    }
    CTrackChunk track;
    std::copy(bytes.begin(), bytes.end(), track.mBytes.begin());
    if (!track.IsValid()) {
        return false;
    }
    ReadTrackChunk(track);
    mEndOfTrack = false;
    mRunningStatus = 0;
    // The chunk length is not consulted. The track ends at its end-of-track meta event, and the
    // next chunk must follow right after it.
    while (!mEndOfTrack) {
        std::int32_t delta = 0;
        unsigned char status = 0;
        if (!ReadVariableLengthValue(delta) || !ReadByte(status)) {
            return false;
        }
        if (status < 0x80) {
            // Running status: the byte was the first data byte.
            if (mRunningStatus == 0) {
                return false;
            }
            // Steps back so the byte is read again as data under the remembered status.
            --mPosition;
            status = mRunningStatus;
        }
        // F7 packets are read and dropped. F0 packets get their F0 put back in front and are
        // passed on only if CZulLongMessage accepts them.
        if (status == 0xF0 || status == 0xF7) {
            std::int32_t length = 0;
            if (!ReadVariableLengthValue(length) || !ReadBytes(length, bytes)) {
                return false;
            }
            if (status == 0xF0) {
                bytes.insert(bytes.begin(), 0xF0);
                CZulLongMessage message;
                if (message.SetMessage(bytes)) {
                    ReadLongMessage(delta, message);
                }
            }
        } else if (status == 0xFF) {
            CMetaEvent event;
            std::int32_t length = 0;
            if (!ReadByte(event.mType) || !ReadVariableLengthValue(length) || !ReadBytes(length, event.mData)) {
                return false;
            }
            ReadMetaEvent(delta, event);
            if (event.mType == CMetaEvent::EndOfTrack) {
                mEndOfTrack = true;
            }
        } else if (status < 0xF0) {
            const unsigned char kind = status & 0xF0;
            // Program change and channel pressure carry one data byte, other channel messages two;
            // 90 3C 64 reads as status 90 with data 3C and 64.
            const std::int64_t count = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            if (!ReadBytes(count, bytes)) {
                return false;
            }
            ReadShortMessage(delta, CZulShortMessage(status, bytes[0], count == 2 ? bytes[1] : 0));
            // Only channel messages set running status; system and meta events leave it as it was.
            mRunningStatus = status;
        }
        // Other system bytes carry nothing here and are passed over.
    }
    return true;
}

// ---- writing ----

std::vector<unsigned char> CZulSmfWrite::VariableLengthBytes(std::uint32_t value)
{
    // Values above the four-byte maximum are clamped. The low seven bits come last and every
    // earlier byte has its high bit set, so 128 gives 81 00 and 0 gives 00.
    value = std::min(value, kMaxVariableLength);
    std::vector<unsigned char> bytes{static_cast<unsigned char>(value & 0x7F)};
    while ((value >>= 7) != 0) {
        bytes.insert(bytes.begin(), static_cast<unsigned char>((value & 0x7F) | 0x80));
    }
    return bytes;
}

std::int32_t CZulSmfWrite::MessageSizeToDeltaTime(std::int64_t size)
{
    // Integer arithmetic: size 0 gives 12000 / 3125 + 1 = 4, and size 10 gives 13920 / 3125 + 1 =
    // 5.
    return static_cast<std::int32_t>((size * 192 + 12000) / 3125 + 1);
}

bool CZulSmfWrite::Write(const std::vector<unsigned char>& bytes)
{
    // The position advances only after the whole buffer was written.
    if (WriteData(mPosition, bytes) != static_cast<std::int64_t>(bytes.size())) {
        return false;
    }
    mPosition += static_cast<std::int64_t>(bytes.size());
    return true;
}

bool CZulSmfWrite::WriteBegin()
{
    return WriteBegin(CHeaderChunk());
}

bool CZulSmfWrite::WriteBegin(const CHeaderChunk& header)
{
    mTrackCount = 0;
    mPosition = 0;
    mTrackStart = 0;
    mHeader = header;
    mTrack = CTrackChunk();
    return Write(std::vector<unsigned char>(mHeader.mBytes.begin(), mHeader.mBytes.end()));
}

bool CZulSmfWrite::WriteTrackBegin()
{
    mTrackStart = mPosition;
    mTrack = CTrackChunk();
    return Write(std::vector<unsigned char>(mTrack.mBytes.begin(), mTrack.mBytes.end()));
}

bool CZulSmfWrite::WriteShortMessage(std::int32_t delta, const CZulShortMessage& message)
{
    const unsigned char status = static_cast<unsigned char>(message.GetWord());
    // Statuses below 80 or from F0 up are skipped and reported as success. No running status is
    // used, so each written event carries its status.
    if (status < 0x80 || status >= 0xF0) {
        return true;
    }
    return WriteVariableLengthValue(static_cast<std::uint32_t>(delta)) && Write(message.GetMessage());
}

bool CZulSmfWrite::WriteLongMessage(std::int32_t delta, const CZulLongMessage& message)
{
    const std::vector<unsigned char>& bytes = message.GetMessage();
    // Drops the message's first byte and writes F0 in its place, then the length of the rest and
    // the rest, matching what the reader rebuilds.
    const std::vector<unsigned char> rest(bytes.begin() + 1, bytes.end());
    return WriteVariableLengthValue(static_cast<std::uint32_t>(delta)) && Write({0xF0}) &&
           WriteVariableLengthValue(static_cast<std::uint32_t>(rest.size())) && Write(rest);
}

bool CZulSmfWrite::WriteMetaEvent(std::int32_t delta, const CMetaEvent& event)
{
    return WriteVariableLengthValue(static_cast<std::uint32_t>(delta)) && Write({0xFF, event.mType}) &&
           WriteVariableLengthValue(static_cast<std::uint32_t>(event.mData.size())) && Write(event.mData);
}

bool CZulSmfWrite::WriteTrackEnd(std::int32_t delta)
{
    CMetaEvent end;
    end.mType = CMetaEvent::EndOfTrack;
    if (!WriteMetaEvent(delta, end)) {
        return false;
    }
    // The length counts the bytes after the 8-byte track header; a track holding only this event
    // at delta 0 (00 FF 2F 00) gets 4.
    mTrack.SetLength(static_cast<std::uint32_t>(mPosition - mTrackStart - static_cast<std::int64_t>(CTrackChunk::kSize)));
    const std::vector<unsigned char> bytes(mTrack.mBytes.begin(), mTrack.mBytes.end());
    // Written straight through WriteData, so the cursor stays at the track's end.
    if (WriteData(mTrackStart, bytes) != static_cast<std::int64_t>(bytes.size())) {
        return false;
    }
    ++mTrackCount;
    return true;
}

std::int64_t CZulSmfWrite::WriteEnd()
{
    // The header given to WriteBegin is rewritten with the count of finished tracks. Answers the
    // image size, or 0 when that rewrite fails.
    mHeader.SetTrackCount(mTrackCount);
    const std::vector<unsigned char> bytes(mHeader.mBytes.begin(), mHeader.mBytes.end());
    if (WriteData(0, bytes) != static_cast<std::int64_t>(bytes.size())) {
        return 0;
    }
    return mPosition;
}
