#pragma once
// A colour of the script: three 16-bit components, red, green and blue.

#include <cstdint>

class CZulColor {
public:
    CZulColor() = default;
    CZulColor(std::uint16_t red, std::uint16_t green, std::uint16_t blue)
        : mRed(red), mGreen(green), mBlue(blue) {}

    // (1 - t) x this + t x other per component, from the unsigned values, truncated toward zero.
    CZulColor Interpolate(const CZulColor& other, double t) const;

    bool operator==(const CZulColor&) const = default;

    std::uint16_t mRed = 0;
    std::uint16_t mGreen = 0;
    std::uint16_t mBlue = 0;
};
