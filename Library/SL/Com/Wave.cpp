/*
 * Explicitly instantiates the wave for the six formats its header declares extern, so includers
 * link here.
 */
#include "Library/SL/Com/Wave.h"

namespace SL {

template class CWave<CBitDepth::IdInteger8>;
template class CWave<CBitDepth::IdInteger16>;
template class CWave<CBitDepth::IdInteger24>;
template class CWave<CBitDepth::IdInteger32>;
template class CWave<CBitDepth::IdFloat32>;
template class CWave<CBitDepth::IdFloat64>;

} // namespace SL
