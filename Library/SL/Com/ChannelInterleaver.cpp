#include "Library/SL/Com/ChannelInterleaver.h"

#include "Library/SL/Com/Channel.h"
#include "Library/SL/Com/ChannelUtility.h"
#include "Library/SL/Com/InterleavedBuffer.h"

namespace SL {

namespace {

template <int N>
using TSample = typename CSampleTraits<N>::CSample;

// Whether samples of format S convert to anything but D's zero: scalars to
// scalars, complex to complex, points to points.
template <int S, int D>
constexpr bool kConvertible = ((Private::IsIntegerKind(S) || Private::IsFloatKind(S))
                               && (Private::IsIntegerKind(D) || Private::IsFloatKind(D)))
                              || (Private::IsComplexKind(S) && Private::IsComplexKind(D))
                              || (Private::IsPointKind(S) && Private::IsPointKind(D));

bool IsFormat(CBitDepth format)
{
    return Private::DispatchFormat(format.GetValue(), [](auto) { return true; }, false);
}

// The samples of channel c of interleaved bytes [first, last) of format S,
// converted to D, one per frame from out on. Only this loop depends on both
// formats; everything around it is built once per format, which keeps the
// hundred format pairs cheap to compile.
template <int S, int D>
void ReadChannel(unsigned char* first, unsigned char* last, GT::CEndianness::EEndian byteOrder, int channels, int c,
                 TSample<D>* out)
{
    CInterleavedBuffer<S> view(byteOrder, first, last, channels);
    const GT::CRange<int> run(c, c + 1);
    if constexpr (kConvertible<S, D>) {
        Private::ReadInterleaved<S, D>(view.InputBegin(run), view.InputEnd(run), out);
    } else {
        // Every sample converts to the destination's zero.
        for (auto from = view.InputBegin(run), to = view.InputEnd(run); !(from == to); ++from, ++out) {
            *out = TSample<D>{};
        }
    }
}

// Every frame of the bytes for every channel, converted from source to D.
template <int D>
std::shared_ptr<CTypedChannelCollection<D>> Deinterleave(const CWaveFormat& format,
                                                          const std::vector<unsigned char>& bytes, CBitDepth source,
                                                          GT::CEndianness::EEndian byteOrder, int channels)
{
    const std::size_t B = static_cast<std::size_t>(Private::BytesPerSample(source.GetValue()));
    auto collection = std::make_shared<CTypedChannelCollection<D>>(format);
    if (channels < 1) {
        return collection;
    }
    const std::size_t frames = (bytes.size() / B) / static_cast<std::size_t>(channels);
    collection->Initialize(channels);
    collection->SetLocation(GT::CRange<long>(0, static_cast<long>(frames)));
    if (bytes.empty()) {
        return collection;
    }
    auto* first = const_cast<unsigned char*>(bytes.data());
    auto* last = first + frames * channels * B;
    for (int c = 0; c < channels; ++c) {
        CChannel<D>& channel = (*collection)[static_cast<std::uint32_t>(c)];
        if (frames > 0) {
            Private::DispatchFormat(
                source.GetValue(),
                [&](auto s) {
                    ReadChannel<decltype(s)::value, D>(first, last, byteOrder, channels, c, channel.Begin());
                    return true;
                },
                false);
        }
        CChannelUtility<D>(channel).SetPeakLevel();
    }
    return collection;
}

// Writes the frames of range for channel c into interleaved bytes of format
// D: the channel's samples over overlap, silence elsewhere.
template <int S, int D>
void WriteChannel(unsigned char* first, unsigned char* last, GT::CEndianness::EEndian byteOrder, int channels, int c,
                  const CChannel<S>* channel, GT::CRange<long> range, GT::CRange<long> overlap)
{
    CInterleavedBuffer<D> view(byteOrder, first, last, channels);
    const TSample<D> silence = CChannelInterleaver::FZeroFiller<TSample<D>>()(0);
    auto out = view.OutputBegin(GT::CRange<int>(c, c + 1));
    for (long f = range.begin; f < overlap.begin; ++f, ++out) {
        out.Set(silence);
    }
    if (overlap.begin < overlap.end) {
        const auto* from = &channel->At(overlap.begin);
        if constexpr (kConvertible<S, D>) {
            out = Private::WriteInterleaved<S, D>(from, from + (overlap.end - overlap.begin), out);
        } else {
            // Every sample converts to the destination's zero.
            for (long f = overlap.begin; f < overlap.end; ++f, ++out) {
                out.Set(TSample<D>{});
            }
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
        Private::DispatchFormat(
            destination.GetValue(),
            [&](auto d) {
                WriteChannel<S, decltype(d)::value>(first, last, byteOrder, static_cast<int>(channels),
                                                    static_cast<int>(c), channel, range, overlap);
                return true;
            },
            false);
    }
    return bytes;
}

} // namespace

std::shared_ptr<CChannelCollection> CChannelInterleaver::Convert(const CWaveFormat& format,
                                                                 const std::vector<unsigned char>& bytes,
                                                                 CBitDepth destination, CBitDepth source,
                                                                 GT::CEndianness::EEndian byteOrder, int channels)
{
    if (!IsFormat(source)) {
        return nullptr;
    }
    return Private::DispatchFormat(
        destination.GetValue(),
        [&](auto d) {
            constexpr int D = decltype(d)::value;
            return CCreator<D>::Create(Deinterleave<D>(format, bytes, source, byteOrder, channels));
        },
        std::shared_ptr<CChannelCollection>());
}

std::shared_ptr<std::vector<unsigned char>> CChannelInterleaver::Convert(const CChannelCollection& channels,
                                                                         CBitDepth source, GT::CRange<long> range,
                                                                         CBitDepth destination,
                                                                         GT::CEndianness::EEndian byteOrder)
{
    using CResult = std::shared_ptr<std::vector<unsigned char>>;
    if (!IsFormat(destination)) {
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
