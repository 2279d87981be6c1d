#pragma once
// A stream description read from a device or made from a sample attribute.

#include "Library/SL/Com/SampleAttribute.h"
#include "Library/SL/Linux/Device.h"
#include "Platform/Audio/AudioTypes.h"

namespace CoreAudio {

class CAudioStreamDesc : public Platform::Audio::SStreamFormat {
public:
    CAudioStreamDesc() = default;
    CAudioStreamDesc(const CDevice& device, bool isInput);
    CAudioStreamDesc(DeviceId device, bool isInput);

    // A failed read leaves the description as it was.
    void Init(DeviceId device, bool isInput);

    // Linear PCM, packed, one frame per packet, in the attribute's byte order.
    void SetAttribute(const SL::CSampleAttribute& attribute);
    // False, attribute unchanged, for anything but linear PCM.
    bool GetAttribute(SL::CSampleAttribute& attribute) const;
};

} // namespace CoreAudio
