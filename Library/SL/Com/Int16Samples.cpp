#include "Library/SL/Com/Int16Samples.h"

#include "Library/SL/Com/SampleBitDepthConverter.h"

#include <cstdint>

namespace SL {

namespace {

using CConvert = CSampleBitDepthConverter<CBitDepth::IdInteger16, CBitDepth::IdFloat64, false>;

template <bool kBig>
std::int16_t Load(const unsigned char* p)
{
    const unsigned high = kBig ? p[0] : p[1];
    const unsigned low = kBig ? p[1] : p[0];
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
}

template <bool kBig>
void ByTable(const unsigned char* p, std::size_t count, std::size_t stride, double* out)
{
    // Static storage, built once: no division per sample.
    static const struct STable {
        STable()
        {
            for (int v = -32768; v < 32768; ++v) {
                mValues[v + 32768] = CConvert::Convert(static_cast<std::int16_t>(v));
            }
        }
        double mValues[65536];
    } table;
    const double* zero = table.mValues + 32768;
    for (std::size_t i = 0; i < count; ++i, p += stride) {
        out[i] = zero[Load<kBig>(p)];
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QX_FUSED_MULTIPLY 1

// x * (1 / 32767) rounds wrongly for 896 of the 65,536 values; one fused step on the remainder
// x - q * 32767, which the multiply-add holds exactly, brings every one of them to the correctly
// rounded quotient, and the whole loop vectorises where a division or a table look-up does not.
// Built for processors with AVX2 and FMA and taken only where the running one has them.
#if defined(__clang__)
#define QX_FUSED_TARGET __attribute__((target("avx2,fma")))
#else
#define QX_FUSED_TARGET __attribute__((target("avx2,fma"), optimize("O3")))
#endif

// kStride 0 takes the stride given; the file layouts met most (mono, stereo) have theirs fixed
// at compile time, which lets the compiler load several samples at a time.
template <bool kBig, std::size_t kStride>
QX_FUSED_TARGET void ByFusedMultiply(const unsigned char* p, std::size_t count, std::size_t givenStride, double* out)
{
    const std::size_t stride = kStride != 0 ? kStride : givenStride;
    constexpr double scale = 32767.0;
    constexpr double reciprocal = 1.0 / scale;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = Load<kBig>(p + i * stride);
        const double q = x * reciprocal;
        const double rest = __builtin_fma(-q, scale, x);
        out[i] = __builtin_fma(rest, reciprocal, q);
    }
}

bool HasFusedMultiply()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return has;
}
#endif

} // namespace

namespace Private {

void Int16ToDoubleByTable(const unsigned char* first, std::size_t count, std::size_t stride, bool bigEndian,
                          double* out)
{
    if (bigEndian) {
        ByTable<true>(first, count, stride, out);
    } else {
        ByTable<false>(first, count, stride, out);
    }
}

bool Int16ToDoubleByFusedMultiply(const unsigned char* first, std::size_t count, std::size_t stride, bool bigEndian,
                                  double* out)
{
#if defined(QX_FUSED_MULTIPLY)
    if (!HasFusedMultiply()) {
        return false;
    }
    using CLoop = void (*)(const unsigned char*, std::size_t, std::size_t, double*);
    static constexpr CLoop kLoops[2][3] = {
        {ByFusedMultiply<false, 0>, ByFusedMultiply<false, 2>, ByFusedMultiply<false, 4>},
        {ByFusedMultiply<true, 0>, ByFusedMultiply<true, 2>, ByFusedMultiply<true, 4>}};
    const std::size_t fixed = stride == 2 ? 1 : stride == 4 ? 2 : 0;
    kLoops[bigEndian ? 1 : 0][fixed](first, count, stride, out);
    return true;
#else
    (void)first;
    (void)count;
    (void)stride;
    (void)bigEndian;
    (void)out;
    return false;
#endif
}

} // namespace Private

void Int16ToDouble(const unsigned char* first, std::size_t count, std::size_t stride, bool bigEndian, double* out)
{
    if (!Private::Int16ToDoubleByFusedMultiply(first, count, stride, bigEndian, out)) {
        Private::Int16ToDoubleByTable(first, count, stride, bigEndian, out);
    }
}

} // namespace SL
