#include "Library/SL/Com/ChannelInterleaver.h"

#include "Library/SL/Com/Channel.h"
#include "Library/SL/Com/InterleavedBuffer.h"

// Channels to bytes; the other direction is in ChannelInterleaver.cpp.

namespace SL {

namespace {

template <int N>
using TSample = typename CSampleTraits<N>::CSample;

// Writes the frames of range for channel c into interleaved bytes of format
// D: the samples from `from` on over overlap, silence elsewhere. S is 0 for a
// source whose samples all convert to D's zero, so that those pairs share one
// loop per destination format.
template <int D, int S, class TSource>
void WriteChannel(unsigned char* first, unsigned char* last, GT::CEndianness::EEndian byteOrder, int channels, int c,
                  const TSource* from, GT::CRange<long> range, GT::CRange<long> overlap)
{
    CInterleavedBuffer<D> view(byteOrder, first, last, channels);
    const TSample<D> silence = CChannelInterleaver::FZeroFiller<TSample<D>>()(0);
    auto out = view.OutputBegin(GT::CRange<int>(c, c + 1));
    for (long f = range.begin; f < overlap.begin; ++f, ++out) {
        out.Set(silence);
    }
    if constexpr (S != 0) {
        if (overlap.begin < overlap.end) {
            out = Private::WriteInterleaved<S, D>(from, from + (overlap.end - overlap.begin), out);
        }
    } else {
        for (long f = overlap.begin; f < overlap.end; ++f, ++out) {
            out.Set(TSample<D>{});
        }
    }
    for (long f = overlap.end; f < range.end; ++f, ++out) {
        out.Set(silence);
    }
}

template <int S>
std::shared_ptr<std::vector<unsigned char>> Interleave(const CTypedChannelCollection<S>& collection,
                                                       GT::CRange<long> range, CBitDepth destination,
                                                       GT::CEndianness::EEndian byteOrder)
{
    const std::int64_t B = Private::BytesPerSample(destination.GetValue());
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    const std::int64_t channels = collection.size();
    if (channels == 0 || range.end <= range.begin) {
        return bytes;
    }
    const std::int64_t frames = std::int64_t(range.end) - range.begin;
    bytes->resize(static_cast<std::size_t>(channels * frames * B));
    unsigned char* first = bytes->data();
    unsigned char* last = bytes->data() + bytes->size();
    for (std::int64_t c = 0; c < channels; ++c) {
        // A channel that holds no samples of this format (a channel of a wave
        // read without its sample data) is silence throughout.
        const auto* channel = dynamic_cast<const CChannel<S>*>(collection.Implementer()[c].get());
        // Each channel's own extent, so that a channel holding fewer samples
        // than the first is never read past its end.
        GT::CRange<long> overlap =
            channel ? GT::CRange<long>::Intersection(channel->GetLocation(), range) : GT::CRange<long>();
        if (overlap.end <= overlap.begin) {
            overlap = GT::CRange<long>(range.begin, range.begin);
        }
        const TSample<S>* from = overlap.begin < overlap.end ? &channel->At(overlap.begin) : nullptr;
        Private::DispatchFormat(
            destination.GetValue(),
            [&](auto d) {
                constexpr int D = decltype(d)::value;
                const int ch = static_cast<int>(channels);
                if constexpr (Private::kConvertsToValue<S, D>) {
                    WriteChannel<D, S>(first, last, byteOrder, ch, static_cast<int>(c), from, range, overlap);
                } else {
                    WriteChannel<D, 0>(first, last, byteOrder, ch, static_cast<int>(c), static_cast<const void*>(nullptr),
                                       range, overlap);
                }
                return true;
            },
            false);
    }
    return bytes;
}

} // namespace

std::shared_ptr<std::vector<unsigned char>> CChannelInterleaver::Convert(const CChannelCollection& channels,
                                                                         CBitDepth source, GT::CRange<long> range,
                                                                         CBitDepth destination,
                                                                         GT::CEndianness::EEndian byteOrder)
{
    using CResult = std::shared_ptr<std::vector<unsigned char>>;
    if (!Private::IsSampleFormat(destination.GetValue())) {
        return nullptr;
    }
    return Private::DispatchFormat(
        source.GetValue(),
        [&](auto s) {
            constexpr int S = decltype(s)::value;
            auto typed = CCreator<S>::Create(channels);
            return Interleave<S>(*typed, range, destination, byteOrder);
        },
        CResult());
}

} // namespace SL
