/*
 * Explicitly instantiates the typed channel for each of the ten sample formats, matching the
 * extern declarations in the header so other translation units reuse this build.
 */
#include "Library/SL/Com/Channel.h"

namespace SL {

template class CChannel<CBitDepth::IdInteger8>;
template class CChannel<CBitDepth::IdInteger8S>;
template class CChannel<CBitDepth::IdInteger16>;
template class CChannel<CBitDepth::IdInteger24>;
template class CChannel<CBitDepth::IdInteger32>;
template class CChannel<CBitDepth::IdFloat32>;
template class CChannel<CBitDepth::IdFloat64>;
template class CChannel<CBitDepth::IdComplex32>;
template class CChannel<CBitDepth::IdComplex64>;
template class CChannel<CBitDepth::IdPoint64>;

} // namespace SL
