#pragma once
// Base of the device's song-file family: a 48-byte header of three 16-byte texts followed by
// little-endian fields. Every integer is split and assembled byte by byte; no field is ever
// copied as a block of memory. File objects hold no data and live for one call.

#include <cstdint>
#include <initializer_list>
#include <istream>
#include <ostream>
#include <string>

class AQxFile {
public:
    static constexpr long kHeaderSize = 48;
    static constexpr long kTextSize = 16;

    virtual std::string GetKeyword1() const = 0;
    virtual std::string GetProductName() const;

    static const std::string& GetKeyword0();
    static const std::string& GetExtensionName();

    // Width 1 and 2 read unsigned; width 4 reads a signed 32-bit value.
    static bool ReadLong(std::istream& stream, long width, long& value);
    static bool WriteLong(std::ostream& stream, long width, long value);
    static bool ReadString(std::istream& stream, long size, std::string& text);
    static bool WriteString(std::ostream& stream, const std::string& text);
    // Every byte of the field becomes a character (NULs too); then cut or blank-padded to keep.
    static bool ReadName(std::istream& stream, long size, long keep, std::string& name);
    static bool WriteName(std::ostream& stream, long size, const std::string& name);
    static bool ReadReserved(std::istream& stream, long size);
    static bool WriteReserved(std::ostream& stream, long size);
    // The in-place writers step over reserved bytes so that the device's values stay.
    static bool SkipReserved(std::ostream& stream, long size);

    bool ReadHeader(std::istream& stream) const;
    bool WriteHeader(std::ostream& stream) const;
    // Writes the family text and keeps the kind and product texts already in the file.
    bool SkipHeader(std::ostream& stream) const;

    // Bytes left between the read position and the end of the stream; -1 when unknown.
    // Counts read from a file are checked against it before anything is sized.
    static std::int64_t RemainingBytes(std::istream& stream);

    // One table of a file: count records of size bytes each (count may be a product of counts).
    struct STable {
        std::initializer_list<std::int64_t> mFactors;
    };
    // True when the tables, whose sizes come from counts in the file, fit in what is left of
    // the stream. Every product and sum is checked, so counts near 2^31 that would overflow
    // even 64 bits fail like a short file instead of passing the check.
    static bool TablesFit(std::istream& stream, std::initializer_list<STable> tables);

protected:
    AQxFile() = default;
    ~AQxFile() = default;
};
