// Sample-format codes, their limits and stream attributes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "Library/GT/Com/RangedNumber.h"
#include "Library/SL/Com/BitDepth.h"
#include "Library/SL/Com/LoopMode.h"
#include "Library/SL/Com/SampleAttribute.h"
#include "Library/SL/Com/SampleTraits.h"
#include "Library/SL/Com/WaveFormat.h"

using SL::CBitDepth;

TEST(BitDepth, CodesNamesAndRangeErrors)
{
    // The default code 0 is named NONE.
    EXPECT_EQ(CBitDepth().GetValue(), 0);
    EXPECT_EQ(CBitDepth().ToString(), "NONE");
    // 0x80010008 cast to int is -2147418104, Integer8's own value, so ToString finds its name.
    EXPECT_EQ(CBitDepth(static_cast<int>(0x80010008u)).ToString(), "INTEGER8");
    EXPECT_EQ(CBitDepth::Integer8.GetValue(), -2147418104);
    EXPECT_EQ(CBitDepth::Point64.GetValue(), 524416);
    // An unnamed code throws CError carrying the allowed bounds, 0 and 0x80080, which equals
    // Point64's value 524416.
    try {
        CBitDepth bad(0x10000);
        FAIL() << "no error for an unnamed code";
    } catch (const GT::IRangedNumber<int>::CError& error) {
        EXPECT_EQ(error.GetLowerBound(), 0);
        EXPECT_EQ(error.GetUpperBound(), 0x80080);
    }
    // Other enumerations reject unnamed codes with the same error type.
    EXPECT_THROW(CBitDepth(-1), GT::IRangedNumber<int>::CError);
    EXPECT_THROW(SL::CLoopMode(2), GT::IRangedNumber<int>::CError);
    EXPECT_THROW(SL::CWaveFormat(0x20000), GT::IRangedNumber<int>::CError);
    EXPECT_EQ(SL::CWaveFormat::PhaseEnvelope.ToString(), "PHASE_ENVELOPE");
    EXPECT_EQ(SL::CLoopMode::AlternateMinusReverse.ToString(), "ALT+-R");
}

TEST(BitDepth, DigitsAbbreviationsAndResolutionOrder)
{
    struct Case {
        CBitDepth depth;
        int digits;
        const char* abbreviation;
    };
    // Float types report their significand precision per IEEE 754, 24 or 53 digits, and complex
    // and point types report that of their element type.
    const Case cases[] = {
        {CBitDepth::None, 0, "N"},           {CBitDepth::Integer8S, 8, "I8S"},   {CBitDepth::Integer8, 8, "I8"},
        {CBitDepth::Integer16, 16, "I16"},   {CBitDepth::Integer24, 24, "I24"},  {CBitDepth::Integer32, 32, "I32"},
        {CBitDepth::Float32, 24, "F32"},     {CBitDepth::Float64, 53, "F64"},    {CBitDepth::Complex32, 24, "C32"},
        {CBitDepth::Complex64, 53, "C64"},   {CBitDepth::Point64, 53, "P64"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.depth.GetDigits(), c.digits) << c.depth.ToString();
        EXPECT_EQ(c.depth.ToAbbreviation(), c.abbreviation);
    }
    // I24 and F32 both have 24 digits yet I24 ranks lower; F32 is below I32 (24 < 32); F64 and P64
    // rank equal, while P64 is below C64; the two 8-bit depths rank equal.
    EXPECT_TRUE(CBitDepth::Integer24.ResolutionLess(CBitDepth::Float32));
    EXPECT_FALSE(CBitDepth::Float32.ResolutionLess(CBitDepth::Integer24));
    EXPECT_TRUE(CBitDepth::Float32.ResolutionLess(CBitDepth::Integer32));
    EXPECT_FALSE(CBitDepth::Float64.ResolutionLess(CBitDepth::Point64));
    EXPECT_FALSE(CBitDepth::Point64.ResolutionLess(CBitDepth::Float64));
    EXPECT_TRUE(CBitDepth::Point64.ResolutionLess(CBitDepth::Complex64));
    EXPECT_FALSE(CBitDepth::Integer8.ResolutionLess(CBitDepth::Integer8S));
    EXPECT_FALSE(CBitDepth::Integer8S.ResolutionLess(CBitDepth::Integer8));
}

TEST(SampleAttribute, FrameCountsAndCopies)
{
    struct Case {
        CBitDepth depth;
        int channels;
        long bytes;
        long frames;
    };
    // Frames are bytes over sample size times channels, truncated: 1000 / (2 * 2) = 250, 1000 / (3
    // * 2) = 166, 15 / 8 = 1; zero or negative channels and NONE give 0.
    const Case cases[] = {
        {CBitDepth::Integer16, 2, 1000, 250}, {CBitDepth::Integer24, 2, 1000, 166}, {CBitDepth::Integer16, 0, 1000, 0},
        {CBitDepth::Float64, 1, 15, 1},       {CBitDepth::None, 2, 1000, 0},         {CBitDepth::Integer8, -1, 10, 0},
    };
    for (const auto& c : cases) {
        const SL::CSampleAttribute attribute(c.depth, 44100.0, c.channels, GT::CEndianness::EndianBig);
        EXPECT_EQ(attribute.ToFrameCount(c.bytes), c.frames) << c.depth.ToString() << " " << c.channels;
    }
    SL::CSampleAttribute attribute(CBitDepth::Integer16, 22050.0, 2, GT::CEndianness::EndianBig);
    const SL::CSampleAttribute copy(attribute);
    // The copy keeps byte order and rate; the frame count, never set, stays zero.
    EXPECT_EQ(copy.mFrameCount, 0);
    EXPECT_EQ(copy.GetEndian(), GT::CEndianness::EndianBig);
    EXPECT_EQ(copy.mSampleRate, 22050.0);
    // Self-assignment must leave every field intact.
    attribute = attribute;
    EXPECT_EQ(attribute.mChannelCount, 2);
    // A default attribute uses the platform byte order and depth code 0.
    const SL::CSampleAttribute fresh;
    EXPECT_EQ(fresh.GetEndian(), GT::CEndianness::sPlatform);
    EXPECT_EQ(fresh.mBitDepth.GetValue(), 0);
}

TEST(SampleTraits, LimitsAndComplexMeasures)
{
    EXPECT_EQ(SL::CSampleTraits<CBitDepth::IdInteger8>::sMidpointValue, 128);
    EXPECT_EQ(SL::CSampleTraits<CBitDepth::IdInteger24>::sMaximumValue, 8388607);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    EXPECT_EQ(SL::CSampleTraits<CBitDepth::IdInteger32>::sMinimumValue, -2147483647 - 1);
    using C64 = SL::CSampleTraits<CBitDepth::IdComplex64>;
    using C32 = SL::CSampleTraits<CBitDepth::IdComplex32>;
    // The phase of zero is 0, and 3 + 4i has magnitude 5.
    EXPECT_EQ(C64::ToPhase(std::complex<double>(0, 0)), 0.0);
    EXPECT_EQ(C64::ToMagnitude(std::complex<double>(3, 4)), 5.0);
    // The quotient is the squared magnitude, 3² + 4² = 25, without a square root.
    EXPECT_EQ(C32::ToMagnitudeQuotient(std::complex<float>(3, 4)), 25.0f);
    // The phase of i is π/2, given here as acos(0).
    EXPECT_DOUBLE_EQ(C64::ToPhase(std::complex<double>(0, 1)), std::acos(0.0));
}
