#pragma once
// Joins one-sample-at-a-time sample streams to blocks of raw interleaved sample
// memory such as an audio device exchanges with the platform: copiers that
// fill or empty a block counting whole frames, transformers that move samples
// between typed buffers and streams and then discard or pad the rest, their
// factories, and the buffer geometry of a device's stream.
//
// The copiers run on the audio thread at every callback: they keep no state,
// take no lock and allocate nothing; a stream of the wrong format or without
// channels copies nothing.

#include "Library/SL/Com/BitDepth.h"
#include "Library/SL/Com/SampleAttribute.h"
#include "Library/SL/Com/SampleBuffer.h"
#include "Library/SL/Com/SampleByteLayout.h"
#include "Library/SL/Com/SampleIterator.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace SL {

class ISampleCopier {
public:
    virtual ~ISampleCopier() = default;
    // byteCount: in, the size of the block; out, the bytes of the whole frames
    // written. Returns the whole frames written, in the stream attribute's
    // byte order and interleaving, from the start of the block.
    virtual unsigned long CopyToBuffer(IInputSampleIterator& source, void* block, unsigned long& byteCount) = 0;
    virtual unsigned long CopyFromBuffer(void* block, unsigned long& byteCount, IOutputSampleIterator& destination) = 0;
};

template <int N>
class CSampleCopier : public ISampleCopier {
public:
    static constexpr unsigned long sBytes = Private::BytesPerSample(N);

    unsigned long CopyToBuffer(IInputSampleIterator& source, void* block, unsigned long& byteCount) override
    {
        auto* typed = dynamic_cast<ITypedInputSampleIterator<N>*>(&source);
        const CSampleAttribute& attribute = source.GetAttribute();
        if (!typed || attribute.mChannelCount < 1 || !block) {
            byteCount = 0;
            return 0;
        }
        auto* bytes = static_cast<unsigned char*>(block);
        const unsigned long room = byteCount / sBytes;
        const GT::CEndianness::EEndian endian = attribute.GetEndian();
        typename CSampleTraits<N>::CSample values[256];
        unsigned long n = 0;
        while (n < room) {
            const unsigned long want = std::min<unsigned long>(room - n, 256);
            const unsigned long got = typed->ReadValues(values, want);
            for (unsigned long i = 0; i < got; ++i) {
                Private::CSampleLayout<N>::Write(bytes + (n + i) * sBytes, endian, values[i]);
            }
            n += got;
            if (got < want) {
                break;
            }
        }
        return Count(n, attribute.mChannelCount, byteCount);
    }

    unsigned long CopyFromBuffer(void* block, unsigned long& byteCount, IOutputSampleIterator& destination) override
    {
        auto* typed = dynamic_cast<ITypedOutputSampleIterator<N>*>(&destination);
        const CSampleAttribute& attribute = destination.GetAttribute();
        if (!typed || attribute.mChannelCount < 1 || !block) {
            byteCount = 0;
            return 0;
        }
        const auto* bytes = static_cast<const unsigned char*>(block);
        const unsigned long available = byteCount / sBytes;
        const GT::CEndianness::EEndian endian = attribute.GetEndian();
        unsigned long n = 0;
        while (n < available && typed->HasNext()) {
            typed->Set(Private::CSampleLayout<N>::Read(bytes + n * sBytes, endian));
            ++n;
            typed->Next();
        }
        return Count(n, attribute.mChannelCount, byteCount);
    }

private:
    static unsigned long Count(unsigned long samples, int channels, unsigned long& byteCount)
    {
        const unsigned long frames = samples / static_cast<unsigned long>(channels);
        byteCount = frames * static_cast<unsigned long>(channels) * sBytes;
        return frames;
    }
};

class ISampleTransformer {
public:
    // After the copy stops: 0 discard the rest of the source; 1 pad the rest
    // of the destination with zero samples; 2 both; 3 neither.
    enum EMode { ModeDiscard = 0, ModePad = 1, ModeDiscardAndPad = 2, ModeNone = 3 };
    // Results: 0 the destination ended first, 1 the source ended first, 2 both
    // at once.
    virtual ~ISampleTransformer() = default;
    virtual int Transform(ISampleBuffer& source, ISampleBuffer& destination, EMode mode) = 0;
    virtual int Transform(IInputSampleIterator& source, ISampleBuffer& destination, EMode mode) = 0;
    virtual int Transform(ISampleBuffer& source, IOutputSampleIterator& destination, EMode mode) = 0;
};

