/*
 * Wraps a platform audio converter whose input comes either from a pull procedure given at
 * construction or from a buffer list handed to CopyToBuffer. Create builds the converter for two
 * one-frame-per-packet formats and must come before the fill and property calls, which otherwise
 * fail with an unspecified status. One byte buffer is shared: the pull callbacks have the
 * procedure write source frames into it, while CopyToBuffer writes converted frames into it.
 * Failures are traced and handed to CLog::Error, but a source that runs dry ends a pull without
 * being reported.
 */
#include "Library/SL/Linux/Converter.h"

#include <algorithm>

#include "Library/GT/Com/Trace.h"

namespace CoreAudio {

namespace Audio = Platform::Audio;

namespace {

// Both pull callbacks return this when the procedure reports that the source ran dry;
// FillComplexBuffer and FillBuffer turn it back into success, so the end of the input is not
// reported as an error.
constexpr Status kSourceRanDry = -1;

// Lives on CopyToBuffer's stack and carries the progress of one CopyToBuffer call across the
// converter's repeated requests.
struct SCopyState {
    const Audio::SBufferList* mInput;
    std::uint32_t mFrames;
    std::uint32_t mBytesPerFrame;
    std::uint32_t mTaken; // frames handed over so far
};

// Hands the given input over, as much as each call asks for, until all of it
// has gone; the converter may ask several times for one block.
Status CopyInputCallback(Audio::CAudioConverter&, std::uint32_t& packets, Audio::SBufferList& data, void* client)
{
    auto* state = static_cast<SCopyState*>(client);
    if (!state || !state->mInput || state->mInput->mCount == 0 || !state->mInput->mBuffers[0].mData) {
        packets = 0;
        return Audio::kStatusUnspecified;
    }
    const Audio::SBuffer& input = state->mInput->mBuffers[0];
    // Counts the whole frames the buffer holds; a zero frame size gives 0, so the input then
    // counts as empty instead of dividing by zero.
    const std::uint32_t held = state->mBytesPerFrame ? input.mByteSize / state->mBytesPerFrame : 0;
    const std::uint32_t total = std::min(state->mFrames, held);
    // Example: with 512 frames given, a 4096-byte buffer and 4 bytes per frame, held is 1024 and
    // total is 512. A first request for 300 hands over 300, the second gets the remaining 212, and
    // a third finds left 0.
    const std::uint32_t left = total > state->mTaken ? total - state->mTaken : 0;
    // When nothing is left, the answer is zero packets and an empty buffer, with status 0 rather
    // than an error.
    if (left == 0) {
        packets = 0;
        data.mBuffers[0] = Audio::SBuffer();
        return 0;
    }
    packets = std::min(packets, left);
    data.mBuffers[0].mChannels = input.mChannels;
    data.mBuffers[0].mByteSize = packets * state->mBytesPerFrame;
    // Each hand-over points into the caller's input at the first frame not yet taken; nothing is
    // copied.
    data.mBuffers[0].mData = static_cast<unsigned char*>(input.mData)
        + static_cast<std::size_t>(state->mTaken) * state->mBytesPerFrame;
    state->mTaken += packets;
    return 0;
}

} // namespace

CConverter::CConverter(Procedure procedure, void* client) : mProcedure(procedure), mClient(client) {}

CConverter::~CConverter()
{
    Dispose();
    ReleaseBuffer();
}

Status CConverter::Create(const Audio::SStreamFormat& source, const Audio::SStreamFormat& destination)
{
    // Any earlier converter is dropped first, so calling Create again replaces it.
    if (const Status status = Dispose(); status != 0)
        return status;
    // The callbacks treat packets and frames as the same count, so only formats with one frame per
    // packet are accepted.
    if (source.mFramesPerPacket != 1 || destination.mFramesPerPacket != 1)
        return Audio::kStatusFormatNotSupported;
    const Status status = Audio::CAudioConverter::Create(source, destination, mConverter);
    if (status != 0) {
        TRACE("AudioConverterNew() failed: error=%s \n", num2code(status).c_str());
        CLog::Error(status);
        return status;
    }
    // The formats are stored only on success, so a failed Create leaves the earlier formats in
    // place for the buffer sizing and callbacks.
    mSourceFormat = source;
    mDestinationFormat = destination;
    return 0;
}

Status CConverter::Dispose()
{
    mConverter.reset();
    return 0;
}

bool CConverter::Allocate(std::uint32_t bytes)
{
    // The buffer only grows, and growing discards the old bytes instead of copying them. Example:
    // with 4096 bytes held, a request for 2048 keeps the 4096 and their contents, while a request
    // for 8192 gives 8192 zeroed bytes.
    if (mBuffer.size() < bytes) {
        mBuffer.clear();
        mBuffer.shrink_to_fit();
        mBuffer.resize(bytes);
    }
    // Returns false only when the buffer ends up empty, as when 0 bytes are asked of a buffer
    // never allocated.
    return !mBuffer.empty();
}

bool CConverter::AllocateSourceBuffer(std::uint32_t frames)
{
    // Sizes the shared buffer for the pull, so the procedure can write up to this many source
    // frames per callback.
    return Allocate(frames * mSourceFormat.mBytesPerFrame);
}

bool CConverter::AllocateDestinationBuffer(std::uint32_t frames)
{
    // Sizes the shared buffer for CopyToBuffer, which writes up to this many converted frames into
    // it.
    return Allocate(frames * mDestinationFormat.mBytesPerFrame);
}

void CConverter::ReleaseBuffer()
{
    mBuffer.clear();
    mBuffer.shrink_to_fit();
}

Status CConverter::FillComplexBuffer(std::uint32_t& frames, Audio::SBufferList* list)
{
    if (!mConverter || !list) {
        frames = 0;
        return Audio::kStatusUnspecified;
    }
    // Fill calls ConverterComplexCallback, with this object as client, whenever it needs source
    // frames.
    Status status = mConverter->Fill(&CConverter::ConverterComplexCallback, this, frames, *list);
    if (status == kSourceRanDry)
        status = 0;
    if (status != 0) {
        TRACE("AudioConverterFillComplexBuffer() failed: error=%s \n", num2code(status).c_str());
        CLog::Error(status);
    }
    return status;
}

Status CConverter::ConverterComplexCallback(Audio::CAudioConverter&, std::uint32_t& packets,
                                            Audio::SBufferList& data, void* self)
{
    auto* converter = static_cast<CConverter*>(self);
    if (!converter || data.mCount == 0) {
        TRACE("ConverterComplexCallback(): invalid parameter. \n");
        packets = 0;
        return Audio::kStatusUnspecified;
    }
    if (converter->mBuffer.empty() || !converter->mProcedure || converter->mSourceFormat.mBytesPerFrame == 0) {
        TRACE("ConverterComplexCallback(): invalid setting. \n");
        packets = 0;
        return Audio::kStatusUnspecified;
    }
    const std::uint32_t bytesPerFrame = converter->mSourceFormat.mBytesPerFrame;
    // Offers the procedure the smaller of the converter's request and what the buffer holds.
    // Example: a 4096-byte buffer at 8 bytes per frame holds 512 frames, so a request for 1024
    // offers 512.
    std::uint32_t frames = std::min<std::uint32_t>(
        packets, static_cast<std::uint32_t>(converter->mBuffer.size()) / bytesPerFrame);
    const bool answered = converter->mProcedure(frames, converter->mBuffer.data(), converter->mClient);
    packets = frames;
    // With no frames, the answer is an empty buffer, plus the ran-dry status only when the
    // procedure said so.
    if (frames == 0) {
        data.mBuffers[0] = Audio::SBuffer();
        return answered ? kSourceRanDry : 0;
    }
    data.mBuffers[0].mChannels = converter->mSourceFormat.mChannelsPerFrame;
    data.mBuffers[0].mByteSize = frames * bytesPerFrame;
    // The data stays in mBuffer and is valid only until the next callback's procedure call
    // overwrites it.
    data.mBuffers[0].mData = converter->mBuffer.data();
    return 0;
}

Status CConverter::CopyToBuffer(const Audio::SBufferList* input, std::uint32_t& frames)
{
    if (!mConverter) {
        frames = 0;
        return Audio::kStatusUnspecified;
    }
    Audio::SBufferList output;
    output.mCount = 1;
    output.mBuffers[0].mChannels = mDestinationFormat.mChannelsPerFrame;
    output.mBuffers[0].mByteSize = static_cast<std::uint32_t>(mBuffer.size());
    output.mBuffers[0].mData = mBuffer.empty() ? nullptr : mBuffer.data();
    // Bounds what CopyInputCallback hands over by the input frame count and the source frame size;
    // mTaken starts at 0 for each call.
    SCopyState state{input, frames, mSourceFormat.mBytesPerFrame, 0};
    std::uint32_t produced = mDestinationFormat.mBytesPerFrame
        ? static_cast<std::uint32_t>(mBuffer.size()) / mDestinationFormat.mBytesPerFrame
        : 0;
    const Status status = mConverter->Fill(&CopyInputCallback, &state, produced, output);
    // The meaning of frames changes here: it came in as input frames and goes out as the converted
    // frames now at the start of the buffer.
    frames = produced;
    if (status != 0) {
        TRACE("AudioConverterFillComplexBuffer() failed: error=%s \n", num2code(status).c_str());
        CLog::Error(status);
    }
    return status;
}

Status CConverter::FillBuffer(std::uint32_t& bytes, void* output)
{
    if (!mConverter || !output) {
        bytes = 0;
        return Audio::kStatusUnspecified;
    }
    // Performs the same pull counted in bytes, with ConverterCallback as the source and this
    // object as client.
    Status status = mConverter->FillBuffer(&CConverter::ConverterCallback, this, bytes, output);
    if (status == kSourceRanDry)
        status = 0;
    if (status != 0) {
        TRACE("AudioConverterFillBuffer() failed: error=%s \n", num2code(status).c_str());
        CLog::Error(status);
    }
    return status;
}

Status CConverter::ConverterCallback(Audio::CAudioConverter&, std::uint32_t& bytes, void*& data, void* self)
{
    auto* converter = static_cast<CConverter*>(self);
    // Clears data first so that every failing or empty return hands back no pointer.
    data = nullptr;
    if (!converter) {
        TRACE("ConverterCallback(): invalid parameter. \n");
        bytes = 0;
        return Audio::kStatusUnspecified;
    }
    const std::uint32_t bytesPerFrame = converter->mSourceFormat.mBytesPerFrame;
    if (converter->mBuffer.empty() || !converter->mProcedure || bytesPerFrame == 0) {
        TRACE("ConverterCallback(): invalid setting. \n");
        bytes = 0;
        return Audio::kStatusUnspecified;
    }
    // Cuts the request to whole frames and to the buffer. Example: 1002 bytes asked at 8 bytes per
    // frame is 125 frames, answered with 1000 bytes if the procedure fills all of them.
    std::uint32_t frames = std::min<std::uint32_t>(
        bytes / bytesPerFrame, static_cast<std::uint32_t>(converter->mBuffer.size()) / bytesPerFrame);
    const bool answered = converter->mProcedure(frames, converter->mBuffer.data(), converter->mClient);
    bytes = frames * bytesPerFrame;
    if (frames == 0)
        return answered ? kSourceRanDry : 0;
    data = converter->mBuffer.data();
    return 0;
}

// With no converter, each property call returns an unspecified status without reporting it.
// Otherwise a failure is traced with the property code and handed to CLog::Error, and the status
// is returned unchanged.
Status CConverter::GetPropertyInfo(PropertyId property, std::uint32_t* size, bool* writable)
{
    if (!mConverter)
        return Audio::kStatusUnspecified;
    const Status status = mConverter->GetPropertyInfo(property, size, writable);
    if (status != 0) {
        TRACE("AudioConverterGetPropertyInfo() failed: error=%s, property=%s \n", num2code(status).c_str(),
              num2code(property).c_str());
        CLog::Error(status);
    }
    return status;
}

bool CConverter::HasProperty(PropertyId property)
{
    // Asking is not an error: an answer of no is not handed to the error hook.
    CLog::StSuspend quiet;
    return GetPropertyInfo(property, nullptr, nullptr) == 0;
}

Status CConverter::GetProperty(PropertyId property, std::uint32_t& size, void* data)
{
    if (!mConverter)
        return Audio::kStatusUnspecified;
    const Status status = mConverter->GetProperty(property, size, data);
    if (status != 0) {
        TRACE("AudioConverterGetProperty() failed: error=%s, property=%s \n", num2code(status).c_str(),
              num2code(property).c_str());
        CLog::Error(status);
    }
    return status;
}

Status CConverter::SetProperty(PropertyId property, std::uint32_t size, const void* data)
{
    if (!mConverter)
        return Audio::kStatusUnspecified;
    const Status status = mConverter->SetProperty(property, size, data);
    if (status != 0) {
        TRACE("AudioConverterSetProperty() failed: error=%s, property=%s \n", num2code(status).c_str(),
              num2code(property).c_str());
        CLog::Error(status);
    }
    return status;
}

} // namespace CoreAudio
