#include "Library/SL/Com/TypedChannelCollection.h"

// The floating, complex and point formats; the integer ones are in TypedChannelCollection.cpp.

namespace SL {

template class CTypedChannelCollection<CBitDepth::IdFloat32>;
template class CTypedChannelCollection<CBitDepth::IdFloat64>;
template class CTypedChannelCollection<CBitDepth::IdComplex32>;
template class CTypedChannelCollection<CBitDepth::IdComplex64>;
template class CTypedChannelCollection<CBitDepth::IdPoint64>;

} // namespace SL