template <int N>
class CSampleTransformer : public ISampleTransformer {
public:
    using CSample = typename CSampleTraits<N>::CSample;

    int Transform(ISampleBuffer& source, ISampleBuffer& destination, EMode mode) override
    {
        auto* from = dynamic_cast<ITypedSampleBuffer<N>*>(&source);
        auto* to = dynamic_cast<ITypedSampleBuffer<N>*>(&destination);
        if (!from || !to) {
            return 0;
        }
        auto in = from->InputBegin();
        const auto inEnd = from->InputEnd();
        auto out = to->OutputBegin();
        const auto outEnd = to->OutputEnd();
        while (!(in == inEnd) && !(out == outEnd)) {
            out.Set(*in);
            ++in;
            ++out;
        }
        const int result = !(in == inEnd) ? 0 : (out == outEnd ? 2 : 1);
        if (mode == ModePad || mode == ModeDiscardAndPad) {
            for (; !(out == outEnd); ++out) {
                out.Set(CSample());
            }
        }
        return result;
    }

    int Transform(IInputSampleIterator& source, ISampleBuffer& destination, EMode mode) override
    {
        auto* from = dynamic_cast<ITypedInputSampleIterator<N>*>(&source);
        auto* to = dynamic_cast<ITypedSampleBuffer<N>*>(&destination);
        if (!from || !to) {
            return 0;
        }
        auto out = to->OutputBegin();
        const auto outEnd = to->OutputEnd();
        while (from->HasNext() && !(out == outEnd)) {
            out.Set(from->Get());
            from->Next();
            ++out;
        }
        const int result = from->HasNext() ? 0 : (out == outEnd ? 2 : 1);
        if (mode == ModeDiscard || mode == ModeDiscardAndPad) {
            while (from->HasNext()) {
                from->Next();
            }
        }
        if (mode == ModePad || mode == ModeDiscardAndPad) {
            for (; !(out == outEnd); ++out) {
                out.Set(CSample());
            }
        }
        return result;
    }

    int Transform(ISampleBuffer& source, IOutputSampleIterator& destination, EMode mode) override
    {
        auto* from = dynamic_cast<ITypedSampleBuffer<N>*>(&source);
        auto* to = dynamic_cast<ITypedOutputSampleIterator<N>*>(&destination);
        if (!from || !to) {
            return 0;
        }
        auto in = from->InputBegin();
        const auto inEnd = from->InputEnd();
        while (!(in == inEnd) && to->HasNext()) {
            to->Set(*in);
            ++in;
            to->Next();
        }
        const int result = !(in == inEnd) ? 0 : (to->HasNext() ? 1 : 2);
        if (mode == ModePad || mode == ModeDiscardAndPad) {
            while (to->HasNext()) {
                to->Set(CSample());
                to->Next();
            }
        }
        return result;
    }
};

class CSampleCopierFactory {
public:
    // Empty for a format without stream interfaces.
    std::shared_ptr<ISampleCopier> Create(const CBitDepth& bitDepth) const;
};

class CSampleTransformerFactory {
public:
    static std::shared_ptr<ISampleTransformer> Create(const CBitDepth& bitDepth);
};

// The buffer geometry of an audio device's stream.
class ASampleBufferFactory {
public:
    virtual ~ASampleBufferFactory() = default;
    virtual std::shared_ptr<ISampleBuffer> Create() = 0;

    double FrameCountToTime(long frames) const;
    // The buffer time, but never less than the minimum frame count.
    double ClippedBufferTime() const;
    double BufferTime() const;

    CSampleAttribute mAttribute;
    std::int32_t mMinimumFrameCount = 128;
    std::int32_t mFrameCount = 0;
    double mBufferTime = 0.0;
    std::int32_t mIsBufferTimeSet = 0;
};

// Referential buffers are always laid over memory by their users.
class CReferentialSampleBufferFactory : public ASampleBufferFactory {
public:
    std::shared_ptr<ISampleBuffer> Create() override { return nullptr; }
};

} // namespace SL
