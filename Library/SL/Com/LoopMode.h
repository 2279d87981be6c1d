#pragma once
// Loop modes. Bit 0 marks a looping mode, bit 1 an alternating one, bit 2
// ALT+- (which also reports the sign), bit 3 the reverse variant.

#include <string>
#include <utility>
#include <vector>

#include "Library/GT/Com/Enumeration.h"

namespace SL {

class CLoopMode : public GT::CEnumeration<CLoopMode> {
public:
    enum EId : int {
        IdOneShot = 0,
        IdForward = 1,
        IdAlternatePlus = 3,
        IdAlternateMinus = 7,
        IdOneShotReverse = 8,
        IdForwardReverse = 9,
        IdAlternatePlusReverse = 11,
        IdAlternateMinusReverse = 15,
    };

    CLoopMode() = default;
    CLoopMode(int code) : GT::CEnumeration<CLoopMode>(code) {}

    static std::vector<std::pair<int, std::string>> NameEntries();

    static const CLoopMode OneShot;
    static const CLoopMode Forward;
    static const CLoopMode AlternatePlus;
    static const CLoopMode AlternateMinus;
    static const CLoopMode OneShotReverse;
    static const CLoopMode ForwardReverse;
    static const CLoopMode AlternatePlusReverse;
    static const CLoopMode AlternateMinusReverse;
};

} // namespace SL
