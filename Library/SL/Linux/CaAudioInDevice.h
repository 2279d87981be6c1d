#pragma once
// Input devices, by name and following the system's default input device.
// Present for completeness: nothing in the editor records.

#include <memory>
#include <string>

#include "Library/GT/Com/SafeReferenceSet.h"
#include "Library/SL/Linux/CaAudioDeviceBase.h"
#include "Library/SL/Linux/PropertyListener.h"

namespace SL {

class CCaAudioInDevice : public CCaAudioDeviceBase, public IAudioInDevice {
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
    bool Stop() override;

    virtual CoreAudio::Status HardwarePropertyChanged(CoreAudio::PropertyId property);
    virtual CoreAudio::Status DevicePropertyChanged(CoreAudio::DeviceId device, std::uint32_t channel,
                                                    CoreAudio::PropertyId property);

    static CoreAudio::Status HardwarePropertyListenerProc(CoreAudio::PropertyId property, void* client);
    static CoreAudio::Status DevicePropertyListenerProc(CoreAudio::DeviceId device, std::uint32_t channel,
                                                        bool isInput, CoreAudio::PropertyId property, void* client);

protected:
    void RetrieveAudioDeviceID();
    void StopListening();

    GT::CSafeReferenceSet<IAudioDeviceEventListener> mInputListeners;
    std::unique_ptr<CoreAudio::CHardwarePropertyListener> mHardwareListener;
    std::unique_ptr<CoreAudio::CDevicePropertyListener> mDeviceListener;
};

class CCaAudioDefaultInDevice : public CCaAudioInDevice {
public:
    explicit CCaAudioDefaultInDevice(IAudioDeviceFacade& facade);
    ~CCaAudioDefaultInDevice() override;

    CoreAudio::Status HardwarePropertyChanged(CoreAudio::PropertyId property) override;
};

} // namespace SL
