#include "Library/SL/Com/ChannelInterleaver.h"

#include "Library/SL/Com/Channel.h"
#include "Library/SL/Com/ChannelUtility.h"
#include "Library/SL/Com/InterleavedBuffer.h"
#include "Library/SL/Com/Int16Samples.h"
#include "Library/SL/Com/SampleBitDepthConverter.h"

#include <algorithm>
#include <istream>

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
//
// A tight loop over the bytes in memory: the byte order is fixed outside it, so that each sample
// is a load and a conversion, the same ones the interleaved buffer's iterators make.
template <int S, int D, GT::CEndianness::EEndian kOrder>
void ReadChannelIn(const unsigned char* p, std::size_t frames, std::size_t stride, TSample<D>* out)
{
    using CConvert = CSampleBitDepthConverter<S, D, false>;
    if constexpr (S == CBitDepth::IdInteger16 && D == CBitDepth::IdFloat64) {
        // The commonest case, 16-bit files read as doubles, in the one bulk loop.
        Int16ToDouble(p, frames, stride, kOrder == GT::CEndianness::EndianBig, out);
        return;
    }
    std::size_t f = 0;
    // Two frames per step, written side by side, so that the compiler can pair their arithmetic.
    for (; f + 2 <= frames; f += 2, p += 2 * stride) {
        const TSample<D> a = CConvert::Convert(Private::CSampleLayout<S>::Read(p, kOrder));
        const TSample<D> b = CConvert::Convert(Private::CSampleLayout<S>::Read(p + stride, kOrder));
        out[f] = a;
        out[f + 1] = b;
    }
    for (; f < frames; ++f, p += stride) {
        out[f] = CConvert::Convert(Private::CSampleLayout<S>::Read(p, kOrder));
    }
}

template <int S, int D>
void ReadChannel(unsigned char* first, unsigned char* last, GT::CEndianness::EEndian byteOrder, int channels, int c,
                 TSample<D>* out)
{
    constexpr std::size_t B = static_cast<std::size_t>(Private::BytesPerSample(S));
    const std::size_t stride = B * static_cast<std::size_t>(channels);
    const std::size_t frames = static_cast<std::size_t>(last - first) / stride;
    const unsigned char* p = first + static_cast<std::size_t>(c) * B;
    if (byteOrder == GT::CEndianness::EndianBig) {
        ReadChannelIn<S, D, GT::CEndianness::EndianBig>(p, frames, stride, out);
    } else {
        ReadChannelIn<S, D, GT::CEndianness::EndianLittle>(p, frames, stride, out);
    }
}

// The interleaved bytes in memory, handed out piece after piece.
class CBytesInMemory {
public:
    explicit CBytesInMemory(const std::vector<unsigned char>& bytes) : mBytes(bytes) {}
    std::size_t Size() const { return mBytes.size(); }
    const unsigned char* Next(std::size_t n)
    {
        const unsigned char* piece = mBytes.data() + mAt;
        mAt += n;
        return piece;
    }

private:
    const std::vector<unsigned char>& mBytes;
    std::size_t mAt = 0;
};

// The interleaved bytes read from a stream a piece at a time into one small buffer, so that a
// body of megabytes is never held in memory beside the channels made from it.
class CBytesInStream {
public:
    CBytesInStream(std::istream& is, std::size_t size) : mStream(is), mSize(size) {}
    std::size_t Size() const { return mSize; }
    const unsigned char* Next(std::size_t n)
    {
        mPiece.resize(n);
        mStream.read(reinterpret_cast<char*>(mPiece.data()), static_cast<std::streamsize>(n));
        return static_cast<std::size_t>(mStream.gcount()) == n ? mPiece.data() : nullptr;
    }

private:
    std::istream& mStream;
    std::size_t mSize;
    std::vector<unsigned char> mPiece;
};

