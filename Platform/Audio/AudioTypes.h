#pragma once
// The vocabulary of the audio hardware layer: property and status codes, stream
// formats, buffer lists and time stamps. Codes are four characters packed most
// significant first, so they read as text in diagnostics.

#include <cstdint>

namespace Platform::Audio {

using DeviceId = std::uint32_t; // 0: no device
using PropertyId = std::uint32_t;
using Status = std::int32_t; // 0: success

constexpr std::uint32_t FourCharCode(const char (&text)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8)
        | static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// Properties of the hardware as a whole.
constexpr PropertyId kPropertyDevices = FourCharCode("dev#");        // DeviceId[]
constexpr PropertyId kPropertyDefaultOutput = FourCharCode("dOut");  // DeviceId
constexpr PropertyId kPropertyDefaultInput = FourCharCode("dIn ");   // DeviceId
// Properties of one device.
constexpr PropertyId kPropertyAlive = FourCharCode("livn");          // std::uint32_t, 0 or 1
constexpr PropertyId kPropertyStreamFormat = FourCharCode("sfmt");   // SStreamFormat
constexpr PropertyId kPropertyBufferFrames = FourCharCode("fsiz");   // std::uint32_t frames
constexpr PropertyId kPropertyName = FourCharCode("name");           // text with its ending zero

constexpr Status kStatusUnspecified = static_cast<Status>(FourCharCode("what"));
constexpr Status kStatusBadDevice = static_cast<Status>(FourCharCode("!dev"));
constexpr Status kStatusUnknownProperty = static_cast<Status>(FourCharCode("who?"));
constexpr Status kStatusBadPropertySize = static_cast<Status>(FourCharCode("!siz"));
constexpr Status kStatusIllegalOperation = static_cast<Status>(FourCharCode("nope"));
constexpr Status kStatusFormatNotSupported = static_cast<Status>(FourCharCode("fmt?"));
constexpr Status kStatusNoServer = static_cast<Status>(FourCharCode("!srv"));
constexpr Status kStatusStreamFailed = static_cast<Status>(FourCharCode("!str"));

constexpr std::uint32_t kFormatLinearPcm = FourCharCode("lpcm");
constexpr std::uint32_t kFormatFlagFloat = 1;
constexpr std::uint32_t kFormatFlagBigEndian = 2;
constexpr std::uint32_t kFormatFlagSignedInteger = 4;
constexpr std::uint32_t kFormatFlagPacked = 8;

// One interleaved stream of samples.
struct SStreamFormat {
    double mSampleRate = 0.0;
    std::uint32_t mFormatId = 0;
    std::uint32_t mFormatFlags = 0;
    std::uint32_t mBytesPerPacket = 0;
    std::uint32_t mFramesPerPacket = 0;
    std::uint32_t mBytesPerFrame = 0;
    std::uint32_t mChannelsPerFrame = 0;
    std::uint32_t mBitsPerChannel = 0;
    std::uint32_t mReserved = 0;
};

struct SBuffer {
    std::uint32_t mChannels = 0;
    std::uint32_t mByteSize = 0;
    void* mData = nullptr;
};

// Callers that need more than one buffer lay out a larger block; this system
// always streams one interleaved buffer.
struct SBufferList {
    std::uint32_t mCount = 0;
    SBuffer mBuffers[1];
};

constexpr std::uint32_t kTimeStampSampleTimeValid = 1;
constexpr std::uint32_t kTimeStampHostTimeValid = 2;

struct STimeStamp {
    double mSampleTime = 0.0;        // frames since the stream started
    std::uint64_t mHostTime = 0;     // monotonic microseconds
    std::uint32_t mFlags = 0;
};

} // namespace Platform::Audio
