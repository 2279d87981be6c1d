#include "Library/SL/Linux/Converter.h"

#include <algorithm>

#include "Library/GT/Com/Trace.h"

namespace CoreAudio {

namespace Audio = Platform::Audio;

namespace {

constexpr Status kSourceRanDry = -1;

struct SCopyState {
    const Audio::SBufferList* mInput;
    std::uint32_t mFrames;
    int mCalls;
};

Status CopyInputCallback(Audio::CAudioConverter&, std::uint32_t& packets, Audio::SBufferList& data, void* client)
{
    auto* state = static_cast<SCopyState*>(client);
    if (!state || !state->mInput || state->mInput->mCount == 0) {
        packets = 0;
        return Audio::kStatusUnspecified;
    }
    if (state->mCalls++ > 0) {
        packets = 0;
        data.mBuffers[0] = Audio::SBuffer();
        return 0;
    }
    data.mBuffers[0] = state->mInput->mBuffers[0];
    packets = std::min(packets, state->mFrames);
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
    if (const Status status = Dispose(); status != 0)
        return status;
    if (source.mFramesPerPacket != 1 || destination.mFramesPerPacket != 1)
        return Audio::kStatusFormatNotSupported;
    const Status status = Audio::CAudioConverter::Create(source, destination, mConverter);
    if (status != 0) {
        TRACE("AudioConverterNew() failed: error=%s \n", num2code(status).c_str());
        CLog::Error(status);
        return status;
    }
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
    if (mBuffer.size() < bytes) {
        mBuffer.clear();
        mBuffer.shrink_to_fit();
        mBuffer.resize(bytes);
    }
    return !mBuffer.empty();
}

bool CConverter::AllocateSourceBuffer(std::uint32_t frames)
{
    return Allocate(frames * mSourceFormat.mBytesPerFrame);
}

bool CConverter::AllocateDestinationBuffer(std::uint32_t frames)
{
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
    std::uint32_t frames = std::min<std::uint32_t>(
        packets, static_cast<std::uint32_t>(converter->mBuffer.size()) / bytesPerFrame);
    const bool answered = converter->mProcedure(frames, converter->mBuffer.data(), converter->mClient);
    packets = frames;
    if (frames == 0) {
        data.mBuffers[0] = Audio::SBuffer();
        return answered ? kSourceRanDry : 0;
    }
    data.mBuffers[0].mChannels = converter->mSourceFormat.mChannelsPerFrame;
    data.mBuffers[0].mByteSize = frames * bytesPerFrame;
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
    SCopyState state{input, frames, 0};
    std::uint32_t produced = mDestinationFormat.mBytesPerFrame
        ? static_cast<std::uint32_t>(mBuffer.size()) / mDestinationFormat.mBytesPerFrame
        : 0;
    const Status status = mConverter->Fill(&CopyInputCallback, &state, produced, output);
    frames = produced;
    if (status != 0) {
        TRACE("AudioConverterFillComplexBuffer() failed: error=%s \n", num2code(status).c_str());
        CLog::Error(status);
    }
    return status;
}

} // namespace CoreAudio
