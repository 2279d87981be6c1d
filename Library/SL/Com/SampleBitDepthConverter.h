#pragma once
// Converts one sample value of format S into the value of the same sound in
// format D: the one place where scaling, rounding, clipping and float
// narrowing between formats are decided. Integer samples are normalised as
// (x - mid) / (max - mid); floats carry full scale as -1.0 to +1.0.
// Pairs of incompatible kinds (scalar, complex, point) give the destination's
// zero.

#include "Library/GT/Com/Clip.h"
#include "Library/SL/Com/SampleByteLayout.h"
#include "Library/SL/Com/SampleTraits.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>

namespace SL {

namespace Private {

// Whether a sample of format S converts to anything but D's zero: scalars to
// scalars, complex to complex, points to points.
template <int S, int D>
inline constexpr bool kConvertsToValue = ((IsIntegerKind(S) || IsFloatKind(S)) && (IsIntegerKind(D) || IsFloatKind(D)))
                                         || (IsComplexKind(S) && IsComplexKind(D))
                                         || (IsPointKind(S) && IsPointKind(D));

} // namespace Private

template <int S, int D, bool F = false>
class CSampleBitDepthConverter {
public:
    using CSource = typename CSampleTraits<S>::CSample;
    using CDestination = typename CSampleTraits<D>::CSample;

    CDestination operator()(const CSource& value) const { return Convert(value); }

    static CDestination Convert(const CSource& value)
    {
        constexpr bool sourceScalar = Private::IsIntegerKind(S) || Private::IsFloatKind(S);
        constexpr bool destinationScalar = Private::IsIntegerKind(D) || Private::IsFloatKind(D);
        if constexpr (sourceScalar && destinationScalar) {
            return ConvertIntegerOrFloat(value);
        } else if constexpr (Private::IsComplexKind(S) && Private::IsComplexKind(D)) {
            using TPart = typename CDestination::value_type;
            return CDestination(FloatToFloat<TPart>(value.real()), FloatToFloat<TPart>(value.imag()));
        } else if constexpr (Private::IsPointKind(S) && Private::IsPointKind(D)) {
            return value;
        } else {
            return CDestination{};
        }
    }

private:
    template <int N>
    static constexpr std::int64_t Scale()
    {
        return std::int64_t(CSampleTraits<N>::sMaximumValue) - std::int64_t(CSampleTraits<N>::sMidpointValue);
    }

    // R1: integer to normalised double.
    static double IntegerToDouble(const CSource& x)
    {
        return (double(x) - double(CSampleTraits<S>::sMidpointValue)) / double(Scale<S>());
    }

    // R2: normalised double to integer, rounded half away from zero and clipped
    // symmetrically about the midpoint; a NaN gives the maximum.
    static CDestination DoubleToInteger(double x)
    {
        constexpr std::int64_t max = CSampleTraits<D>::sMaximumValue;
        constexpr std::int64_t mid = CSampleTraits<D>::sMidpointValue;
        const double v = x * double(max - mid) + double(mid);
        return GT::RoundClip<CDestination>(v, static_cast<CDestination>(2 * mid - max), static_cast<CDestination>(max));
    }

    // R4: no scaling; narrowing to single clamps to the finite range and
    // turns a NaN into the largest single.
    template <class TTo, class TFrom>
    static TTo FloatToFloat(TFrom x)
    {
        if constexpr (sizeof(TTo) >= sizeof(TFrom)) {
            return static_cast<TTo>(x);
        } else {
            constexpr double top = std::numeric_limits<TTo>::max();
            if (std::isnan(x) || x > top) {
                return static_cast<TTo>(top);
            }
            if (x < -top) {
                return static_cast<TTo>(-top);
            }
            return static_cast<TTo>(x);
        }
    }

    static CDestination ConvertIntegerOrFloat(const CSource& x)
    {
        constexpr bool fromInteger = Private::IsIntegerKind(S);
        constexpr bool toInteger = Private::IsIntegerKind(D);
        if constexpr (fromInteger && !toInteger) {
            if constexpr (sizeof(CDestination) == sizeof(float)) {
                const float scale = static_cast<float>(Scale<S>());
                const float mid = static_cast<float>(CSampleTraits<S>::sMidpointValue);
                return (static_cast<float>(x) - mid) / scale;
            } else {
                return IntegerToDouble(x);
            }
        } else if constexpr (!fromInteger && toInteger) {
            return DoubleToInteger(static_cast<double>(x));
        } else if constexpr (fromInteger && toInteger) {
            return DoubleToInteger(IntegerToDouble(x));
        } else {
            return FloatToFloat<CDestination>(x);
        }
    }
};

} // namespace SL
