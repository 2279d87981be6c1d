#pragma once
// Clamping and rounding of numbers into a range. Every float-to-integer step of
// the sample code goes through these, so a NaN always lands on the upper bound
// and never reaches an undefined conversion.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace GT {

// Selects an overload by a number, as the sample writers do for their formats.
template<int N>
struct Int2Type {
    enum { value = N };
};

namespace Implement {

// The largest value of a signed type as the device's data sees it: `long` is
// a 32-bit quantity there even where the processor's long is wider.
template<class T>
constexpr T SignedWireMax() {
    if constexpr (std::is_same_v<T, long> || std::is_same_v<T, unsigned long>) {
        return static_cast<T>(std::numeric_limits<std::int32_t>::max());
    } else {
        return std::numeric_limits<T>::max();
    }
}

} // namespace Implement

// Halves away from zero: 2.5 gives 3, -2.5 gives -3. A NaN stays NaN.
inline double Round(double x) {
    if (!(x < 0.0)) {
        return std::floor(x + 0.5);
    }
    return std::ceil(x - 0.5);
}

// v clamped between a and b, which may come in either order. From a floating
// value the result is truncated toward zero and a NaN gives the upper bound.
template<class T, class V>
T Clip(V v, T a, T b) {
    const T lo = (b < a) ? b : a;
    const T hi = (b < a) ? a : b;
    if constexpr (std::is_floating_point_v<V>) {
        if (std::isnan(v)) {
            return hi;
        }
        if (v < static_cast<V>(lo)) {
            return lo;
        }
        if (v > static_cast<V>(hi)) {
            return hi;
        }
        return static_cast<T>(v);
    } else if constexpr (std::is_integral_v<V> && std::is_integral_v<T>) {
        if (std::cmp_less(v, lo)) {
            return lo;
        }
        if (std::cmp_greater(v, hi)) {
            return hi;
        }
        return static_cast<T>(v);
    } else {
        if (v < lo) {
            return lo;
        }
        if (v > hi) {
            return hi;
        }
        return static_cast<T>(v);
    }
}

// Round, then clamp between a and b (either order).
template<class T>
T RoundClip(double v, T a, T b) {
    return Clip<T>(Round(v), a, b);
}

// Round, then clamp into [lo, hi]; the bounds are not exchanged.
template<class T>
T RoundClipA(double v, T lo, T hi) {
    const double r = Round(v);
    if (r < static_cast<double>(lo)) {
        return lo;
    }
    if (std::isnan(r) || r > static_cast<double>(hi)) {
        return hi;
    }
    return static_cast<T>(r);
}

// The whole unsigned 32-bit range, as AIFF and WAV header fields hold it.
template<class T>
T RoundClipA(double v) {
    static_assert(std::is_unsigned_v<T>, "only the unsigned 32-bit form is defined");
    return RoundClipA<T>(v, T(0), static_cast<T>(std::numeric_limits<std::uint32_t>::max()));
}

// Symmetric clamp into [-M, M], M the largest value of the signed type: the
// most negative value is never produced, so a sample and its negation both fit.
template<class T>
T RoundClipPrivate(double v, Int2Type<1> = Int2Type<1>()) {
    constexpr T m = Implement::SignedWireMax<T>();
    return RoundClipA<T>(v, static_cast<T>(-m), m);
}

template<class To, class From>
To Convert(From v) {
    return static_cast<To>(v);
}

} // namespace GT
