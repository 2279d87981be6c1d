/*
 * Merges the tracks of an in-memory Standard MIDI File into one format-0 track. ConvSMF0 checks
 * the header, points one STrack at each track chunk and writes a fixed 22-byte output header. It
 * then repeatedly advances by the smallest pending delta across the active tracks and lets
 * HandleEvent copy each due event through the single SOutput cursor. Times are rescaled from the
 * input division to the requested resolution, and the track length is patched in last. Track and
 * output state sit in file-scope statics, so calls must not overlap.
 */
#include "GE/QXE_Editor/Executable/Com/ConvSMF0.h"

#include <cstdint>

namespace {

// Tracks past the 32nd are neither checked nor read.
constexpr int kMaxTracks = 32;
// MThd (4) plus its length field (4) plus format, track count and division (2 each) is 14.
constexpr std::int64_t kHeaderSize = 14;
// The 14-byte header plus MTrk and its 4-byte length is 22; bytes 18 to 21 hold the track length,
// written at the end.
constexpr std::int64_t kOutputHeaderSize = 22;
// What a five-byte variable-length quantity can hold.
constexpr std::int64_t kMaxTimeDifference = (std::int64_t{1} << 35) - 1;

// kOk never leaves ConvSMF0, which returns the byte length on success instead.
constexpr int kOk = 0;
constexpr int kBadInput = -1;
constexpr int kNoRoom = -2;

// mPosition to mEnd spans the unread rest of one chunk; mDelta is the ticks still to wait before
// its next event, counted down by the merge; mRunningStatus is the last status byte read, 0 until
// one is; mActive turns false at end of track or chunk.
struct STrack {
    const unsigned char* mPosition;
    const unsigned char* mEnd;
    std::int64_t mDelta;
    unsigned char mRunningStatus;
    bool mActive;
};

// mLastTime is the rescaled time of the last written event, the base for the next delta;
// mRunningStatus is the status last written so a repeat can be left out, and 0 forces the next one
// out.
struct SOutput {
    unsigned char* mStart;
    unsigned char* mPosition;
    unsigned char* mEnd;
    unsigned char mRunningStatus;
    std::int64_t mLastTime;
};

STrack sTracks[kMaxTracks];
SOutput sOutput;

std::uint32_t Get32(const unsigned char* p)
{
    // Big-endian, as MIDI files store numbers: bytes 00 00 00 06 give 6.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint16_t Get16(const unsigned char* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

void Put32(unsigned char* p, std::uint32_t value)
{
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

std::int64_t FreeBytes()
{
    // Bytes left before the output's end; each writer checks it before writing.
    return sOutput.mEnd - sOutput.mPosition;
}

bool ReadByte(STrack& track, unsigned char& byte)
{
    if (track.mPosition >= track.mEnd) {
        return false;
    }
    byte = *track.mPosition++;
    return true;
}

// A variable-length quantity of at most four bytes, as files carry them.
bool ReadVariQuant(STrack& track, std::int64_t& value)
{
    // Seven bits per byte, high bit set on all but the last: 0x81 0x00 gives 128. A fifth
    // continuation byte or the chunk's end fails.
    value = 0;
    for (int i = 0; i < 4; ++i) {
        unsigned char byte = 0;
        if (!ReadByte(track, byte)) {
            return false;
        }
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) {
            return true;
        }
    }
    return false;
}

bool Skip(STrack& track, std::int64_t count)
{
    // A negative count or one past the chunk's end fails and leaves the position where it was.
    if (count < 0 || count > track.mEnd - track.mPosition) {
        return false;
    }
    track.mPosition += count;
    return true;
}

// The caller has made sure there is room for it.
bool PutTimeDifference(std::int64_t time)
{
    // Deltas are taken between rescaled absolute times, so rounding does not accumulate from event
    // to event.
    const std::int64_t difference = time - sOutput.mLastTime;
    if (difference < 0 || difference > kMaxTimeDifference) {
        return false;
    }
    sPutVariQuant(&sOutput.mPosition, static_cast<unsigned long>(difference));
    sOutput.mLastTime = time;
    return true;
}

void PutBytes(const unsigned char* bytes, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i) {
        *sOutput.mPosition++ = bytes[i];
    }
}

// Reads one event at a track whose delta has reached zero and writes it at time if it passes the
// filters. Events dropped on purpose still return kOk; kNoRoom comes before anything of that event
// is written.
int HandleEvent(STrack& track, std::int64_t time, int channel, bool keepSysEx, bool keepTempo)
{
    if (track.mPosition >= track.mEnd) {
        return kBadInput;
    }
    unsigned char status = *track.mPosition;
    // A byte below 0x80 is data under the running status and stays in place for the data read
    // below.
    if ((status & 0x80) != 0) {
        ++track.mPosition;
        track.mRunningStatus = status;
    } else {
        status = track.mRunningStatus;
        if (status == 0) {
            return kOk;
        }
    }

    if (status < 0xF0) {
        // Program change (0xCn) and channel pressure (0xDn) carry one data byte, the other channel
        // messages two: 0x90 3C 64 is a note-on with two.
        const std::int64_t length = (status >= 0xC0 && status <= 0xDF) ? 1 : 2;
        const unsigned char* data = track.mPosition;
        if (!Skip(track, length)) {
            return kBadInput;
        }
        // Filtering comes after the skip, so a dropped event still moves the track past its data.
        if (channel >= 0 && channel != (status & 0x0F)) {
            return kOk;
        }
        // 8 is up to 5 delta bytes, a status byte and 2 data bytes.
        if (FreeBytes() < 8) {
            return kNoRoom;
        }
        if (!PutTimeDifference(time)) {
            return kBadInput;
        }
        // A second 0x90 in a row is written as its data bytes only.
        if (status != sOutput.mRunningStatus) {
            *sOutput.mPosition++ = status;
            sOutput.mRunningStatus = status;
        }
        PutBytes(data, length);
        return kOk;
    }

    // SysEx (0xF0) and escape (0xF7) carry a variable-length count and then that many bytes,
    // copied as they are.
    if (status == 0xF0 || status == 0xF7) {
        std::int64_t length = 0;
        if (!ReadVariQuant(track, length)) {
            return kBadInput;
        }
        const unsigned char* data = track.mPosition;
        if (!Skip(track, length)) {
            return kBadInput;
        }
        if (!keepSysEx) {
            return kOk;
        }
        // Time difference (up to 5 bytes), status, length (up to 4) and data.
        if (FreeBytes() < length + 10) {
            return kNoRoom;
        }
        if (!PutTimeDifference(time)) {
            return kBadInput;
        }
        *sOutput.mPosition++ = status;
        // No channel status equals 0xF0 or 0xF7, so the next channel message writes its status
        // again.
        sOutput.mRunningStatus = status;
        sPutVariQuant(&sOutput.mPosition, static_cast<unsigned long>(length));
        PutBytes(data, length);
        return kOk;
    }

    // Meta events: a type byte, then a length and data.
    if (status == 0xFF) {
        unsigned char type = 0;
        if (!ReadByte(track, type)) {
            return kBadInput;
        }
        // End of track (0x2F) ends only this track; one end marker for the merged track is
        // appended after the merge.
        if (type == 0x2F) {
            track.mActive = false;
            return kOk;
        }
        std::int64_t length = 0;
        if (!ReadVariQuant(track, length)) {
            return kBadInput;
        }
        const unsigned char* data = track.mPosition;
        if (!Skip(track, length)) {
            return kBadInput;
        }
        // Only set-tempo (0x51) is copied, and only with keepTempo; it counts microseconds per
        // quarter note and so needs no rescaling.
        if (type != 0x51 || !keepTempo) {
            return kOk;
        }
        // Time difference (up to 5 bytes), 0xFF 0x51, length (up to 4) and data.
        if (FreeBytes() < length + 11) {
            return kNoRoom;
        }
        if (!PutTimeDifference(time)) {
            return kBadInput;
        }
        const unsigned char head[]{0xFF, 0x51};
        PutBytes(head, 2);
        sPutVariQuant(&sOutput.mPosition, static_cast<unsigned long>(length));
        PutBytes(data, length);
        // Cleared so that the next channel message writes its status byte after the meta event.
        sOutput.mRunningStatus = 0;
        return kOk;
    }

    // 0xF1 to 0xFE: nothing follows that we would know how to read.
    return kOk;
}

} // namespace

