/*
 * Reads and writes the fields of the device's song files: little-endian integers of 1, 2 or 4
 * bytes, fixed-size texts, reserved runs and the three-text header. Each reader returns false on a
 * short stream and leaves its output untouched, and each writer reports the stream's state. The
 * in-place writers seek over bytes so that the device's values stay. RemainingBytes and TablesFit
 * let a file class check the counts it reads against the stream's length before it sizes anything.
 */
#include "General/Verso/QxFile.h"

#include <algorithm>
#include <vector>

std::string AQxFile::GetProductName() const
{
    return "QX-410TR        ";
}

const std::string& AQxFile::GetKeyword0()
{
    static const std::string text("VELT QX0 Format ");
    return text;
}

const std::string& AQxFile::GetExtensionName()
{
    static const std::string text(".QX0");
    return text;
}

bool AQxFile::ReadLong(std::istream& stream, long width, long& value)
{
    // Any width but 1 or 2 is taken as 4, so a width of 0 or 3 reads four bytes.
    const long count = width == 1 || width == 2 ? width : 4;
    unsigned char bytes[4] = {0, 0, 0, 0};
    if (!stream.read(reinterpret_cast<char*>(bytes), count)) {
        return false;
    }
    std::uint32_t assembled = 0;
    // Assembled from the last byte down: bytes 0x34 0x12 give 0x1234.
    for (long i = count - 1; i >= 0; --i) {
        assembled = (assembled << 8) | bytes[i];
    }
    // Only the 4-byte form is sign-extended: FF FF FF FF gives -1, while FF FF at width 2 gives
    // 65535.
    value = count == 4 ? static_cast<long>(static_cast<std::int32_t>(assembled)) : static_cast<long>(assembled);
    return true;
}

bool AQxFile::WriteLong(std::ostream& stream, long width, long value)
{
    const long count = width == 1 || width == 2 ? width : 4;
    // Only the low count bytes are written: 300 at width 1 writes 0x2C.
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    char bytes[4];
    for (long i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    return static_cast<bool>(stream.write(bytes, count));
}

bool AQxFile::ReadString(std::istream& stream, long size, std::string& text)
{
    if (size < 0) {
        return false;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A size of zero reads nothing and yields an empty text without touching the stream.
    if (size > 0 && !stream.read(bytes.data(), size)) {
        return false;
    }
    text = std::move(bytes);
    return true;
}

bool AQxFile::WriteString(std::ostream& stream, const std::string& text)
{
    return static_cast<bool>(stream.write(text.data(), static_cast<std::streamsize>(text.size())));
}

bool AQxFile::ReadName(std::istream& stream, long size, long keep, std::string& name)
{
    std::string field;
    if (!ReadString(stream, size, field)) {
        return false;
    }
    field.resize(static_cast<std::size_t>(std::max(keep, 0L)), ' ');
    name = std::move(field);
    return true;
}

bool AQxFile::WriteName(std::ostream& stream, long size, const std::string& name)
{
    // A negative size is taken as zero and writes nothing.
    std::string field = name.substr(0, static_cast<std::size_t>(std::max(size, 0L)));
    field.resize(static_cast<std::size_t>(std::max(size, 0L)), ' ');
    return WriteString(stream, field);
}

bool AQxFile::ReadReserved(std::istream& stream, long size)
{
    std::string dropped;
    return ReadString(stream, size, dropped);
}

bool AQxFile::WriteReserved(std::ostream& stream, long size)
{
    return WriteString(stream, std::string(static_cast<std::size_t>(std::max(size, 0L)), '\0'));
}

bool AQxFile::SkipReserved(std::ostream& stream, long size)
{
    // The bytes stepped over must already be in the stream for the device's values to stay.
    stream.seekp(size, std::ios::cur);
    return !stream.bad() && !stream.fail();
}

bool AQxFile::ReadHeader(std::istream& stream) const
{
    std::string text;
    if (!ReadString(stream, kTextSize, text) || text != GetKeyword0()) {
        return false;
    }
    // Only the family text is checked; the kind and product texts are read and dropped.
    return ReadString(stream, kTextSize, text) && ReadString(stream, kTextSize, text);
}

bool AQxFile::WriteHeader(std::ostream& stream) const
{
    const std::string texts[] = {GetKeyword0(), GetKeyword1(), GetProductName()};
    for (const std::string& text : texts) {
        std::string field = text;
        field.resize(kTextSize, ' ');
        if (!WriteString(stream, field)) {
            return false;
        }
    }
    return true;
}

bool AQxFile::SkipHeader(std::ostream& stream) const
{
    // The family text is 16 characters, so it fills its field without padding.
    return WriteString(stream, GetKeyword0()) && SkipReserved(stream, 2 * kTextSize);
}

std::int64_t AQxFile::RemainingBytes(std::istream& stream)
{
    if (!stream) {
        return -1;
    }
    const std::istream::pos_type here = stream.tellg();
    if (here == std::istream::pos_type(-1)) {
        return -1;
    }
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    stream.seekg(here);
    // On failure the flags are cleared and the position put back, so the caller can still read.
    if (end == std::istream::pos_type(-1) || !stream) {
        stream.clear();
        stream.seekg(here);
        return -1;
    }
    return static_cast<std::int64_t>(end) - static_cast<std::int64_t>(here);
}

bool AQxFile::TablesFit(std::istream& stream, std::initializer_list<STable> tables)
{
    std::int64_t needed = 0;
    for (const STable& table : tables) {
        std::int64_t size = 1;
        for (const std::int64_t factor : table.mFactors) {
            // A negative count, such as a width-4 read can give, fails the check.
            if (factor < 0 || __builtin_mul_overflow(size, factor, &size)) {
                return false;
            }
        }
        if (__builtin_add_overflow(needed, size, &needed)) {
            return false;
        }
    }
    const std::int64_t remaining = RemainingBytes(stream);
    return remaining >= 0 && needed <= remaining;
}