// Every frame of the bytes for every channel, converted from source to D; null when the bytes
// run out before their stated size.
template <int D, class TBytes>
std::shared_ptr<CTypedChannelCollection<D>> Deinterleave(const CWaveFormat& format, TBytes& bytes, CBitDepth source,
                                                          GT::CEndianness::EEndian byteOrder, int channels)
{
    const std::size_t B = static_cast<std::size_t>(Private::BytesPerSample(source.GetValue()));
    auto collection = std::make_shared<CTypedChannelCollection<D>>(format);
    if (channels < 1) {
        return collection;
    }
    const std::size_t frames = (bytes.Size() / B) / static_cast<std::size_t>(channels);
    collection->Initialize(channels);
    if (frames == 0) {
        // Bytes short of one frame hold no sample, whose peak is silence; only no bytes at all
        // leave the channels' peak as a new channel has it.
        if (bytes.Size() > 0) {
            for (int c = 0; c < channels; ++c) {
                (*collection)[static_cast<std::uint32_t>(c)].SetPeakLevel(0.0);
            }
        }
        return collection;
    }
    // Channels grow piece by piece as they are written: silence filled into a whole channel
    // first would be a second pass over memory the size of the wave, only to be overwritten.
    for (int c = 0; c < channels; ++c) {
        CChannel<D>& channel = (*collection)[static_cast<std::uint32_t>(c)];
        channel.reserve(frames);
    }
    // Piece by piece, every channel of a piece of frames after the other, so that the bytes and the
    // values are still in the cache when the peak level takes its look at them.
    constexpr std::size_t kPieceFrames = 4096;
    std::vector<double> largestKeys(static_cast<std::size_t>(channels), 0.0);
    for (std::size_t at = 0; at < frames; at += kPieceFrames) {
        const std::size_t n = std::min(kPieceFrames, frames - at);
        const std::size_t pieceBytes = n * static_cast<std::size_t>(channels) * B;
        auto* pieceFirst = const_cast<unsigned char*>(bytes.Next(pieceBytes));
        if (pieceFirst == nullptr) {
            return nullptr;
        }
        unsigned char* pieceLast = pieceFirst + pieceBytes;
        for (int c = 0; c < channels; ++c) {
            CChannel<D>& channel = (*collection)[static_cast<std::uint32_t>(c)];
            channel.SetLocation(GT::CRange<long>(0, static_cast<long>(at + n)));
            TSample<D>* out = channel.Begin() + at;
            Private::DispatchFormat(
                source.GetValue(),
                [&](auto s) {
                    constexpr int S = decltype(s)::value;
                    if constexpr (Private::kConvertsToValue<S, D>) {
                        ReadChannel<S, D>(pieceFirst, pieceLast, byteOrder, channels, c, out);
                    } else {
                        // Every sample converts to the destination's zero.
                        std::fill_n(out, n, TSample<D>{});
                    }
                    return true;
                },
                false);
            if constexpr (CChannelUtility<D>::kPlain) {
                double& largest = largestKeys[static_cast<std::size_t>(c)];
                largest = std::max(largest, CChannelUtility<D>::LargestKey(out, static_cast<long>(n)));
            }
        }
    }
    for (int c = 0; c < channels; ++c) {
        CChannel<D>& channel = (*collection)[static_cast<std::uint32_t>(c)];
        if constexpr (CChannelUtility<D>::kPlain) {
            channel.SetPeakLevel(CChannelUtility<D>::PeakOfLargestKey(largestKeys[static_cast<std::size_t>(c)],
                                                                       channel.Begin(), static_cast<long>(frames)));
        } else {
            CChannelUtility<D>(channel).SetPeakLevel();
        }
    }
    return collection;
}

template <class TBytes>
std::shared_ptr<CChannelCollection> Deinterleave(const CWaveFormat& format, TBytes& bytes, CBitDepth destination,
                                                 CBitDepth source, GT::CEndianness::EEndian byteOrder, int channels)
{
    return Private::DispatchFormat(
        destination.GetValue(),
        [&](auto d) {
            constexpr int D = decltype(d)::value;
            auto typed = Deinterleave<D>(format, bytes, source, byteOrder, channels);
            return typed ? CChannelInterleaver::CCreator<D>::Create(typed) : std::shared_ptr<CChannelCollection>();
        },
        std::shared_ptr<CChannelCollection>());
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
    CBytesInMemory inMemory(bytes);
    return Deinterleave(format, inMemory, destination, source, byteOrder, channels);
}

std::shared_ptr<CChannelCollection> CChannelInterleaver::Convert(const CWaveFormat& format, std::istream& is,
                                                                 std::int64_t offset, std::int64_t size,
                                                                 CBitDepth destination, CBitDepth source,
                                                                 GT::CEndianness::EEndian byteOrder, int channels)
{
    if (!Private::IsSampleFormat(source.GetValue()) || offset < 0 || size < 0) {
        return nullptr;
    }
    is.clear();
    is.seekg(static_cast<std::streamoff>(offset));
    if (is.fail()) {
        return nullptr;
    }
    CBytesInStream inStream(is, static_cast<std::size_t>(size));
    return Deinterleave(format, inStream, destination, source, byteOrder, channels);
}

} // namespace SL
