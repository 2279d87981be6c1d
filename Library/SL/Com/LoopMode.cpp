/*
 * Defines the loop-mode name table and one named constant per mode id.
 */
#include "Library/SL/Com/LoopMode.h"

namespace SL {

// Builds a new vector on each call, pairing each id with its short display name in ascending id
// order.
std::vector<std::pair<int, std::string>> CLoopMode::NameEntries()
{
    return {{IdOneShot, "1SHOT"},           {IdForward, "FWD"},          {IdAlternatePlus, "ALT++"},
            {IdAlternateMinus, "ALT+-"},    {IdOneShotReverse, "1SHOTR"}, {IdForwardReverse, "FWDR"},
            {IdAlternatePlusReverse, "ALT++R"}, {IdAlternateMinusReverse, "ALT+-R"}};
}

// Each constant wraps the id of the same name.
const CLoopMode CLoopMode::OneShot(IdOneShot);
const CLoopMode CLoopMode::Forward(IdForward);
const CLoopMode CLoopMode::AlternatePlus(IdAlternatePlus);
const CLoopMode CLoopMode::AlternateMinus(IdAlternateMinus);
const CLoopMode CLoopMode::OneShotReverse(IdOneShotReverse);
const CLoopMode CLoopMode::ForwardReverse(IdForwardReverse);
const CLoopMode CLoopMode::AlternatePlusReverse(IdAlternatePlusReverse);
const CLoopMode CLoopMode::AlternateMinusReverse(IdAlternateMinusReverse);

} // namespace SL
