/*
 * Keeps a device bound to an audio device through two listeners. The hardware listener hears
 * system-wide changes; the device listener hears the bound device's alive and stream-format
 * properties. The id is looked up by name. When the device list changes and the bound device is no
 * longer alive, the id is looked up again. A dead device stops the stream, and a format change
 * restarts it on the new format. The static procedures turn the client pointer back into this
 * object and forward each notice to the virtual handlers.
 */
#include "Library/SL/Linux/CaAudioListeningDevice.h"

#include "Platform/Audio/AudioSystem.h"

namespace SL {

namespace Audio = Platform::Audio;

namespace {

// The count of 2 passed to Install below must match this table.
const CoreAudio::PropertyId kDeviceProperties[] = {Audio::kPropertyAlive, Audio::kPropertyStreamFormat};

} // namespace

CCaAudioListeningDevice::CCaAudioListeningDevice(const std::string& name, IAudioDeviceFacade& facade, bool isInput)
    : CCaAudioDeviceBase(name, facade),
      mHardwareListener(std::make_unique<CoreAudio::CHardwarePropertyListener>(
          &CCaAudioListeningDevice::HardwarePropertyListenerProc, this)),
      mDeviceListener(std::make_unique<CoreAudio::CDevicePropertyListener>(
          &CCaAudioListeningDevice::DevicePropertyListenerProc, this)),
      mIsInput(isInput)
{
}

void CCaAudioListeningDevice::StopListening()
{
    // Hardware notices first, drained before anything goes: one in delivery may be following
    // the default device, which uses the device listener. The listeners are dropped only once
    // no notice can reach them.
    if (mHardwareListener)
        mHardwareListener->Close();
    if (mDeviceListener)
        mDeviceListener->Close();
    // The device listener is dropped before the hardware listener, the reverse of the order they
    // were installed in.
    mDeviceListener.reset();
    mHardwareListener.reset();
}

void CCaAudioListeningDevice::RetrieveAudioDeviceID()
{
    const CoreAudio::DeviceId id = CoreAudio::CDevice::NameToDeviceID(GetName(), mIsInput);
    SetDeviceID(id);
    // A name that matched nothing leaves the id at 0 and installs no device listener.
    if (id != 0 && mDeviceListener)
        mDeviceListener->Install(id, kDeviceProperties, 2, mIsInput, 0);
}

bool CCaAudioListeningDevice::StopTransaction()
{
    if (GetTransaction()) {
        // Frames moved so far are added to the total before the transaction is taken away.
        StoreTotalFrame();
        if (const std::shared_ptr<ITransaction> transaction = TakeTransaction())
            transaction->AbortStreaming();
    }
    return true;
}

CoreAudio::Status CCaAudioListeningDevice::FollowDefaultDevice()
{
    // The old device's notices are removed first; RetrieveAudioDeviceID installs them on the new
    // device.
    if (mDeviceListener)
        mDeviceListener->RemoveAll();
    SetName(CoreAudio::CDevice::GetDefaultDeviceName(mIsInput));
    RetrieveAudioDeviceID();
    const std::shared_ptr<ITransaction> transaction = GetTransaction();
    // The cast relies on only this class's transactions being stored in the device.
    if (transaction && transaction->IsStreaming())
        static_cast<CTransaction&>(*transaction).RestartStreaming();
    return 0;
}

CoreAudio::Status CCaAudioListeningDevice::HardwarePropertyChanged(CoreAudio::PropertyId property)
{
    // The id is looked up again only when the bound device is no longer alive.
    if (property == Audio::kPropertyDevices && !CoreAudio::CDevice(GetDeviceID()).IsAlive())
        RetrieveAudioDeviceID();
    return 0;
}

CoreAudio::Status CCaAudioListeningDevice::DevicePropertyChanged(CoreAudio::DeviceId, std::uint32_t,
                                                                 CoreAudio::PropertyId property)
{
    const std::shared_ptr<ITransaction> transaction = GetTransaction();
    if (property == Audio::kPropertyAlive) {
        if (transaction && transaction->IsStreaming())
            transaction->StopStreaming();
        if (mDeviceListener)
            mDeviceListener->RemoveAll();
    } else if (property == Audio::kPropertyStreamFormat) {
        if (transaction && transaction->IsStreaming())
            static_cast<CTransaction&>(*transaction).RestartStreaming();
    }
    return 0;
}

CoreAudio::Status CCaAudioListeningDevice::HardwarePropertyListenerProc(CoreAudio::PropertyId property, void* client)
{
    // A null client gives an error status instead of a call.
    if (!client)
        return Audio::kStatusUnspecified;
    return static_cast<CCaAudioListeningDevice*>(client)->HardwarePropertyChanged(property);
}

CoreAudio::Status CCaAudioListeningDevice::DevicePropertyListenerProc(CoreAudio::DeviceId device,
                                                                      std::uint32_t channel, bool,
                                                                      CoreAudio::PropertyId property, void* client)
{
    if (!client)
        return Audio::kStatusUnspecified;
    return static_cast<CCaAudioListeningDevice*>(client)->DevicePropertyChanged(device, channel, property);
}

} // namespace SL
