#pragma once
// 16-bit integer samples in bytes made into doubles in bulk: the conversion every 16-bit file
// (WAV, AIFF and the device's tone files) goes through when it is read as doubles, so it is the
// loop that decides how fast a song or a sample file loads. Each value is exactly the sample
// converter's (x / 32767.0), whichever way a machine computes it.

#include <cstddef>

namespace SL {

// count samples from first on, each two bytes in the given order, one every stride bytes.
void Int16ToDouble(const unsigned char* first, std::size_t count, std::size_t stride, bool bigEndian, double* out);

namespace Private {

// The two ways of computing it, each on its own, so that both can be held to the same results:
// a table of every value's double, and fused multiply-adds where the processor has them (false
// when it has not, with nothing written).
void Int16ToDoubleByTable(const unsigned char* first, std::size_t count, std::size_t stride, bool bigEndian,
                          double* out);
bool Int16ToDoubleByFusedMultiply(const unsigned char* first, std::size_t count, std::size_t stride, bool bigEndian,
                                  double* out);

} // namespace Private

} // namespace SL
