#pragma once
// Converts interleaved linear PCM between two stream formats: sample format and
// byte order, channel count, and sample rate. It pulls its input through a
// procedure, as much as the output needs. Identical formats pass through bit
// for bit; differing rates go through libsamplerate.
//
// Everything is allocated by Create(); Fill() allocates nothing and takes no
// lock, so it may run on the IO thread.

#include "Platform/Audio/AudioTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform::Audio {

class CAudioConverter;

// Asked for up to `packets` frames: points `data`'s first buffer at them (valid
// until the next call) and sets `packets` to the frames given. Giving 0 frames
// ends the fill; a non-zero status is handed back by Fill.
using ConverterInputProc = Status (*)(CAudioConverter& converter, std::uint32_t& packets, SBufferList& data,
                                      void* client);

class CAudioConverter {
public:
    // Only linear PCM with one frame per packet, 8/16/24/32-bit integers or
    // 32/64-bit floats, 1 to 32 channels and a rate above 0.
    static Status Create(const SStreamFormat& source, const SStreamFormat& destination,
                         std::unique_ptr<CAudioConverter>& converter);
    ~CAudioConverter();
    CAudioConverter(const CAudioConverter&) = delete;
    CAudioConverter& operator=(const CAudioConverter&) = delete;

    // Fills `output`'s first buffer with up to `packets` frames (in: the room,
    // out: the frames written; the buffer's size is set to match). Returns 0
    // when the input ran dry, or the input procedure's status.
    Status Fill(ConverterInputProc input, void* client, std::uint32_t& packets, SBufferList& output);

    // Forgets pending input, for a new stream.
    void Reset();

    const SStreamFormat& Source() const { return mSource; }
    const SStreamFormat& Destination() const { return mDestination; }

private:
    CAudioConverter(const SStreamFormat& source, const SStreamFormat& destination);

    Status FillDirect(ConverterInputProc input, void* client, std::uint32_t& packets, SBufferList& output);
    Status FillResampled(ConverterInputProc input, void* client, std::uint32_t& packets, SBufferList& output);
    static long ResamplerInput(void* self, float** data);

    SStreamFormat mSource;
    SStreamFormat mDestination;
    bool mPassThrough = false;
    bool mResample = false;
    void* mResampler = nullptr; // SRC_STATE
    std::vector<float> mInputFrames;  // decoded input at the source rate
    std::vector<float> mOutputFrames; // resampled, still in the source's channels

    // The pull in progress, for the resampler's callback.
    ConverterInputProc mPullProc = nullptr;
    void* mPullClient = nullptr;
    Status mPullStatus = 0;
    bool mInputEnded = false;
};

// Decodes one sample of a linear PCM format to a float of full scale 1.0 and
// back (integers clip). Exposed for the device layer's tests.
float DecodeSample(const SStreamFormat& format, const unsigned char* sample);
void EncodeSample(const SStreamFormat& format, float value, unsigned char* sample);

} // namespace Platform::Audio
