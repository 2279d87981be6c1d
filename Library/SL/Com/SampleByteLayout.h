#pragma once
// How one sample of each format lies in bytes of a stated byte order: the
// width, the byte reversal of multi-byte values (floats through their bit
// patterns, so every NaN survives), the packed 24-bit layout and the two parts
// of complex and point samples. Interleaved buffers, typed sample buffers and
// file sample iterators all read and write samples through this.

#include "Library/GT/Com/Endian.h"
#include "Library/SL/Com/SampleTraits.h"

#include <complex>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace SL::Private {

constexpr bool IsIntegerKind(int code) { return (code & 0x00010000) != 0; }
constexpr bool IsFloatKind(int code) { return (code & 0x00020000) != 0; }
constexpr bool IsComplexKind(int code) { return (code & 0x00040000) != 0; }
constexpr bool IsPointKind(int code) { return (code & 0x00080000) != 0; }
constexpr int BytesPerSample(int code) { return (code & 0xFFFF) / 8; }

// The most channels a sample file may declare. Each channel is an object of
// its own, so a header claiming tens of thousands of them over a few bytes of
// data would cost far more memory than the file holds.
constexpr long kMaxChannels = 1024;

template <class T>
T LoadPlatform(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <class T>
void StorePlatform(unsigned char* p, const T& v)
{
    std::memcpy(p, &v, sizeof(T));
}

template <class T>
T ReverseScalar(T v)
{
    return GT::Implement::ReverseAllBytes(v);
}

template <int N>
struct CSampleLayout {
    using CSample = typename CSampleTraits<N>::CSample;
    static constexpr int sBytes = BytesPerSample(N);

    static CSample Read(const unsigned char* p, GT::CEndianness::EEndian endian)
    {
        if constexpr (N == CBitDepth::IdInteger24) {
            std::uint32_t v;
            if (endian == GT::CEndianness::EndianBig) {
                v = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
            } else {
                v = (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
            }
            if (v & 0x00800000u) {
                v |= 0xFF000000u;
            }
            return static_cast<std::int32_t>(v);
        } else if constexpr (sizeof(CSample) == 1) {
            return LoadPlatform<CSample>(p);
        } else if constexpr (IsComplexKind(N)) {
            using TPart = typename CSample::value_type;
            TPart re = LoadPlatform<TPart>(p);
            TPart im = LoadPlatform<TPart>(p + sizeof(TPart));
            if (endian != GT::CEndianness::sPlatform) {
                re = ReverseScalar(re);
                im = ReverseScalar(im);
            }
            return CSample(re, im);
        } else if constexpr (IsPointKind(N)) {
            double x = LoadPlatform<double>(p);
            double y = LoadPlatform<double>(p + 8);
            if (endian != GT::CEndianness::sPlatform) {
                x = ReverseScalar(x);
                y = ReverseScalar(y);
            }
            return CSample(x, y);
        } else {
            CSample v = LoadPlatform<CSample>(p);
            return endian == GT::CEndianness::sPlatform ? v : ReverseScalar(v);
        }
    }

    static void Write(unsigned char* p, GT::CEndianness::EEndian endian, const CSample& value)
    {
        if constexpr (N == CBitDepth::IdInteger24) {
            const std::uint32_t v = static_cast<std::uint32_t>(value);
            const unsigned char lo = static_cast<unsigned char>(v);
            const unsigned char mid = static_cast<unsigned char>(v >> 8);
            const unsigned char hi = static_cast<unsigned char>(v >> 16);
            if (endian == GT::CEndianness::EndianBig) {
                p[0] = hi;
                p[1] = mid;
                p[2] = lo;
            } else {
                p[0] = lo;
                p[1] = mid;
                p[2] = hi;
            }
        } else if constexpr (sizeof(CSample) == 1) {
            StorePlatform(p, value);
        } else if constexpr (IsComplexKind(N)) {
            using TPart = typename CSample::value_type;
            TPart re = value.real();
            TPart im = value.imag();
            if (endian != GT::CEndianness::sPlatform) {
                re = ReverseScalar(re);
                im = ReverseScalar(im);
            }
            StorePlatform(p, re);
            StorePlatform(p + sizeof(TPart), im);
        } else if constexpr (IsPointKind(N)) {
            double x = value.x;
            double y = value.y;
            if (endian != GT::CEndianness::sPlatform) {
                x = ReverseScalar(x);
                y = ReverseScalar(y);
            }
            StorePlatform(p, x);
            StorePlatform(p + 8, y);
        } else {
            StorePlatform(p, endian == GT::CEndianness::sPlatform ? value : ReverseScalar(value));
        }
    }
};

// Calls f with an integral constant for the code when it is one of Codes, or
// returns fallback.
template <int... Codes, class F, class R>
R DispatchAmong(int code, F&& f, R fallback)
{
    R result = fallback;
    // The fold stops at the first code that matches; its value is not needed.
    static_cast<void>(((code == Codes ? (result = f(std::integral_constant<int, Codes>()), true) : false) || ...));
    return result;
}

// Calls f with an integral constant for the format code, or returns fallback
// when the code is none of the ten formats.
template <class F, class R>
R DispatchFormat(int code, F&& f, R fallback)
{
    return DispatchAmong<CBitDepth::IdInteger8S, CBitDepth::IdInteger8, CBitDepth::IdInteger16,
                         CBitDepth::IdInteger24, CBitDepth::IdInteger32, CBitDepth::IdFloat32, CBitDepth::IdFloat64,
                         CBitDepth::IdComplex32, CBitDepth::IdComplex64, CBitDepth::IdPoint64>(
        code, std::forward<F>(f), std::move(fallback));
}

// Whether the code is one of the ten formats.
inline bool IsSampleFormat(int code)
{
    return DispatchFormat(code, [](auto) { return true; }, false);
}

// The same over the six formats that streams, buffers and copiers serve.
template <class F, class R>
R DispatchStreamFormat(int code, F&& f, R fallback)
{
    return DispatchAmong<CBitDepth::IdInteger8, CBitDepth::IdInteger16, CBitDepth::IdInteger24,
                         CBitDepth::IdInteger32, CBitDepth::IdFloat32, CBitDepth::IdFloat64>(
        code, std::forward<F>(f), std::move(fallback));
}

} // namespace SL::Private