// Writes only the 7-bit groups it needs, highest first: 200 becomes 0x81 0x48 (1, then 72).
void sPutVariQuant(unsigned char** position, unsigned long value)
{
    unsigned char*& p = *position;
    if (value >= (1ul << 28)) {
        *p++ = static_cast<unsigned char>((value >> 28) | 0x80);
    }
    if (value >= (1ul << 21)) {
        *p++ = static_cast<unsigned char>(((value >> 21) & 0x7F) | 0x80);
    }
    if (value >= (1ul << 14)) {
        *p++ = static_cast<unsigned char>(((value >> 14) & 0x7F) | 0x80);
    }
    if (value >= (1ul << 7)) {
        *p++ = static_cast<unsigned char>(((value >> 7) & 0x7F) | 0x80);
    }
    *p++ = static_cast<unsigned char>(value & 0x7F);
}

int ConvSMF0(unsigned char* input, unsigned char* output, int resolution, long inputSize, long outputSize,
             int channel, bool keepSysEx, bool keepTempo)
{
    // The header alone is 14 bytes, so shorter input is refused before any read.
    if (input == nullptr || output == nullptr || inputSize < kHeaderSize || resolution < 1) {
        return kBadInput;
    }
    const unsigned char* const inputEnd = input + inputSize;
    // The header chunk must be MThd with length 6.
    if (input[0] != 'M' || input[1] != 'T' || input[2] != 'h' || input[3] != 'd' || Get32(input + 4) != 6) {
        return kBadInput;
    }
    const std::uint16_t format = Get16(input + 8);
    const std::uint16_t trackCount = Get16(input + 10);
    const std::int16_t division = static_cast<std::int16_t>(Get16(input + 12));
    // A negative division counts SMPTE frames, not quarter notes: no tempo-free rescaling exists.
    if (format > 1 || trackCount == 0 || division <= 0) {
        return kBadInput;
    }
    // A 40-track file is read as its first 32; a count above the chunks present fails at the MTrk
    // check.
    const int used = trackCount < kMaxTracks ? trackCount : kMaxTracks;
    const unsigned char* chunk = input + kHeaderSize;
    for (int i = 0; i < used; ++i) {
        if (inputEnd - chunk < 8 || chunk[0] != 'M' || chunk[1] != 'T' || chunk[2] != 'r' || chunk[3] != 'k') {
            return kBadInput;
        }
        const std::int64_t length = Get32(chunk + 4);
        const unsigned char* data = chunk + 8;
        // A declared length past the input's end is refused; the 32-bit length fits in int64, so
        // the comparison cannot overflow.
        if (data >= inputEnd || length > inputEnd - data) {
            return kBadInput;
        }
        sTracks[i].mPosition = data;
        sTracks[i].mEnd = data + length;
        sTracks[i].mDelta = 0;
        sTracks[i].mRunningStatus = 0;
        sTracks[i].mActive = true;
        chunk = data + length;
    }

    // Header plus the 4-byte end-of-track marker is the smallest possible output.
    if (outputSize < kOutputHeaderSize + 4) {
        return kNoRoom;
    }
    // Format 0, one track, division equal to resolution, then MTrk with length 0 until patched.
    const unsigned char header[]{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1,
                                 static_cast<unsigned char>((resolution >> 8) & 0xFF),
                                 static_cast<unsigned char>(resolution & 0xFF), 'M', 'T', 'r', 'k', 0, 0, 0, 0};
    for (std::int64_t i = 0; i < kOutputHeaderSize; ++i) {
        output[i] = header[i];
    }
    sOutput.mStart = output;
    sOutput.mPosition = output + kOutputHeaderSize;
    sOutput.mEnd = output + outputSize;
    sOutput.mRunningStatus = 0;
    sOutput.mLastTime = 0;

    // Each track's first delta is read before the merge; an empty chunk starts inactive.
    for (int i = 0; i < used; ++i) {
        if (sTracks[i].mPosition >= sTracks[i].mEnd) {
            sTracks[i].mActive = false;
        } else if (!ReadVariQuant(sTracks[i], sTracks[i].mDelta)) {
            return kBadInput;
        }
    }

    std::int64_t absoluteTime = 0;
    for (;;) {
        // step becomes the smallest pending delta among active tracks; -1 when none is left, which
        // ends the merge.
        std::int64_t step = -1;
        for (int i = 0; i < used; ++i) {
            if (sTracks[i].mActive && (step < 0 || sTracks[i].mDelta < step)) {
                step = sTracks[i].mDelta;
            }
        }
        if (step < 0) {
            break;
        }
        absoluteTime += step;
        // The product is 128-bit so large tick counts cannot overflow: 480 ticks at division 480
        // become 96 at resolution 96.
        const std::int64_t outputTime =
            static_cast<std::int64_t>(static_cast<__int128>(resolution) * absoluteTime / division);
        // Tracks are visited in file order, so events at the same time keep track order, and file
        // order within a track.
        for (int i = 0; i < used; ++i) {
            STrack& track = sTracks[i];
            if (!track.mActive) {
                continue;
            }
            track.mDelta -= step;
            // All zero-delta events of one track go out at this time before the next track is
            // looked at.
            while (track.mActive && track.mDelta == 0) {
                const int result = HandleEvent(track, outputTime, channel, keepSysEx, keepTempo);
                if (result != kOk) {
                    return result;
                }
                // A buffer filled exactly still fails, since the closing marker needs four more
                // bytes.
                if (sOutput.mPosition >= sOutput.mEnd) {
                    return kNoRoom;
                }
                // A chunk that ends without an end-of-track event ends its track here.
                if (track.mPosition >= track.mEnd) {
                    track.mActive = false;
                }
                if (track.mActive && !ReadVariQuant(track, track.mDelta)) {
                    return kBadInput;
                }
            }
        }
    }

    // The end of track takes a delta of 0 and three bytes.
    if (FreeBytes() < 4) {
        return kNoRoom;
    }
    const unsigned char endOfTrack[]{0x00, 0xFF, 0x2F, 0x00};
    PutBytes(endOfTrack, 4);
    // Bytes after the 22-byte header, end marker included.
    const std::int64_t trackLength = sOutput.mPosition - (output + kOutputHeaderSize);
    Put32(output + 18, static_cast<std::uint32_t>(trackLength));
    // The whole file's length: header plus track.
    return static_cast<int>(kOutputHeaderSize + trackLength);
}
