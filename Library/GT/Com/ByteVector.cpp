/*
 * Moves raw bytes between vectors, strings and streams, and folds a byte vector into a 16- or
 * 32-bit signed value in either byte order through one shared accumulator.
 */
#include "Library/GT/Com/ByteVector.h"

namespace GT {

bool Write(std::ostream& os, const std::vector<unsigned char>& v) {
    if (v.empty()) {
        return true;
    }
    os.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size()));
    return !os.fail();
}

bool Read(std::istream& is, std::vector<unsigned char>& v) {
    if (v.empty()) {
        return true;
    }
    is.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size()));
    return !is.fail();
}

std::vector<unsigned char> ToCharVectorB(const std::string& s) {
    return std::vector<unsigned char>(s.begin(), s.end());
}

std::string ToStringB(const std::vector<unsigned char>& v) {
    return std::string(v.begin(), v.end());
}

namespace {

template<class U>
U Accumulate(const std::vector<unsigned char>& v, bool bigEndian) {
    U value = 0;
    if (bigEndian) {
        for (unsigned char b : v) {
            // Each byte shifts the earlier ones up by 8, and the cast to U drops what overflows,
            // so only the last sizeof(U) bytes folded in remain; {0x12, 0x34} gives 0x1234
            // big-endian, while little-endian folds 0x34 first and gives 0x3412.
            value = static_cast<U>((value << 8) | b);
        }
    } else {
        for (auto it = v.rbegin(); it != v.rend(); ++it) {
            value = static_cast<U>((value << 8) | *it);
        }
    }
    return value;
}

} // namespace

std::int16_t ToShort(const std::vector<unsigned char>& v, bool bigEndian) {
    // The unsigned result is reinterpreted as signed, so bytes {0xFF, 0xFF} give -1.
    return static_cast<std::int16_t>(Accumulate<std::uint16_t>(v, bigEndian));
}

std::int32_t ToLong(const std::vector<unsigned char>& v, bool bigEndian) {
    return static_cast<std::int32_t>(Accumulate<std::uint32_t>(v, bigEndian));
}

} // namespace GT
