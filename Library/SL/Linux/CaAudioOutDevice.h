#pragma once
// Output devices: one that plays on the device of a given name and follows it
// through loss and stream-format changes, and one that follows the system's
// default output device.

#include <memory>
#include <string>

#include "Library/SL/Linux/CaAudioDeviceBase.h"
#include "Library/SL/Linux/PropertyListener.h"

namespace SL {

template<class Base>
class AAudioOutDevice : public Base, public IAudioOutDevice {
public:
    using Base::Base;
    virtual std::shared_ptr<CAudioDeviceBase::ITransaction>
    CreateTransaction(const std::shared_ptr<IInputSampleIterator>& source) = 0;
};

class CCaAudioOutDevice : public AAudioOutDevice<CCaAudioDeviceBase> {
public:
    CCaAudioOutDevice(const std::string& name, IAudioDeviceFacade& facade);
    ~CCaAudioOutDevice() override;

    std::int32_t GetCurrentFrame() const override { return CAudioDeviceBase::GetCurrentFrame(); }
    std::string GetDeviceName() const override { return GetName(); }
    bool IsAvailable(const CSampleAttribute& attribute) const override;
    void AddAudioEventListener(const std::shared_ptr<IAudioDeviceEventListener>& listener) override
    {
        CAudioDeviceBase::AddAudioEventListener(listener);
    }
    bool Play(const std::shared_ptr<IInputSampleIterator>& source) override;
    bool IsPlaying() const override { return GetTransaction() != nullptr; }
    bool Stop() override;
    std::shared_ptr<CAudioDeviceBase::ITransaction>
    CreateTransaction(const std::shared_ptr<IInputSampleIterator>& source) override;

    virtual CoreAudio::Status HardwarePropertyChanged(CoreAudio::PropertyId property);
    virtual CoreAudio::Status DevicePropertyChanged(CoreAudio::DeviceId device, std::uint32_t channel,
                                                    CoreAudio::PropertyId property);

    static CoreAudio::Status HardwarePropertyListenerProc(CoreAudio::PropertyId property, void* client);
    static CoreAudio::Status DevicePropertyListenerProc(CoreAudio::DeviceId device, std::uint32_t channel,
                                                        bool isInput, CoreAudio::PropertyId property, void* client);

protected:
    // Finds the device by the current name and listens to it.
    void RetrieveAudioDeviceID();
    // Ends every notice to this device; the most derived destructor calls it
    // first, so that no notice reaches a device half torn down.
    void StopListening();

    std::unique_ptr<CoreAudio::CHardwarePropertyListener> mHardwareListener;
    std::unique_ptr<CoreAudio::CDevicePropertyListener> mDeviceListener;
};

class CCaAudioDefaultOutDevice : public CCaAudioOutDevice {
public:
    explicit CCaAudioDefaultOutDevice(IAudioDeviceFacade& facade);
    ~CCaAudioDefaultOutDevice() override;

    CoreAudio::Status HardwarePropertyChanged(CoreAudio::PropertyId property) override;
};

} // namespace SL
