/*
 * Names the sample-format codes, turns a raw code into a format, and derives from a code its
 * significant bits, a short name and a resolution order. GetDigits reads the bit count from the
 * low word for integer codes and uses the float precision for the other kinds. ResolutionLess
 * orders by those digits first and by kind rank second.
 */
#include "Library/SL/Com/BitDepth.h"

namespace SL {

std::vector<std::pair<int, std::string>> CBitDepth::NameEntries()
{
    return {{IdNone, "NONE"},         {IdInteger8S, "INTEGER8S"}, {IdInteger8, "INTEGER8"},
            {IdInteger16, "INTEGER16"}, {IdInteger24, "INTEGER24"}, {IdInteger32, "INTEGER32"},
            {IdFloat32, "FLOAT32"},   {IdFloat64, "FLOAT64"},     {IdComplex32, "COMPLEX32"},
            {IdComplex64, "COMPLEX64"}, {IdPoint64, "POINT64"}};
}

bool CBitDepth::FromCode(int code, CBitDepth& out)
{
    // Any ranged-number error the constructor throws becomes false; out is assigned only after
    // construction succeeds, so on failure it keeps its old value.
    try {
        out = CBitDepth(code);
        return true;
    } catch (const GT::IRangedNumber<int>::CError&) {
        return false;
    }
}

const CBitDepth CBitDepth::None(IdNone);
const CBitDepth CBitDepth::Integer8S(IdInteger8S);
const CBitDepth CBitDepth::Integer8(IdInteger8);
const CBitDepth CBitDepth::Integer16(IdInteger16);
const CBitDepth CBitDepth::Integer24(IdInteger24);
const CBitDepth CBitDepth::Integer32(IdInteger32);
const CBitDepth CBitDepth::Float32(IdFloat32);
const CBitDepth CBitDepth::Float64(IdFloat64);
const CBitDepth CBitDepth::Complex32(IdComplex32);
const CBitDepth CBitDepth::Complex64(IdComplex64);
const CBitDepth CBitDepth::Point64(IdPoint64);

int CBitDepth::GetDigits() const
{
    const int code = GetValue();
    // Bits 17-19 clear means integer kind (or None), and the low word is the sample size:
    // INTEGER24, 0x00010018, gives 24. Float (0x20000), complex (0x40000) and point (0x80000) each
    // set one of those bits.
    if ((code & 0x000E0000) == 0) {
        return code & 0xFFFF;
    }
    // Float kinds count mantissa bits with the hidden one, 24 for 32-bit and 53 for 64-bit;
    // complex and point take the figure of the float their size pairs with.
    switch (code) {
    case IdFloat32:
    case IdComplex32: return 24;
    case IdFloat64:
    case IdComplex64:
    case IdPoint64: return 53;
    default: return 0;
    }
}

std::string CBitDepth::ToAbbreviation() const
{
    const std::string name = ToString();
    if (name.empty()) {
        return name;
    }
    // FLOAT32 gives F32; NONE has no digit and gives N.
    const auto digit = name.find_first_of("0123456789");
    return name.substr(0, 1) + (digit == std::string::npos ? std::string() : name.substr(digit));
}

namespace {

int KindRank(int code)
{
    // The 0x7FFF mask drops bit 31, so unsigned 8-bit (0x8001 in the kind field) ranks with
    // integers. Float and point share a rank, and None's kind 0 falls to the last rank.
    switch ((code >> 16) & 0x7FFF) {
    case 0x1: return 0;
    case 0x2:
    case 0x8: return 1;
    case 0x4: return 2;
    default: return 3;
    }
}

} // namespace

bool CBitDepth::ResolutionLess(const CBitDepth& other) const
{
    // Integer24 and Float32 both have 24 digits, so kind decides and Integer24 comes first;
    // Integer32, with 32, sorts after both.
    const int a = GetDigits();
    const int b = other.GetDigits();
    if (a != b) {
        return a < b;
    }
    return KindRank(GetValue()) < KindRank(other.GetValue());
}

} // namespace SL
