#pragma once
// Byte vectors: fixed file fields built from and read into integers in a
// chosen byte order, and whole vectors read from and written to streams.

#include "Library/GT/Com/Endian.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace GT {

// All bytes of v; an empty vector succeeds without touching the stream.
bool Write(std::ostream& os, const std::vector<unsigned char>& v);
// Exactly v.size() bytes into v (the caller sizes v); a short read fails.
bool Read(std::istream& is, std::vector<unsigned char>& v);

std::vector<unsigned char> ToCharVectorB(const std::string& s);
std::string ToStringB(const std::vector<unsigned char>& v);

// The value's bytes, most significant first when bigEndian; `unsigned long`
// gives 4 bytes and `unsigned short` 2, the sizes of the fields they fill.
template<class T>
std::vector<unsigned char> ToCharVector(T value, bool bigEndian) {
    using W = Implement::WireTypeT<T>;
    using U = std::make_unsigned_t<W>;
    const U u = static_cast<U>(static_cast<W>(value));
    std::vector<unsigned char> bytes(sizeof(W));
    for (std::size_t i = 0; i < sizeof(W); ++i) {
        const unsigned char b = static_cast<unsigned char>(u >> (8 * i));
        bytes[bigEndian ? sizeof(W) - 1 - i : i] = b;
    }
    return bytes;
}

// Any length is accepted: big keeps the last two (four) bytes, little the
// first two (four); an empty vector gives 0.
std::int16_t ToShort(const std::vector<unsigned char>& v, bool bigEndian);
std::int32_t ToLong(const std::vector<unsigned char>& v, bool bigEndian);

} // namespace GT
