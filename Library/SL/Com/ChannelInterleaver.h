#pragma once
// Converts between interleaved sample bytes (a WAV or AIFF file's sample data:
// frame after frame, one sample per channel, in one format and byte order)
// and a channel collection whose channels each hold their own samples.

#include "Library/GT/Com/Endian.h"
#include "Library/GT/Com/Range.h"
#include "Library/SL/Com/BitDepth.h"
#include "Library/SL/Com/ChannelCollection.h"
#include "Library/SL/Com/SampleTraits.h"
#include "Library/SL/Com/TypedChannelCollection.h"
#include "Library/SL/Com/WaveFormat.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

namespace SL {

class CChannelInterleaver {
public:
    CChannelInterleaver() = delete;

    // Typed and untyped views of one set of channels.
    template <int N>
    struct CCreator {
        // A typed view over a new collection that shares the given one's channels.
        static std::shared_ptr<CTypedChannelCollection<N>> Create(const CChannelCollection& collection)
        {
            return std::make_shared<CTypedChannelCollection<N>>(std::make_shared<CChannelCollection>(collection, false));
        }
        // The untyped collection behind a typed view, the same object.
        static std::shared_ptr<CChannelCollection> Create(const std::shared_ptr<CTypedChannelCollection<N>>& typed)
        {
            return typed->Collection();
        }
    };

    // The silence sample of a sample type, whatever the frame.
    template <class T>
    struct FZeroFiller {
        T operator()(long) const { return T(); }
    };

    // Bytes to channels. Destination before source. Empty when either format
    // is none of the ten; a collection without channels when channels < 1.
    // Only whole frames are read. Each channel's peak level is that of its
    // samples, 0.0 where the bytes hold less than one frame; no bytes at all
    // leave it at a new channel's 1.0.
    static std::shared_ptr<CChannelCollection> Convert(const CWaveFormat& format, const std::vector<unsigned char>& bytes,
                                                       CBitDepth destination, CBitDepth source,
                                                       GT::CEndianness::EEndian byteOrder, int channels);

    // Bytes to channels as above, the bytes being size bytes of the stream from offset on,
    // read a piece at a time. Empty also when the stream cannot give them all.
    static std::shared_ptr<CChannelCollection> Convert(const CWaveFormat& format, std::istream& is, std::int64_t offset,
                                                       std::int64_t size, CBitDepth destination, CBitDepth source,
                                                       GT::CEndianness::EEndian byteOrder, int channels);

    // Channels to bytes over the frame range [begin, end): silence where the
    // channels hold no sample. Empty when either format is none of the ten; an
    // empty vector for no channels or an empty (or reversed) range.
    static std::shared_ptr<std::vector<unsigned char>> Convert(const CChannelCollection& channels, CBitDepth source,
                                                               GT::CRange<long> range, CBitDepth destination,
                                                               GT::CEndianness::EEndian byteOrder);
};

template <>
struct CChannelInterleaver::FZeroFiller<std::uint8_t> {
    std::uint8_t operator()(long) const { return CSampleTraits<CBitDepth::IdInteger8>::sMidpointValue; }
};

} // namespace SL
