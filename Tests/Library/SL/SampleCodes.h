#pragma once
// Short names of the sample-format codes and byte orders, as the sample-library tests' tables
// use them.

#include "Library/GT/Com/Endian.h"
#include "Library/SL/Com/BitDepth.h"

namespace SLTest {

constexpr int I8S = SL::CBitDepth::IdInteger8S;
constexpr int I8 = SL::CBitDepth::IdInteger8;
constexpr int I16 = SL::CBitDepth::IdInteger16;
constexpr int I24 = SL::CBitDepth::IdInteger24;
constexpr int I32 = SL::CBitDepth::IdInteger32;
constexpr int F32 = SL::CBitDepth::IdFloat32;
constexpr int F64 = SL::CBitDepth::IdFloat64;
constexpr int C32 = SL::CBitDepth::IdComplex32;
constexpr int C64 = SL::CBitDepth::IdComplex64;
constexpr int P64 = SL::CBitDepth::IdPoint64;
constexpr auto kBig = GT::CEndianness::EndianBig;
constexpr auto kLittle = GT::CEndianness::EndianLittle;

} // namespace SLTest
