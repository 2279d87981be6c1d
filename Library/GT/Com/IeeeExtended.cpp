/*
 * Converts between a long double and the 10 big-endian bytes of the extended format, working
 * through a double. The writer splits the magnitude with frexp into a biased exponent and two
 * 32-bit mantissa words, and the reader rebuilds the value from those words with ldexp. Two small
 * helpers pack and unpack each word most significant byte first.
 */
#include "Library/GT/Com/IeeeExtended.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace GT {

namespace {

void PutBig32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

std::uint32_t GetBig32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

} // namespace

void ConvertToIeeeExtended(long double value, unsigned char* bytes) {
    double num = static_cast<double>(value);
    unsigned int sign = 0;
    if (num < 0.0) {
        sign = 0x8000;
        num = -num;
    }

    unsigned int exponent = 0;
    std::uint32_t high = 0;
    std::uint32_t low = 0;

    if (num == 0.0) {
        sign = 0; // -0.0 is written as +0.0
    } else {
        int e = 0;
        // frexp gives f in [0.5, 1) with num = f * 2^e, so f's top bit becomes bit 31 of high: 1.5
        // gives f 0.75 and e 1, hence exponent 16383 and high 0xC0000000.
        double f = std::frexp(num, &e);
        if (e > 16384 || !(f < 1.0)) {
            // Infinity, or a NaN (frexp leaves it as it is): both become infinity.
            exponent = sign | 0x7FFF;
        } else {
            // f below 1 means the true exponent is e - 1, and adding the bias 16383 gives e +
            // 16382.
            e += 16382;
            if (e < 0) {
                f = std::ldexp(f, e);
                e = 0;
            }
            exponent = sign | static_cast<unsigned int>(e);
            f = std::ldexp(f, 32);
            const double h = std::floor(f);
            high = static_cast<std::uint32_t>(h);
            // The part below the high word, scaled up again, fills the low word.
            f = std::ldexp(f - h, 32);
            low = static_cast<std::uint32_t>(std::floor(f));
        }
    }

    bytes[0] = static_cast<unsigned char>(exponent >> 8);
    bytes[1] = static_cast<unsigned char>(exponent);
    PutBig32(bytes + 2, high);
    PutBig32(bytes + 6, low);
}

void ConvertToIeeeExtended(long double value, char* bytes) {
    ConvertToIeeeExtended(value, reinterpret_cast<unsigned char*>(bytes));
}

long double ConvertFromIeeeExtended(const unsigned char* bytes) {
    const int e = ((bytes[0] & 0x7F) << 8) | bytes[1];
    const std::uint32_t high = GetBig32(bytes + 2);
    const std::uint32_t low = GetBig32(bytes + 6);

    double value = 0.0;
    if (e == 0 && high == 0 && low == 0) {
        value = 0.0;
    } else if (e == 0x7FFF) {
        value = std::numeric_limits<double>::infinity();
    } else {
        // The mantissa's integer bit is bit 63, so high is scaled by 2^(shift - 31): 16383 with
        // 0xC0000000 reads back as 1.5.
        const int shift = e - 16383;
        value = std::ldexp(static_cast<double>(high), shift - 31);
        value += std::ldexp(static_cast<double>(low), shift - 63);
    }

    // The sign is applied last, so it also turns infinity into minus infinity.
    if (bytes[0] & 0x80) {
        value = -value;
    }
    return value;
}

long double ConvertFromIeeeExtended(const char* bytes) {
    return ConvertFromIeeeExtended(reinterpret_cast<const unsigned char*>(bytes));
}

} // namespace GT
