/*
 * Each specialization is chosen at compile time by its format code, and the byte layout, copiers,
 * streams and converters take their sample type from it. The primary template has no definition,
 * so a code without a specialization fails to compile. Both complex formats share one base that
 * adds magnitude and phase helpers. The point format holds its limits as inline const objects
 * rather than constexpr ones.
 */
#pragma once
// Per sample-format code: the sample value type and its limits. Integer
// samples scale as (s - midpoint) / (maximum - midpoint); the midpoint is the
// value of silence (128 for unsigned 8-bit, 0 elsewhere).

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>

#include "Library/GT/Com/Geometry.h"
#include "Library/SL/Com/BitDepth.h"

namespace SL {

template <int N>
struct CSampleTraits;

template <>
struct CSampleTraits<CBitDepth::IdInteger8S> {
    using CSample = std::int8_t;
    static constexpr CSample sMinimumValue = -128;
    static constexpr CSample sMaximumValue = 127;
    static constexpr CSample sMidpointValue = 0;
};

template <>
struct CSampleTraits<CBitDepth::IdInteger8> {
    using CSample = std::uint8_t;
    static constexpr CSample sMinimumValue = 0;
    static constexpr CSample sMaximumValue = 255;
    // Unsigned 8-bit: 128 scales to 0, and 255 scales to 127 / 127 = 1.0.
    static constexpr CSample sMidpointValue = 128;
};

template <>
struct CSampleTraits<CBitDepth::IdInteger16> {
    using CSample = std::int16_t;
    static constexpr CSample sMinimumValue = -32768;
    static constexpr CSample sMaximumValue = 32767;
    static constexpr CSample sMidpointValue = 0;
};

// 24 significant bits carried in a 32-bit word.
template <>
struct CSampleTraits<CBitDepth::IdInteger24> {
    using CSample = std::int32_t;
    // This is the range the packed three-byte read sign-extends into: 0x800000 becomes -8388608.
    static constexpr CSample sMinimumValue = -8388608;
    static constexpr CSample sMaximumValue = 8388607;
    static constexpr CSample sMidpointValue = 0;
};

template <>
struct CSampleTraits<CBitDepth::IdInteger32> {
    using CSample = std::int32_t;
    // The converter divides by maximum minus midpoint, here 2147483647, computed in long long.
    static constexpr CSample sMinimumValue = std::numeric_limits<std::int32_t>::min();
    static constexpr CSample sMaximumValue = std::numeric_limits<std::int32_t>::max();
    static constexpr CSample sMidpointValue = 0;
};

// The floating limits are the smallest positive normal and the largest value;
// no converter reads them.
template <>
struct CSampleTraits<CBitDepth::IdFloat32> {
    using CSample = float;
    static constexpr CSample sMinimumValue = std::numeric_limits<float>::min();
    static constexpr CSample sMaximumValue = std::numeric_limits<float>::max();
    static constexpr CSample sMidpointValue = 0.0f;
};

template <>
struct CSampleTraits<CBitDepth::IdFloat64> {
    using CSample = double;
    static constexpr CSample sMinimumValue = std::numeric_limits<double>::min();
    static constexpr CSample sMaximumValue = std::numeric_limits<double>::max();
    static constexpr CSample sMidpointValue = 0.0;
};

namespace Private {

template <class C>
struct CComplexTraits {
    using CSample = C;
    // All three complex limits are zero-valued.
    static constexpr CSample sMinimumValue{};
    static constexpr CSample sMaximumValue{};
    static constexpr CSample sMidpointValue{};

    static double ToMagnitude(const CSample& s)
    {
        // std::hypot avoids the overflow that squaring very large parts directly could cause.
        return std::hypot(static_cast<double>(s.real()), static_cast<double>(s.imag()));
    }
    static double ToPhase(const CSample& s)
    {
        // Negative zero compares equal to zero, so (-0, -0) also returns 0 rather than an angle of
        // -π from atan2.
        if (s.real() == 0 && s.imag() == 0) {
            return 0.0;
        }
        return std::atan2(static_cast<double>(s.imag()), static_cast<double>(s.real()));
    }
    static typename CSample::value_type ToMagnitudeQuotient(const CSample& s)
    {
        // The squared magnitude is computed in the part type without a square root: 3 + 4i gives
        // 25.
        return s.real() * s.real() + s.imag() * s.imag();
    }
};

} // namespace Private

template <>
struct CSampleTraits<CBitDepth::IdComplex32> : Private::CComplexTraits<std::complex<float>> {};

template <>
struct CSampleTraits<CBitDepth::IdComplex64> : Private::CComplexTraits<std::complex<double>> {};

template <>
struct CSampleTraits<CBitDepth::IdPoint64> {
    using CSample = GT::CPointT<double>;
    // As with the float formats, x carries the double limit and y is zero.
    static inline const CSample sMinimumValue{std::numeric_limits<double>::min(), 0.0};
    static inline const CSample sMaximumValue{std::numeric_limits<double>::max(), 0.0};
    static inline const CSample sMidpointValue{0.0, 0.0};
};

} // namespace SL
