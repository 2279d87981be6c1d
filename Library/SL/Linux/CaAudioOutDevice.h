/*
 * Declares the output devices. A template mixes IAudioOutDevice into a device base and adds a hook
 * that makes the transaction Play streams. CCaAudioOutDevice supplies that hook with its own
 * CTransaction and ends playback through StopTransaction. The default variant also listens for the
 * system's default output changing.
 */
#pragma once
// Output devices: one that plays on the device of a given name and follows it
// through loss and stream-format changes, and one that follows the system's
// default output device.

#include <memory>
#include <string>

#include "Library/SL/Linux/CaAudioListeningDevice.h"

namespace SL {

template<class Base>
class AAudioOutDevice : public Base, public IAudioOutDevice {
public:
    using Base::Base;
    // Play calls this hook to build the transaction it starts.
    virtual std::shared_ptr<CAudioDeviceBase::ITransaction>
    CreateTransaction(const std::shared_ptr<IInputSampleIterator>& source) = 0;
};

class CCaAudioOutDevice : public AAudioOutDevice<CCaAudioListeningDevice> {
public:
    CCaAudioOutDevice(const std::string& name, IAudioDeviceFacade& facade);
    ~CCaAudioOutDevice() override;

    std::int32_t GetCurrentFrame() const override { return CAudioDeviceBase::GetCurrentFrame(); }
    std::string GetDeviceName() const override { return GetName(); }
    bool IsAvailable(const CSampleAttribute& attribute) const override;
    // Unlike the input device, listeners go into the base class's set.
    void AddAudioEventListener(const std::shared_ptr<IAudioDeviceEventListener>& listener) override
    {
        CAudioDeviceBase::AddAudioEventListener(listener);
    }
    bool Play(const std::shared_ptr<IInputSampleIterator>& source) override;
    // Playing means a transaction is held, even if its stream has run out or been lost.
    bool IsPlaying() const override { return GetTransaction() != nullptr; }
    bool HasLostStream() const override;
    // StopTransaction always reports true, so this never reports failure.
    bool Stop() override { return StopTransaction(); }
    std::shared_ptr<CAudioDeviceBase::ITransaction>
    CreateTransaction(const std::shared_ptr<IInputSampleIterator>& source) override;
};

class CCaAudioDefaultOutDevice : public CCaAudioOutDevice {
public:
    explicit CCaAudioDefaultOutDevice(IAudioDeviceFacade& facade);
    ~CCaAudioDefaultOutDevice() override;

    CoreAudio::Status HardwarePropertyChanged(CoreAudio::PropertyId property) override;
};

} // namespace SL
