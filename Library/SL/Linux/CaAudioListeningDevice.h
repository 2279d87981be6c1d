#pragma once
// What input and output devices share: finding their device by name, hearing
// of devices coming and going and of the device's format changing, and
// following the system's default device in one direction.

#include <memory>
#include <string>

#include "Library/SL/Linux/CaAudioDeviceBase.h"
#include "Library/SL/Linux/PropertyListener.h"

namespace SL {

class CCaAudioListeningDevice : public CCaAudioDeviceBase {
public:
    CCaAudioListeningDevice(const std::string& name, IAudioDeviceFacade& facade, bool isInput);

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
    // Ends the running transaction, if any, after keeping its frame count.
    bool StopTransaction();
    // Moves onto the system's current default device of this direction,
    // carrying a running stream along.
    CoreAudio::Status FollowDefaultDevice();

    std::unique_ptr<CoreAudio::CHardwarePropertyListener> mHardwareListener;
    std::unique_ptr<CoreAudio::CDevicePropertyListener> mDeviceListener;

private:
    const bool mIsInput;
};

} // namespace SL
