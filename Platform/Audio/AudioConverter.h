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
// The same pull counted in bytes: asked for up to `bytes`, points `data` at the
// input (valid until the next call) and sets `bytes` to the bytes given.
using ConverterDataProc = Status (*)(CAudioConverter& converter, std::uint32_t& bytes, void*& data, void* client);

// The converter's properties.
constexpr PropertyId kConverterPropertyInputFormat = FourCharCode("acid");       // SStreamFormat, read only
constexpr PropertyId kConverterPropertyOutputFormat = FourCharCode("acod");      // SStreamFormat, read only
constexpr PropertyId kConverterPropertyMaximumInputPacket = FourCharCode("xips");  // std::uint32_t bytes, read only
constexpr PropertyId kConverterPropertyMaximumOutputPacket = FourCharCode("xops"); // std::uint32_t bytes, read only
constexpr PropertyId kConverterPropertyRateQuality = FourCharCode("srcq");       // std::uint32_t, a quality below

// How finely a rate change is computed; the default is kRateQualityMedium.
constexpr std::uint32_t kRateQualityLow = 0;    // linear interpolation
constexpr std::uint32_t kRateQualityMedium = 1; // the fastest band-limited interpolation
constexpr std::uint32_t kRateQualityHigh = 2;
constexpr std::uint32_t kRateQualityMax = 3;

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

    // Fills `output` with up to `bytes` bytes of whole frames (in: the room, out:
    // the bytes written), pulling its input by bytes. Returns as Fill does.
    Status FillBuffer(ConverterDataProc input, void* client, std::uint32_t& bytes, void* output);

    // Properties: unknown ones answer kStatusUnknownProperty, a size that does
    // not fit kStatusBadPropertySize, a write to a read-only one or of a value
    // out of range kStatusIllegalOperation. GetProperty's `size` is the room in
    // and the bytes written out. Setting the quality allocates: not on the IO
    // thread.
    Status GetPropertyInfo(PropertyId property, std::uint32_t* size, bool* writable) const;
    Status GetProperty(PropertyId property, std::uint32_t& size, void* data) const;
    Status SetProperty(PropertyId property, std::uint32_t size, const void* data);

    // Forgets pending input, for a new stream.
    void Reset();

    const SStreamFormat& Source() const { return mSource; }
    const SStreamFormat& Destination() const { return mDestination; }

private:
    CAudioConverter(const SStreamFormat& source, const SStreamFormat& destination);

    Status FillDirect(ConverterInputProc input, void* client, std::uint32_t& packets, SBufferList& output);
    Status FillResampled(ConverterInputProc input, void* client, std::uint32_t& packets, SBufferList& output);
    static long ResamplerInput(void* self, float** data);
    static Status ByteInput(CAudioConverter& converter, std::uint32_t& packets, SBufferList& data, void* client);
    Status MakeResampler(std::uint32_t quality);

    SStreamFormat mSource;
    SStreamFormat mDestination;
    bool mPassThrough = false;
    bool mResample = false;
    void* mResampler = nullptr; // SRC_STATE
    std::uint32_t mQuality = kRateQualityMedium;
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
