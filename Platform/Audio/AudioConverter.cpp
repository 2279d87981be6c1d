/*
 * Converts interleaved PCM by pulling input frames through a caller's procedure and writing them
 * into the first buffer of an output list. Create checks both formats and builds the converter,
 * which picks one of three paths: a straight byte copy for identical layouts at equal rates,
 * decode-to-float and re-encode for other layouts at equal rates, or libsamplerate for differing
 * rates. Fill clamps the request to the buffer's room and hands off to FillDirect or
 * FillResampled. FillResampled stores the pull procedure in members so that the static
 * ResamplerInput callback, run from inside libsamplerate, can fetch and decode more input.
 * FillBuffer adapts a byte-counted pull to the frame-counted one through ByteInput. The float work
 * buffers are sized once in the constructor and reused on every call.
 */
#include "Platform/Audio/AudioConverter.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Platform::Audio {
namespace {

// Frames per work-buffer chunk: each pull in a converting or resampling fill asks for at most this
// many, so the float buffers never need to grow.
constexpr std::uint32_t kScratchFrames = 1024;

// Admits only layouts that DecodeSample and EncodeSample can walk sample by sample: packed
// samples, one frame per packet, and bytes per frame exactly bits/8 times channels. For example,
// 24-bit stereo must use 6 bytes per frame, and a layout padding 24 bits into 32 with 8 bytes per
// frame is refused.
bool IsSupported(const SStreamFormat& format)
{
    if (format.mFormatId != kFormatLinearPcm || format.mFramesPerPacket != 1 || format.mSampleRate <= 0.0
        || format.mChannelsPerFrame == 0 || format.mChannelsPerFrame > 32)
        return false;
    const std::uint32_t bits = format.mBitsPerChannel;
    if (format.mFormatFlags & kFormatFlagFloat) {
        if (bits != 32 && bits != 64)
            return false;
    } else if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return false;
    }
    return format.mBytesPerFrame == bits / 8 * format.mChannelsPerFrame
        && format.mBytesPerPacket == format.mBytesPerFrame;
}

// Pass-through also needs equal rates, which the constructor checks separately. Here only the
// sample flags, width, channel count and frame size must match.
bool SameLayout(const SStreamFormat& a, const SStreamFormat& b)
{
    return a.mFormatFlags == b.mFormatFlags && a.mBitsPerChannel == b.mBitsPerChannel
        && a.mChannelsPerFrame == b.mChannelsPerFrame && a.mBytesPerFrame == b.mBytesPerFrame;
}

// Assembles count bytes into an integer, most significant byte first; for little endian it walks
// from the last byte backwards. Bytes 01 02 read little endian give 0x0201.
std::uint64_t ReadBytes(const unsigned char* bytes, std::uint32_t count, bool bigEndian)
{
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char byte = bigEndian ? bytes[i] : bytes[count - 1 - i];
        value = (value << 8) | byte;
    }
    return value;
}

// Byte i carries bits 8i to 8i+7 and is placed at the front for little endian, at the back for big
// endian. Bits above count bytes are dropped, which is what strips the sign extension from
// negative integers.
void WriteBytes(unsigned char* bytes, std::uint32_t count, bool bigEndian, std::uint64_t value)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(value >> (8 * i));
        if (bigEndian)
            bytes[count - 1 - i] = byte;
        else
            bytes[i] = byte;
    }
}

// Decodes `frames` frames into floats with the destination's channel layout:
// a mono source feeds every channel, other sources channel by channel, missing
// channels are silent.
void DecodeFrames(const SStreamFormat& format, const unsigned char* data, std::uint32_t frames,
                  std::uint32_t channels, float* out)
{
    // A whole number of bytes, because IsSupported admits only widths that are multiples of 8.
    const std::uint32_t bytes = format.mBitsPerChannel / 8;
    const std::uint32_t sourceChannels = format.mChannelsPerFrame;
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        // Input steps by the source's frame size while output steps by the destination's channel
        // count, so the two channel counts may differ.
        const unsigned char* in = data + static_cast<std::size_t>(frame) * format.mBytesPerFrame;
        for (std::uint32_t c = 0; c < channels; ++c) {
            float value = 0.0f;
            // Mono to stereo copies the one sample into both channels. Stereo to mono keeps only
            // channel 0, and 2 to 4 channels leaves channels 2 and 3 at 0.0.
            if (sourceChannels == 1)
                value = DecodeSample(format, in);
            else if (c < sourceChannels)
                value = DecodeSample(format, in + c * bytes);
            out[static_cast<std::size_t>(frame) * channels + c] = value;
        }
    }
}

