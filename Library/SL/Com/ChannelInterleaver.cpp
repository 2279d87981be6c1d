#include "Library/SL/Com/ChannelInterleaver.h"

#include "Library/SL/Com/Channel.h"
#include "Library/SL/Com/ChannelUtility.h"
#include "Library/SL/Com/InterleavedBuffer.h"

namespace SL {

namespace {

// Every frame of the bytes for every channel, converted from S to D.
template <int S, int D>
std::shared_ptr<CTypedChannelCollection<D>> Deinterleave(const CWaveFormat& format,
                                                          const std::vector<unsigned char>& bytes,
                                                          GT::CEndianness::EEndian byteOrder, int channels)
{
    constexpr std::size_t B = Private::BytesPerSample(S);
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
    CInterleavedBuffer<S> view(byteOrder, first, first + frames * channels * B, channels);
    for (int c = 0; c < channels; ++c) {
        CChannel<D>& channel = (*collection)[static_cast<std::uint32_t>(c)];
        const GT::CRange<int> run(c, c + 1);
        if (frames > 0) {
            Private::ReadInterleaved<S, D>(view.InputBegin(run), view.InputEnd(run), channel.Begin());
        }
        CChannelUtility<D>(channel).SetPeakLevel();
    }
    return collection;
}

template <int S, int D>
std::shared_ptr<std::vector<unsigned char>> Interleave(const CTypedChannelCollection<S>& collection,
                                                       GT::CRange<long> range, GT::CEndianness::EEndian byteOrder)
{
    using CDestination = typename CSampleTraits<D>::CSample;
    constexpr std::int64_t B = Private::BytesPerSample(D);
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    const std::int64_t channels = collection.size();
    if (channels == 0 || range.end <= range.begin) {
        return bytes;
    }
    const std::int64_t frames = std::int64_t(range.end) - range.begin;
    bytes->resize(static_cast<std::size_t>(channels * frames * B));
    CInterleavedBuffer<D> view(byteOrder, bytes->data(), bytes->data() + bytes->size(), static_cast<int>(channels));
    const CDestination silence = CChannelInterleaver::FZeroFiller<CDestination>()(0);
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
        auto out = view.OutputBegin(GT::CRange<int>(static_cast<int>(c), static_cast<int>(c) + 1));
        for (long f = range.begin; f < overlap.begin; ++f, ++out) {
            out.Set(silence);
        }
        if (overlap.begin < overlap.end) {
            const auto* first = &channel->At(overlap.begin);
            out = Private::WriteInterleaved<S, D>(first, first + (overlap.end - overlap.begin), out);
        }
        for (long f = overlap.end; f < range.end; ++f, ++out) {
            out.Set(silence);
        }
    }
    return bytes;
}

} // namespace

std::shared_ptr<CChannelCollection> CChannelInterleaver::Convert(const CWaveFormat& format,
                                                                 const std::vector<unsigned char>& bytes,
                                                                 CBitDepth destination, CBitDepth source,
                                                                 GT::CEndianness::EEndian byteOrder, int channels)
{
    return Private::DispatchFormat(
        destination.GetValue(),
        [&](auto d) {
            constexpr int D = decltype(d)::value;
            return Private::DispatchFormat(
                source.GetValue(),
                [&](auto s) {
                    constexpr int S = decltype(s)::value;
                    return CCreator<D>::Create(Deinterleave<S, D>(format, bytes, byteOrder, channels));
                },
                std::shared_ptr<CChannelCollection>());
        },
        std::shared_ptr<CChannelCollection>());
}

std::shared_ptr<std::vector<unsigned char>> CChannelInterleaver::Convert(const CChannelCollection& channels,
                                                                         CBitDepth source, GT::CRange<long> range,
                                                                         CBitDepth destination,
                                                                         GT::CEndianness::EEndian byteOrder)
{
    using CResult = std::shared_ptr<std::vector<unsigned char>>;
    return Private::DispatchFormat(
        source.GetValue(),
        [&](auto s) {
            constexpr int S = decltype(s)::value;
            return Private::DispatchFormat(
                destination.GetValue(),
                [&](auto d) {
                    constexpr int D = decltype(d)::value;
                    auto typed = CCreator<S>::Create(channels);
                    return Interleave<S, D>(*typed, range, byteOrder);
                },
                CResult());
        },
        CResult());
}

} // namespace SL
