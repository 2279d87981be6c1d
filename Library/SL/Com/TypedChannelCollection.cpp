#include "Library/SL/Com/TypedChannelCollection.h"

// The integer formats; the floating, complex and point ones are built in
// TypedChannelCollectionFloat.cpp, so that the two halves compile side by side.

namespace SL {

template class CTypedChannelCollection<CBitDepth::IdInteger8>;
template class CTypedChannelCollection<CBitDepth::IdInteger8S>;
template class CTypedChannelCollection<CBitDepth::IdInteger16>;
template class CTypedChannelCollection<CBitDepth::IdInteger24>;
template class CTypedChannelCollection<CBitDepth::IdInteger32>;

} // namespace SL