// The input must already be laid out in the destination's channels; frames times channels samples
// are written back to back.
void EncodeFrames(const SStreamFormat& format, const float* in, std::uint32_t frames, unsigned char* out)
{
    const std::uint32_t bytes = format.mBitsPerChannel / 8;
    const std::uint32_t samples = frames * format.mChannelsPerFrame;
    for (std::uint32_t i = 0; i < samples; ++i)
        EncodeSample(format, in[i], out + static_cast<std::size_t>(i) * bytes);
}

} // namespace

// Float formats are bit-copied out of the assembled word; integer formats map onto [-1, 1) by
// dividing by 2^(bits-1).
float DecodeSample(const SStreamFormat& format, const unsigned char* sample)
{
    const bool bigEndian = (format.mFormatFlags & kFormatFlagBigEndian) != 0;
    const std::uint32_t bits = format.mBitsPerChannel;
    const std::uint64_t raw = ReadBytes(sample, bits / 8, bigEndian);
    if (format.mFormatFlags & kFormatFlagFloat) {
        if (bits == 32) {
            const auto word = static_cast<std::uint32_t>(raw);
            float value;
            std::memcpy(&value, &word, sizeof value);
            return value;
        }
        double value;
        std::memcpy(&value, &raw, sizeof value);
        return static_cast<float>(value);
    }
    // At 16 bits the scale is 32768. Signed 0x8000 reads as -1.0. Unsigned 0 also reads as -1.0
    // and 0x8000 as 0.0, because the midpoint is subtracted first.
    const double scale = std::ldexp(1.0, static_cast<int>(bits) - 1);
    if (!(format.mFormatFlags & kFormatFlagSignedInteger))
        return static_cast<float>((static_cast<double>(raw) - scale) / scale);
    // Sign-extend from `bits`.
    const std::int64_t value = static_cast<std::int64_t>(raw << (64 - bits)) >> (64 - bits);
    return static_cast<float>(static_cast<double>(value) / scale);
}

// Floats are written as their IEEE bits, and the 64-bit case widens the value first. Integers are
// scaled by 2^(bits-1), rounded in the current rounding mode and clamped, so 1.0 at 16 bits
// becomes 32767 instead of wrapping to -32768.
void EncodeSample(const SStreamFormat& format, float value, unsigned char* sample)
{
    const bool bigEndian = (format.mFormatFlags & kFormatFlagBigEndian) != 0;
    const std::uint32_t bits = format.mBitsPerChannel;
    if (format.mFormatFlags & kFormatFlagFloat) {
        if (bits == 32) {
            std::uint32_t word;
            std::memcpy(&word, &value, sizeof word);
            WriteBytes(sample, 4, bigEndian, word);
        } else {
            const double wide = value;
            std::uint64_t word;
            std::memcpy(&word, &wide, sizeof word);
            WriteBytes(sample, 8, bigEndian, word);
        }
        return;
    }
    const double scale = std::ldexp(1.0, static_cast<int>(bits) - 1);
    double scaled = std::nearbyint(static_cast<double>(value) * scale);
    // NaN is the only value unequal to itself; std::clamp would pass it through, and converting
    // NaN to an integer is undefined behaviour.
    if (!(scaled == scaled))
        scaled = 0.0;
    scaled = std::clamp(scaled, -scale, scale - 1.0);
    auto integer = static_cast<std::int64_t>(scaled);
    // Unsigned formats shift the signed range up by the midpoint: at 8 bits, -1.0 becomes 0 and
    // 0.0 becomes 128.
    if (!(format.mFormatFlags & kFormatFlagSignedInteger))
        integer += static_cast<std::int64_t>(scale);
    WriteBytes(sample, bits / 8, bigEndian, static_cast<std::uint64_t>(integer));
}

// The out parameter is emptied first and set only to a fully built converter. The resampler is
// allocated here so that no later Fill has to allocate.
Status CAudioConverter::Create(const SStreamFormat& source, const SStreamFormat& destination,
                               std::unique_ptr<CAudioConverter>& converter)
{
    converter.reset();
    if (!IsSupported(source) || !IsSupported(destination))
        return kStatusFormatNotSupported;
    std::unique_ptr<CAudioConverter> made(new CAudioConverter(source, destination));
    if (made->mResample) {
        // mQuality still holds its medium default at this point; SetProperty can change it later.
        if (const Status status = made->MakeResampler(made->mQuality); status != 0)
            return status;
    }
    converter = std::move(made);
    return 0;
}

