/*
 * Translates between the library's sample attribute and the platform's linear PCM stream format,
 * and reads a device's current stream format. Bit depth codes hold the width in the low 16 bits,
 * plus an integer, float or unsigned mark.
 */
#include "Library/SL/Linux/AudioStreamDesc.h"

namespace CoreAudio {

namespace Audio = Platform::Audio;

namespace {

constexpr int kIntegerMark = 0x10000;
constexpr int kFloatMark = 0x20000;
constexpr unsigned kUnsignedMark = 0x80000000u;

} // namespace

CAudioStreamDesc::CAudioStreamDesc(const CDevice& device, bool isInput)
{
    Init(device.GetID(), isInput);
}

CAudioStreamDesc::CAudioStreamDesc(DeviceId device, bool isInput)
{
    Init(device, isInput);
}

void CAudioStreamDesc::Init(DeviceId device, bool isInput)
{
    Audio::SStreamFormat format;
    // When the device cannot report its format, the description keeps the values it already had.
    if (CDevice(device).GetAudioStreamDesc(format, isInput))
        static_cast<Audio::SStreamFormat&>(*this) = format;
}

void CAudioStreamDesc::SetAttribute(const SL::CSampleAttribute& attribute)
{
    const int code = attribute.mBitDepth.GetValue();
    const auto bits = static_cast<std::uint32_t>(code & 0xFFFF);
    mSampleRate = attribute.mSampleRate;
    mFormatId = Audio::kFormatLinearPcm;
    // The samples are written in the attribute's byte order (the copier's), on
    // either kind of machine.
    mFormatFlags = Audio::kFormatFlagPacked | (attribute.IsBigEndian() ? Audio::kFormatFlagBigEndian : 0u);
    // A code with no integer mark is float. Integer codes without the unsigned mark are signed, so
    // unsigned 8-bit gets neither flag.
    if (!(code & kIntegerMark))
        mFormatFlags |= Audio::kFormatFlagFloat;
    else if (!(static_cast<unsigned>(code) & kUnsignedMark))
        mFormatFlags |= Audio::kFormatFlagSignedInteger;
    mFramesPerPacket = 1;
    mBitsPerChannel = bits;
    mChannelsPerFrame = static_cast<std::uint32_t>(attribute.mChannelCount);
    // Frames are packed, one per packet: 16-bit stereo gives 2 * 2 = 4 bytes per frame and per
    // packet.
    mBytesPerFrame = bits / 8 * mChannelsPerFrame;
    mBytesPerPacket = mBytesPerFrame;
    mReserved = 0;
}

bool CAudioStreamDesc::GetAttribute(SL::CSampleAttribute& attribute) const
{
    if (mFormatId != Audio::kFormatLinearPcm)
        return false;
    int code = 0;
    // The signed and big-endian flags are not read back. An 8-bit integer is taken as unsigned,
    // and other integer widths as signed.
    if (mFormatFlags & Audio::kFormatFlagFloat)
        code = kFloatMark | static_cast<int>(mBitsPerChannel);
    else if (mBitsPerChannel == 8)
        code = static_cast<int>(kUnsignedMark) | kIntegerMark | 8;
    else
        code = kIntegerMark | static_cast<int>(mBitsPerChannel);
    // A width the format table does not know is no attribute either.
    SL::CBitDepth depth;
    // CBitDepth throws for a code outside its table, which returns false and leaves the attribute
    // untouched.
    try {
        depth = SL::CBitDepth(code);
    } catch (...) {
        return false;
    }
    attribute.mSampleRate = mSampleRate;
    attribute.mChannelCount = static_cast<std::int32_t>(mChannelsPerFrame);
    attribute.mBitDepth = depth;
    return true;
}

} // namespace CoreAudio
