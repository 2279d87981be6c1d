#pragma once
// The sample-format code: bits per sample in bits 0-15, kind in bits 16-30
// (1 integer, 2 float, 4 complex, 8 point), bit 31 only for unsigned 8-bit.
// Class templates of the library take the code itself as their parameter.

#include <string>
#include <utility>
#include <vector>

#include "Library/GT/Com/Enumeration.h"

namespace SL {

class CBitDepth : public GT::CEnumeration<CBitDepth> {
public:
    enum EId : int {
        IdNone = 0,
        IdInteger8S = 0x00010008,
        IdInteger8 = static_cast<int>(0x80010008u),
        IdInteger16 = 0x00010010,
        IdInteger24 = 0x00010018,
        IdInteger32 = 0x00010020,
        IdFloat32 = 0x00020020,
        IdFloat64 = 0x00020040,
        IdComplex32 = 0x00040040,
        IdComplex64 = 0x00040080,
        IdPoint64 = 0x00080080,
    };

    CBitDepth() = default;
    CBitDepth(int code) : GT::CEnumeration<CBitDepth>(code) {}

    static std::vector<std::pair<int, std::string>> NameEntries();
    // The format a code read from a file names; false, leaving out as it was, where it names none.
    static bool FromCode(int code, CBitDepth& out);

    // Significant bits of a sample value.
    int GetDigits() const;
    // "I8S" for INTEGER8S: the first letter and the name from its first digit on.
    std::string ToAbbreviation() const;
    // Strict weak order by digits, then by kind (integer, float/point, complex).
    bool ResolutionLess(const CBitDepth& other) const;
    // Bits per sample counted over all components.
    int GetBits() const { return GetValue() & 0xFFFF; }

    static const CBitDepth None;
    static const CBitDepth Integer8S;
    static const CBitDepth Integer8;
    static const CBitDepth Integer16;
    static const CBitDepth Integer24;
    static const CBitDepth Integer32;
    static const CBitDepth Float32;
    static const CBitDepth Float64;
    static const CBitDepth Complex32;
    static const CBitDepth Complex64;
    static const CBitDepth Point64;
};

} // namespace SL