Status CAudioConverter::MakeResampler(std::uint32_t quality)
{
    // Indexed by quality 0 to 3. SetProperty refuses anything above kRateQualityMax, so the index
    // stays inside the four entries.
    static const int kTypes[] = {SRC_LINEAR, SRC_SINC_FASTEST, SRC_SINC_MEDIUM_QUALITY, SRC_SINC_BEST_QUALITY};
    int error = 0;
    // The converter is passed as the callback's user pointer so ResamplerInput can reach the pull
    // in progress. The channel count is the destination's, because input is decoded into
    // destination channels before it is resampled.
    void* made = src_callback_new(&CAudioConverter::ResamplerInput, kTypes[quality],
                                  static_cast<int>(mDestination.mChannelsPerFrame), &error, this);
    if (!made)
        return kStatusUnspecified;
    // The old state is freed only once the new one exists, so a failed rebuild keeps the previous
    // resampler and quality working.
    if (mResampler)
        src_delete(static_cast<SRC_STATE*>(mResampler));
    mResampler = made;
    mQuality = quality;
    return 0;
}

CAudioConverter::CAudioConverter(const SStreamFormat& source, const SStreamFormat& destination)
    : mSource(source), mDestination(destination)
{
    // Rates are compared exactly as doubles, so any difference, however small, routes through the
    // resampler.
    mResample = source.mSampleRate != destination.mSampleRate;
    mPassThrough = !mResample && SameLayout(source, destination);
    if (!mPassThrough) {
        // The work buffers hold frames already laid out in the destination's channels.
        mInputFrames.resize(static_cast<std::size_t>(kScratchFrames) * destination.mChannelsPerFrame);
        mOutputFrames.resize(static_cast<std::size_t>(kScratchFrames) * destination.mChannelsPerFrame);
    }
}

// src_delete runs only when a resampler was made, that is, when the rates differed.
CAudioConverter::~CAudioConverter()
{
    if (mResampler)
        src_delete(static_cast<SRC_STATE*>(mResampler));
}

// Clears the resampler's filter history and the end-of-input flag, so the next Fill starts without
// samples or an ended state carried over from the last stream.
void CAudioConverter::Reset()
{
    if (mResampler)
        src_reset(static_cast<SRC_STATE*>(mResampler));
    mInputEnded = false;
}

Status CAudioConverter::Fill(ConverterInputProc input, void* client, std::uint32_t& packets, SBufferList& output)
{
    // Only the first buffer of the list is ever written, so only that one has to exist and carry
    // memory.
    if (!input || output.mCount == 0 || !output.mBuffers[0].mData) {
        packets = 0;
        return kStatusUnspecified;
    }
    // Room is capped at whole destination frames: 200 packets asked into 1000 bytes of 8-byte
    // frames gives 125.
    const std::uint32_t room = std::min(packets, output.mBuffers[0].mByteSize / mDestination.mBytesPerFrame);
    packets = room;
    const Status status = mResample ? FillResampled(input, client, packets, output)
                                    : FillDirect(input, client, packets, output);
    // The buffer's size is rewritten to the bytes actually produced, and that is where callers
    // find the result length.
    output.mBuffers[0].mByteSize = packets * mDestination.mBytesPerFrame;
    return status;
}

Status CAudioConverter::FillDirect(ConverterInputProc input, void* client, std::uint32_t& packets,
                                   SBufferList& output)
{
    auto* out = static_cast<unsigned char*>(output.mBuffers[0].mData);
    const std::uint32_t room = packets;
    std::uint32_t written = 0;
    Status status = 0;
    // Loops because the input may give fewer frames than asked. It stops when the room is full,
    // when a pull gives nothing, or on a non-zero status once that pull's frames are used.
    while (written < room) {
        std::uint32_t asked = room - written;
        // Converting decodes into mInputFrames, which holds only kScratchFrames frames;
        // pass-through copies straight into the output and may ask for everything that is left.
        if (!mPassThrough)
            asked = std::min(asked, kScratchFrames);
        SBufferList data;
        data.mCount = 1;
        std::uint32_t given = asked;
        status = input(*this, given, data, client);
        // An input that claims more than it was asked for is held to the request here, and just
        // below to the bytes its buffer actually holds.
        given = std::min(given, asked);
        if (given == 0 || !data.mBuffers[0].mData)
            break;
        given = std::min(given, data.mBuffers[0].mByteSize / mSource.mBytesPerFrame);
        const auto* in = static_cast<const unsigned char*>(data.mBuffers[0].mData);
        unsigned char* target = out + static_cast<std::size_t>(written) * mDestination.mBytesPerFrame;
        if (mPassThrough) {
            std::memcpy(target, in, static_cast<std::size_t>(given) * mSource.mBytesPerFrame);
        } else {
            // Going through floats also handles changes of byte order, width, signedness and
            // channel count at equal rates.
            DecodeFrames(mSource, in, given, mDestination.mChannelsPerFrame, mInputFrames.data());
            EncodeFrames(mDestination, mInputFrames.data(), given, target);
        }
        written += given;
        // The status is checked only after the copy, so frames delivered together with an error
        // are kept.
        if (status != 0)
            break;
    }
    packets = written;
    return status;
}

