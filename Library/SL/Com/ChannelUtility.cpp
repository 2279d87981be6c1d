/*
 * Explicit instantiations of CChannelUtility for the ten sample formats, paired with the extern
 * template declarations in the header so the class is compiled once here; a new format needs an
 * entry in both lists.
 */
#include "Library/SL/Com/ChannelUtility.h"

namespace SL {

template class CChannelUtility<CBitDepth::IdInteger8>;
template class CChannelUtility<CBitDepth::IdInteger8S>;
template class CChannelUtility<CBitDepth::IdInteger16>;
template class CChannelUtility<CBitDepth::IdInteger24>;
template class CChannelUtility<CBitDepth::IdInteger32>;
template class CChannelUtility<CBitDepth::IdFloat32>;
template class CChannelUtility<CBitDepth::IdFloat64>;
template class CChannelUtility<CBitDepth::IdComplex32>;
template class CChannelUtility<CBitDepth::IdComplex64>;
template class CChannelUtility<CBitDepth::IdPoint64>;

} // namespace SL
