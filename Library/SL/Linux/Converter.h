#pragma once
// An audio converter between two stream descriptions with its own source (or
// destination) buffer, pulling its input through a procedure.

#include <cstdint>
#include <memory>
#include <vector>

#include "Library/SL/Linux/CoreAudioSupport.h"
#include "Platform/Audio/AudioConverter.h"
#include "Platform/Audio/AudioTypes.h"

namespace CoreAudio {

class CConverter {
public:
    // Asked for up to `frames` frames into `buffer`; sets `frames` to those
    // written. True with 0 frames: the source ran dry.
    using Procedure = bool (*)(std::uint32_t& frames, void* buffer, void* client);

    CConverter(Procedure procedure, void* client);
    ~CConverter();
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;

    Status Create(const Platform::Audio::SStreamFormat& source, const Platform::Audio::SStreamFormat& destination);
    Status Dispose();
    bool AllocateSourceBuffer(std::uint32_t frames);
    bool AllocateDestinationBuffer(std::uint32_t frames);
    void ReleaseBuffer();

    // Fills the list from the pull procedure; `frames` in: the room, out: the
    // frames produced.
    Status FillComplexBuffer(std::uint32_t& frames, Platform::Audio::SBufferList* list);
    // Recording: converts the given input into this converter's buffer.
    Status CopyToBuffer(const Platform::Audio::SBufferList* input, std::uint32_t& frames);
    // The pull counted in bytes: fills `output` with up to `bytes` bytes (in: the
    // room, out: the bytes produced).
    Status FillBuffer(std::uint32_t& bytes, void* output);

    // The converter's properties (Platform/Audio/AudioConverter.h).
    Status GetPropertyInfo(PropertyId property, std::uint32_t* size, bool* writable);
    bool HasProperty(PropertyId property);
    Status GetProperty(PropertyId property, std::uint32_t& size, void* data);
    Status SetProperty(PropertyId property, std::uint32_t size, const void* data);

    bool Exists() const { return mConverter != nullptr; }
    const Platform::Audio::SStreamFormat& GetSourceFormat() const { return mSourceFormat; }
    const Platform::Audio::SStreamFormat& GetDestinationFormat() const { return mDestinationFormat; }
    void* GetBuffer() { return mBuffer.empty() ? nullptr : mBuffer.data(); }
    std::uint32_t GetBufferCapacity() const { return static_cast<std::uint32_t>(mBuffer.size()); }

private:
    static Status ConverterComplexCallback(Platform::Audio::CAudioConverter& converter, std::uint32_t& packets,
                                           Platform::Audio::SBufferList& data, void* self);
    static Status ConverterCallback(Platform::Audio::CAudioConverter& converter, std::uint32_t& bytes, void*& data,
                                    void* self);
    bool Allocate(std::uint32_t bytes);

    std::unique_ptr<Platform::Audio::CAudioConverter> mConverter;
    std::vector<unsigned char> mBuffer;
    Platform::Audio::SStreamFormat mSourceFormat;
    Platform::Audio::SStreamFormat mDestinationFormat;
    Procedure mProcedure;
    void* mClient;
};

} // namespace CoreAudio