namespace {

// Carries the byte-counted procedure and its client through Fill's void* client parameter to
// ByteInput.
struct SBytePull {
    ConverterDataProc mInput;
    void* mClient;
};

} // namespace

// Adapts a ConverterDataProc to the ConverterInputProc shape. It turns the frame request into
// bytes, then the bytes given back into whole frames, never more than asked. For 4-byte frames, 10
// frames asks for 40 bytes, and 37 bytes returned count as 9 frames. A null pointer counts as no
// frames, which ends the fill.
Status CAudioConverter::ByteInput(CAudioConverter& converter, std::uint32_t& packets, SBufferList& data, void* client)
{
    const auto* pull = static_cast<const SBytePull*>(client);
    const std::uint32_t bytesPerFrame = converter.mSource.mBytesPerFrame;
    std::uint32_t bytes = packets * bytesPerFrame;
    void* given = nullptr;
    const Status status = pull->mInput(converter, bytes, given, pull->mClient);
    packets = given ? std::min(bytes / bytesPerFrame, packets) : 0;
    data.mBuffers[0].mChannels = converter.mSource.mChannelsPerFrame;
    data.mBuffers[0].mByteSize = packets * bytesPerFrame;
    data.mBuffers[0].mData = packets ? given : nullptr;
    return status;
}

// Wraps the raw output in a one-buffer list and runs Fill through ByteInput. The byte count
// returned is always whole destination frames, so a trailing partial frame of room stays unused.
Status CAudioConverter::FillBuffer(ConverterDataProc input, void* client, std::uint32_t& bytes, void* output)
{
    if (!input || !output) {
        bytes = 0;
        return kStatusUnspecified;
    }
    SBufferList list;
    list.mCount = 1;
    list.mBuffers[0].mChannels = mDestination.mChannelsPerFrame;
    list.mBuffers[0].mByteSize = bytes;
    list.mBuffers[0].mData = output;
    SBytePull pull{input, client};
    std::uint32_t packets = bytes / mDestination.mBytesPerFrame;
    const Status status = Fill(&CAudioConverter::ByteInput, &pull, packets, list);
    bytes = packets * mDestination.mBytesPerFrame;
    return status;
}

// The one table of which properties exist, their sizes and whether they can be written.
// GetProperty and SetProperty consult it first, so a new property must start here.
Status CAudioConverter::GetPropertyInfo(PropertyId property, std::uint32_t* size, bool* writable) const
{
    std::uint32_t bytes = 0;
    bool canWrite = false;
    switch (property) {
    case kConverterPropertyInputFormat:
    case kConverterPropertyOutputFormat: bytes = sizeof(SStreamFormat); break;
    case kConverterPropertyMaximumInputPacket:
    case kConverterPropertyMaximumOutputPacket: bytes = sizeof(std::uint32_t); break;
    case kConverterPropertyRateQuality:
        bytes = sizeof(std::uint32_t);
        canWrite = true;
        break;
    default: return kStatusUnknownProperty;
    }
    if (size)
        *size = bytes;
    if (writable)
        *writable = canWrite;
    return 0;
}

Status CAudioConverter::GetProperty(PropertyId property, std::uint32_t& size, void* data) const
{
    std::uint32_t needed = 0;
    if (const Status status = GetPropertyInfo(property, &needed, nullptr); status != 0)
        return status;
    // The buffer must hold at least the property's size. A larger one is accepted, and size then
    // reports the bytes actually copied.
    if (!data || size < needed)
        return kStatusBadPropertySize;
    switch (property) {
    case kConverterPropertyInputFormat: std::memcpy(data, &mSource, sizeof mSource); break;
    case kConverterPropertyOutputFormat: std::memcpy(data, &mDestination, sizeof mDestination); break;
    // One frame per packet, so the largest packet is the format's bytes per packet.
    case kConverterPropertyMaximumInputPacket: std::memcpy(data, &mSource.mBytesPerPacket, needed); break;
    case kConverterPropertyMaximumOutputPacket: std::memcpy(data, &mDestination.mBytesPerPacket, needed); break;
    case kConverterPropertyRateQuality: std::memcpy(data, &mQuality, needed); break;
    default: break;
    }
    size = needed;
    return 0;
}

