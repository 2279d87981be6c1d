#pragma once
// Input devices, by name and following the system's default input device.
// Present for completeness: nothing in the editor records.

#include <memory>
#include <string>

#include "Library/GT/Com/SafeReferenceSet.h"
#include "Library/SL/Linux/CaAudioListeningDevice.h"

namespace SL {

class CCaAudioInDevice : public CCaAudioListeningDevice, public IAudioInDevice {
public:
    CCaAudioInDevice(const std::string& name, IAudioDeviceFacade& facade);
    ~CCaAudioInDevice() override;

    std::int32_t GetCurrentFrame() const override { return CAudioDeviceBase::GetCurrentFrame(); }
    std::string GetDeviceName() const override { return GetName(); }
    bool IsAvailable(const CSampleAttribute& attribute) const override;
    // Kept in a set of this device's own, which nothing fires.
    void AddAudioEventListener(const std::shared_ptr<IAudioDeviceEventListener>& listener) override;
    bool Record(const std::shared_ptr<IOutputSampleIterator>& destination) override;
    bool IsRecording() const override { return GetTransaction() != nullptr; }
    bool Stop() override { return StopTransaction(); }

protected:
    GT::CSafeReferenceSet<IAudioDeviceEventListener> mInputListeners;
};

class CCaAudioDefaultInDevice : public CCaAudioInDevice {
public:
    explicit CCaAudioDefaultInDevice(IAudioDeviceFacade& facade);
    ~CCaAudioDefaultInDevice() override;

    CoreAudio::Status HardwarePropertyChanged(CoreAudio::PropertyId property) override;
};

} // namespace SL
