#pragma once
// The 10-byte IEEE 754 extended format of AIFF sample rates: sign and 15-bit
// exponent (bias 16383), then a 64-bit mantissa with an explicit integer bit,
// always most significant byte first. The conversions work at double precision.

namespace GT {

// Fills 10 bytes. A NaN is written as an infinity and -0.0 as +0.0, as the
// device's readers expect.
void ConvertToIeeeExtended(long double value, char* bytes);
void ConvertToIeeeExtended(long double value, unsigned char* bytes);

// The value of 10 bytes; exponent 0x7FFF reads as infinity (NaN patterns too).
long double ConvertFromIeeeExtended(const char* bytes);
long double ConvertFromIeeeExtended(const unsigned char* bytes);

} // namespace GT