Status CAudioConverter::SetProperty(PropertyId property, std::uint32_t size, const void* data)
{
    std::uint32_t needed = 0;
    bool writable = false;
    if (const Status status = GetPropertyInfo(property, &needed, &writable); status != 0)
        return status;
    if (!writable)
        return kStatusIllegalOperation;
    // Unlike reads, writes need the exact size.
    if (!data || size != needed)
        return kStatusBadPropertySize;
    std::uint32_t quality = 0;
    std::memcpy(&quality, data, sizeof quality);
    if (quality > kRateQualityMax)
        return kStatusIllegalOperation;
    // A converter that keeps its rate has no resampler; the quality waits for none.
    if (!mResample || quality == mQuality) {
        mQuality = quality;
        return 0;
    }
    // Only a real change on a resampling converter rebuilds the libsamplerate state, which drops
    // its history. If the rebuild fails, mQuality keeps its old value.
    return MakeResampler(quality);
}

// libsamplerate's pull callback, run from inside src_callback_read in FillResampled. It pulls at
// most kScratchFrames through mPullProc, decodes them into mInputFrames and returns the frame
// count, where 0 tells the resampler that input has ended. Once the stream has ended or the
// procedure has failed, it keeps returning 0 without calling the procedure again.
long CAudioConverter::ResamplerInput(void* self, float** data)
{
    auto* converter = static_cast<CAudioConverter*>(self);
    *data = converter->mInputFrames.data();
    if (converter->mInputEnded || converter->mPullStatus != 0 || !converter->mPullProc)
        return 0;
    SBufferList list;
    list.mCount = 1;
    std::uint32_t given = kScratchFrames;
    converter->mPullStatus = converter->mPullProc(*converter, given, list, converter->mPullClient);
    given = std::min(given, kScratchFrames);
    if (given == 0 || !list.mBuffers[0].mData) {
        // Only a clean empty pull marks the end of input; a failing pull leaves its status in
        // mPullStatus for FillResampled to return.
        if (converter->mPullStatus == 0)
            converter->mInputEnded = true;
        return 0;
    }
    given = std::min(given, list.mBuffers[0].mByteSize / converter->mSource.mBytesPerFrame);
    DecodeFrames(converter->mSource, static_cast<const unsigned char*>(list.mBuffers[0].mData), given,
                 converter->mDestination.mChannelsPerFrame, converter->mInputFrames.data());
    return static_cast<long>(given);
}

// Publishes the pull in members for ResamplerInput, then asks libsamplerate for up to
// kScratchFrames output frames at a time and encodes each batch into the output.
Status CAudioConverter::FillResampled(ConverterInputProc input, void* client, std::uint32_t& packets,
                                      SBufferList& output)
{
    auto* out = static_cast<unsigned char*>(output.mBuffers[0].mData);
    // Output frames per input frame: 44100 to 48000 gives about 1.088.
    const double ratio = mDestination.mSampleRate / mSource.mSampleRate;
    const std::uint32_t room = packets;
    std::uint32_t written = 0;
    mPullProc = input;
    mPullClient = client;
    mPullStatus = 0;
    mInputEnded = false;
    while (written < room) {
        const std::uint32_t asked = std::min(room - written, kScratchFrames);
        const long made = src_callback_read(static_cast<SRC_STATE*>(mResampler), ratio, asked, mOutputFrames.data());
        // 0 means the input has ended and the resampler has nothing more to give; a negative value
        // is an error. Either one stops the fill.
        if (made <= 0)
            break;
        EncodeFrames(mDestination, mOutputFrames.data(), static_cast<std::uint32_t>(made),
                     out + static_cast<std::size_t>(written) * mDestination.mBytesPerFrame);
        written += static_cast<std::uint32_t>(made);
        // The pull failed inside the callback; frames already produced in this round are kept and
        // the rest of the room is left empty.
        if (mPullStatus != 0)
            break;
    }
    // Cleared so that no resampler call outside a fill can reach a stale procedure or client.
    mPullProc = nullptr;
    mPullClient = nullptr;
    packets = written;
    const Status status = mPullStatus;
    if (mInputEnded || status != 0) {
        // What the resampler holds belongs to the stream that ended.
        src_reset(static_cast<SRC_STATE*>(mResampler));
        mInputEnded = false;
    }
    return status;
}

} // namespace Platform::Audio
