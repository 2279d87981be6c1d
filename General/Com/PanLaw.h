#pragma once
// The preview's pan law: a drum-kit note's pan (0 to 127, 64 the centre) as the gains of the
// left and right output channels. The right table is the left one read backwards.

#include <array>
#include <cstdint>

namespace Implement {
constexpr std::array<std::uint8_t, 128> Reversed(const std::array<std::uint8_t, 128>& table)
{
    std::array<std::uint8_t, 128> result{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        result[i] = table[127 - i];
    }
    return result;
}
} // namespace Implement

class UPanLaw {
public:
    static constexpr std::array<std::uint8_t, 128> sPanLTbl = {
        255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, //
        255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, //
        255, 255, 255, 255, 254, 252, 250, 248, 244, 242, 238, 236, 234, 230, 228, 224, //
        222, 220, 216, 214, 210, 208, 206, 202, 200, 196, 194, 190, 188, 186, 182, 178, //
        178, 174, 172, 168, 166, 162, 160, 158, 154, 152, 148, 146, 142, 140, 138, 134, //
        132, 128, 126, 124, 120, 118, 114, 112, 110, 106, 104, 100, 98,  94,  92,  90,  //
        86,  84,  80,  78,  76,  72,  70,  66,  64,  62,  58,  56,  52,  50,  46,  44,  //
        42,  38,  36,  32,  30,  28,  24,  22,  18,  16,  14,  10,  8,   4,   2,   0,   //
    };

    static constexpr std::array<std::uint8_t, 128> sPanRTbl = Implement::Reversed(sPanLTbl);

    // Only the low seven bits of the pan count.
    static void SetQXPan(unsigned char pan, double& left, double& right)
    {
        left = sPanLTbl[pan & 0x7F] / 255.0;
        right = sPanRTbl[pan & 0x7F] / 255.0;
    }
};
