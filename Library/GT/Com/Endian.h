#pragma once
// Byte order: the order of the processor, values that carry an order, byte
// reversal, and reading and writing numbers on streams in a given order.
//
// `long` and `unsigned long` stand for the device's 32-bit fields: wherever a
// byte count follows from the type, they count as 4 bytes even though the
// processor's long is wider (see Implement::WireType).

#include "Library/GT/Com/Geometry.h"
#include "Library/GT/Com/IeeeExtended.h"

#include <bit>
#include <complex>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <type_traits>

namespace GT {

class CEndianed;

class CEndianness {
public:
    enum EEndian {
        EndianBig = 0,   // most significant byte first
        EndianLittle = 1 // least significant byte first
    };

    static constexpr EEndian sPlatform =
        (std::endian::native == std::endian::big) ? EndianBig : EndianLittle;
    static const CEndianed sPlatformEndian;
};

class IEndianed : public CEndianness {
public:
    virtual ~IEndianed() = default;
    virtual void SetEndian(EEndian endian) = 0;
    virtual EEndian GetEndian() const = 0;
    virtual bool IsBigEndian() const { return GetEndian() == EndianBig; }
    virtual bool IsLittleEndian() const { return GetEndian() == EndianLittle; }

protected:
    constexpr IEndianed() = default;
    constexpr IEndianed(const IEndianed&) = default;
    constexpr IEndianed& operator=(const IEndianed&) = default;
};

namespace Implement {

// The integer type a value travels as: 4 bytes for long and unsigned long.
template<class T>
struct WireType {
    using type = T;
};
template<>
struct WireType<long> {
    using type = std::int32_t;
};
template<>
struct WireType<unsigned long> {
    using type = std::uint32_t;
};
template<class T>
using WireTypeT = typename WireType<T>::type;

template<std::size_t N>
struct UnsignedOfSize;
template<>
struct UnsignedOfSize<1> {
    using type = std::uint8_t;
};
template<>
struct UnsignedOfSize<2> {
    using type = std::uint16_t;
};
template<>
struct UnsignedOfSize<4> {
    using type = std::uint32_t;
};
template<>
struct UnsignedOfSize<8> {
    using type = std::uint64_t;
};

// Reverses the whole byte pattern of an integer or floating value.
template<class T>
    requires std::is_arithmetic_v<T>
T ReverseAllBytes(T value) {
    using U = typename UnsignedOfSize<sizeof(T)>::type;
    U u = std::bit_cast<U>(value);
    U r = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        r = static_cast<U>((r << 8) | (u & 0xFF));
        u = static_cast<U>(u >> 8);
    }
    return std::bit_cast<T>(r);
}

// FReverseByte<T, N>: result byte k (k = 0..N, counted from the least
// significant) is source byte W-1-k, W being the wire size of T; for
// N = W-1 this is the full reversal. Integer types only; floating values go
// through their bit patterns with the 32- or 64-bit unsigned instance.
template<class T, int N>
struct FReverseByte {
    static_assert(std::is_integral_v<T>, "byte reversal works on integer bit patterns");
    using W = WireTypeT<T>;
    static_assert(N >= 0 && N < static_cast<int>(sizeof(W)), "index beyond the value's bytes");

    T operator()(T value) const {
        using U = std::make_unsigned_t<W>;
        constexpr int width = static_cast<int>(sizeof(W));
        const U u = static_cast<U>(static_cast<W>(value));
        U r = 0;
        for (int k = 0; k <= N; ++k) {
            const U byte = static_cast<U>((u >> (8 * (width - 1 - k))) & 0xFF);
            r = static_cast<U>(r | static_cast<U>(byte << (8 * k)));
        }
        return static_cast<T>(static_cast<W>(r));
    }
};

// Reverses each part of a two-part value separately, keeping the parts in order.
template<class T>
std::complex<T> ReverseByte(const std::complex<T>& value) {
    return std::complex<T>(ReverseAllBytes(value.real()), ReverseAllBytes(value.imag()));
}

template<class T>
CPointT<T> ReverseByte(const CPointT<T>& value) {
    return CPointT<T>(ReverseAllBytes(value.x), ReverseAllBytes(value.y));
}

template<class T>
    requires std::is_arithmetic_v<T>
T ReverseByte(T value) {
    if constexpr (std::is_integral_v<T>) {
        return FReverseByte<T, static_cast<int>(sizeof(WireTypeT<T>)) - 1>()(value);
    } else {
        return ReverseAllBytes(value);
    }
}

} // namespace Implement

class CEndianed : public IEndianed {
public:
    constexpr CEndianed(EEndian endian) : mEndian(endian) {}
    constexpr CEndianed(const CEndianed& other) : IEndianed(other), mEndian(other.mEndian) {}
    constexpr CEndianed& operator=(const CEndianed& other) {
        mEndian = other.mEndian;
        return *this;
    }

    void SetEndian(EEndian endian) override { mEndian = endian; }
    EEndian GetEndian() const override { return mEndian; }

    // Its own inverse: serves for data coming in and going out alike.
    template<class T>
    T ConvertEndian(T value) const {
        if (mEndian == sPlatform) {
            return value;
        }
        return Implement::ReverseByte(value);
    }

private:
    EEndian mEndian;
};

// Reads and writes numbers on streams in the byte order the object holds.
// Failures show only in the stream's state.
class CEndianedStreamUtilities : public CEndianed {
public:
    constexpr CEndianedStreamUtilities(EEndian endian) : CEndianed(endian) {}

    template<class T>
        requires(std::is_arithmetic_v<T> && !std::is_same_v<T, long double>)
    void Write(std::ostream& os, const T& value) const {
        using W = Implement::WireTypeT<T>;
        W wire = static_cast<W>(value);
        if (GetEndian() != sPlatform) {
            wire = Implement::ReverseAllBytes(wire);
        }
        os.write(reinterpret_cast<const char*>(&wire), sizeof(W));
    }

    // After a failed read the value holds whatever bytes arrived, unreordered.
    template<class T>
        requires(std::is_arithmetic_v<T> && !std::is_same_v<T, long double>)
    void Read(std::istream& is, T& value) const {
        using W = Implement::WireTypeT<T>;
        W wire = static_cast<W>(value);
        is.read(reinterpret_cast<char*>(&wire), sizeof(W));
        if (!is.fail() && GetEndian() != sPlatform) {
            wire = Implement::ReverseAllBytes(wire);
        }
        value = static_cast<T>(wire);
    }

    // 80-bit extended: always most significant byte first, whatever the
    // object's order. A failed read leaves the value untouched.
    void Write(std::ostream& os, const long double& value) const;
    void Read(std::istream& is, long double& value) const;
};

} // namespace GT

// The byte-reversal helpers are also reachable as ::Implement, the name the
// sample code's converters use.
namespace Implement {
using GT::Implement::FReverseByte;
using GT::Implement::ReverseByte;
} // namespace Implement
