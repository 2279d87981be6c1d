/*
 * Reads and writes tone files: a header, envelope, loop and frame fields, then one 16-bit sample
 * per frame. Read opens a path and passes the stream to ReadA. ReadA checks the header, fills the
 * tone's fields, and reads end - start + 1 samples through ReadWaveValues. WriteA writes the same
 * fields in the same order, then each sample through WriteWaveData. Samples are scaled by 32767 in
 * both directions.
 */
#include "General/Verso/ToneFile.h"

#include "General/Verso/FileImage.h"
#include "Library/GT/Com/FormatString.h"
#include "Library/SL/Com/Int16Samples.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

std::string CToneFile::ToBaseName(long slot)
{
    // Slot 5 gives "SOUND005".
    return GT::FormatString("SOUND%03ld", slot);
}

long CToneFile::SlotOfFileName(const std::string& name)
{
    const std::string& extension = GetExtensionName();
    // Exactly "SOUND" + three digits + the extension.
    if (name.size() != 8 + extension.size() || name.compare(0, 5, "SOUND") != 0
        || name.compare(8, extension.size(), extension) != 0
        || !std::all_of(name.begin() + 5, name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    // The three characters are already checked to be digits, so stol cannot throw here; "SOUND042"
    // plus the extension gives 42.
    const long slot = std::stol(name.substr(5, 3));
    // A slot at or past kSongToneCount counts as any other name.
    return slot < CTones::kSongToneCount ? slot : -1;
}

const GT::CPairTable<long, SL::CLoopMode::EId>& CToneFile::LoopTypeTable()
{
    using EId = SL::CLoopMode::EId;
    static const std::pair<long, EId> pairs[] = {
        {0, SL::CLoopMode::IdOneShot}, {1, SL::CLoopMode::IdForward},
        {2, SL::CLoopMode::IdAlternatePlus}, {3, SL::CLoopMode::IdAlternateMinus}};
    // Four codes map to loop modes; ToSecond of any other code, such as 7, answers the default's
    // -1.
    static const GT::CPairTable<long, EId> table(pairs, 4, std::pair<long, EId>(-1, static_cast<EId>(-1)));
    return table;
}

namespace {

// count 16-bit values from the stream appended to values as doubles (the same ones ReadWaveData
// makes), zeros in place of any the stream runs out of. Read and made a piece at a time through
// buffers that stay in the first-level cache, and appended from there, so that a second of wave
// is neither 88,200 stream calls nor memory cleared by a resize and then overwritten.
bool ReadWaveValues(std::istream& stream, std::size_t count, std::vector<double>& values)
{
    // Each piece is 4096 bytes read and 2048 doubles made, both on the stack.
    constexpr std::size_t kPiece = 2048;
    unsigned char bytes[2 * kPiece];
    double made[kPiece];
    std::size_t done = 0;
    while (done < count) {
        const std::size_t wanted = std::min(kPiece, count - done);
        stream.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(2 * wanted));
        // An odd trailing byte from a short read is dropped.
        const std::size_t got = static_cast<std::size_t>(stream.gcount()) / 2;
        SL::Int16ToDouble(bytes, got, 2, false, made);
        values.insert(values.end(), made, made + got);
        done += got;
        if (got < wanted) {
            break;
        }
    }
    // Pads with zeros for the samples the stream did not have, so values always grows by count.
    values.resize(values.size() + (count - done), 0.0);
    return done == count;
}

} // namespace

bool CToneFile::Read(const std::string& path, CTone& tone, std::vector<double>& samples) const
{
    std::ifstream stream;
    if (!UFileImage::OpenStream(stream, path) || !ReadA(stream, tone, samples)) {
        return false;
    }
    // The stream is closed explicitly so that a failing close still turns the result false.
    stream.close();
    return !stream.fail() && !stream.bad();
}

bool CToneFile::ReadA(std::istream& stream, CTone& tone, std::vector<double>& samples) const
{
    if (!ReadHeader(stream)) {
        return false;
    }
    long time1 = 0;
    long unused = 0;
    long time2 = 0;
    long level1 = 0;
    long level2 = 0;
    if (!ReadLong(stream, 4, time1) || !ReadLong(stream, 4, unused) || !ReadLong(stream, 4, time2)
        || !ReadLong(stream, 1, level1) || !ReadLong(stream, 1, level2) || !ReadLong(stream, 1, unused)) {
        return false;
    }
    // Times are stored in units of 16 frames; computed wide so a hostile value cannot overflow.
    tone.mEnvelope[0] = CTone::SEnvelopePoint{static_cast<long>(static_cast<std::int64_t>(time1) * 16), level1 / 255.0};
    tone.mEnvelope[1] = CTone::SEnvelopePoint{static_cast<long>(static_cast<std::int64_t>(time2) * 16), level2 / 255.0};
    // The file holds only two envelope points, so points 2 and 3 are zeroed.
    tone.mEnvelope[2] = CTone::SEnvelopePoint{0, 0.0};
    tone.mEnvelope[3] = CTone::SEnvelopePoint{0, 0.0};
    long loopCode = 0;
    long mark = 0;
    // The byte after the loop code must be 0, which WriteA always writes, or the file is refused.
    if (!ReadReserved(stream, 6) || !ReadLong(stream, 1, loopCode) || !ReadLong(stream, 1, mark) || mark != 0
        || !ReadReserved(stream, 1)) {
        return false;
    }
    long start = 0;
    long loopPoint = 0;
    long end = 0;
    if (!ReadLong(stream, 4, start) || !ReadLong(stream, 4, loopPoint) || !ReadLong(stream, 4, end)) {
        return false;
    }
    tone.mWaveId.clear();
    // An unknown loop code becomes mode -1.
    tone.mLoopType = LoopTypeTable().ToSecond(loopCode);
    tone.mLoopPoint = loopPoint;
    tone.mStart = start;
    tone.mEnd = end;

    // In 64 bits: end - start + 1 of two 32-bit fields can leave the 32-bit range.
    const std::int64_t frames = static_cast<std::int64_t>(end) - static_cast<std::int64_t>(start) + 1;
    // With start 0, an end of 4398 gives 4399 frames and is refused; an end of 4399 gives 4400 and
    // is accepted.
    if (end < start || frames < kMinFrameCount) {
        return false;
    }
    // Asked before any memory is reserved, with frames entries of 2 bytes each.
    if (!TablesFit(stream, {{{frames, 2}}})) {
        return false;
    }
    samples.clear();
    samples.reserve(static_cast<std::size_t>(frames));
    return ReadWaveValues(stream, static_cast<std::size_t>(frames), samples);
}

bool CToneFile::ReadWaveBlock(std::istream& stream, std::vector<double>& values)
{
    // The count is taken before clear empties the vector.
    const std::size_t count = values.size();
    values.clear();
    return ReadWaveValues(stream, count, values);
}

bool CToneFile::WriteA(std::ostream& stream, const CTone& tone, const std::vector<double>& samples) const
{
    const auto levelByte = [](double level) {
        // A level of 0.5 gives lround(127.5) = 128.
        return static_cast<long>(std::lround(level * 255.0)) & 0xFF;
    };
    // Times are divided by 16 and truncated, so 1601 frames is stored as 100 and read back as
    // 1600.
    if (!WriteHeader(stream) || !WriteLong(stream, 4, tone.mEnvelope[0].mTime / 16) || !WriteLong(stream, 4, 0)
        || !WriteLong(stream, 4, tone.mEnvelope[1].mTime / 16) || !WriteLong(stream, 1, levelByte(tone.mEnvelope[0].mLevel))
        || !WriteLong(stream, 1, levelByte(tone.mEnvelope[1].mLevel)) || !WriteLong(stream, 1, 255)
        || !WriteReserved(stream, 6) || !WriteLong(stream, 1, LoopTypeTable().ToFirst(static_cast<SL::CLoopMode::EId>(tone.mLoopType)))
        || !WriteLong(stream, 1, 0) || !WriteReserved(stream, 1) || !WriteLong(stream, 4, tone.mStart)
        || !WriteLong(stream, 4, tone.mLoopPoint) || !WriteLong(stream, 4, tone.mEnd)) {
        return false;
    }
    for (double value : samples) {
        if (!WriteWaveData(stream, value)) {
            return false;
        }
    }
    return true;
}

bool CToneFile::ReadWaveData(std::istream& stream, double& value)
{
    long sample = 0;
    if (!ReadLong(stream, 2, sample)) {
        return false;
    }
    // The low 16 bits are read as signed: 0xFFFF gives -1/32767, and 0x8000 gives -32768/32767,
    // just below -1.
    value = static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(sample))) / 32767.0;
    return true;
}

bool CToneFile::WriteWaveData(std::ostream& stream, double value)
{
    // NaN is written as 0. Clamping to ±32767 means -32768 is never written, and 1.5 is stored as
    // 32767.
    double scaled = std::isnan(value) ? 0.0 : std::round(value * 32767.0);
    if (scaled < -32767.0) {
        scaled = -32767.0;
    } else if (scaled > 32767.0) {
        scaled = 32767.0;
    }
    return WriteLong(stream, 2, static_cast<long>(scaled));
}
