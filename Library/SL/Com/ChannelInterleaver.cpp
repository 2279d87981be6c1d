#include "Library/SL/Com/ChannelInterleaver.h"

#include "Library/SL/Com/Channel.h"
#include "Library/SL/Com/ChannelUtility.h"
#include "Library/SL/Com/InterleavedBuffer.h"

#include <algorithm>

// Bytes to channels; channels to bytes are in ChannelInterleaverOutput.cpp, so
// that the two halves of the format pairs compile side by side.

namespace SL {

namespace {

template <int N>
using TSample = typename CSampleTraits<N>::CSample;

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
    Private::ReadInterleaved<S, D>(view.InputBegin(run), view.InputEnd(run), out);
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
                    constexpr int S = decltype(s)::value;
                    if constexpr (Private::kConvertsToValue<S, D>) {
                        ReadChannel<S, D>(first, last, byteOrder, channels, c, channel.Begin());
                    } else {
                        // Every sample converts to the destination's zero.
                        std::fill_n(channel.Begin(), frames, TSample<D>{});
                    }
                    return true;
                },
                false);
        }
        CChannelUtility<D>(channel).SetPeakLevel();
    }
    return collection;
}

} // namespace

std::shared_ptr<CChannelCollection> CChannelInterleaver::Convert(const CWaveFormat& format,
                                                                 const std::vector<unsigned char>& bytes,
                                                                 CBitDepth destination, CBitDepth source,
                                                                 GT::CEndianness::EEndian byteOrder, int channels)
{
    if (!Private::IsSampleFormat(source.GetValue())) {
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

} // namespace SL
