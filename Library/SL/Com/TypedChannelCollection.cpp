/*
 * Explicitly instantiates the typed channel collection for each listed format, so files that
 * include the header and see its extern declarations link to these definitions instead of building
 * their own.
 */
#include "Library/SL/Com/TypedChannelCollection.h"

namespace SL {

template class CTypedChannelCollection<CBitDepth::IdInteger8>;
template class CTypedChannelCollection<CBitDepth::IdInteger8S>;
template class CTypedChannelCollection<CBitDepth::IdInteger16>;
template class CTypedChannelCollection<CBitDepth::IdInteger24>;
template class CTypedChannelCollection<CBitDepth::IdInteger32>;
template class CTypedChannelCollection<CBitDepth::IdFloat32>;
template class CTypedChannelCollection<CBitDepth::IdFloat64>;
template class CTypedChannelCollection<CBitDepth::IdComplex32>;
template class CTypedChannelCollection<CBitDepth::IdComplex64>;
template class CTypedChannelCollection<CBitDepth::IdPoint64>;

} // namespace SL
