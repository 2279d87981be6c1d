/*
 * Records from an input device. The constructor finds the device by name and listens for the
 * device list changing. Record builds an input transaction that writes into the destination
 * iterator, and keeps it only if streaming starts. The default variant also listens for the
 * system's default input changing and moves onto the new device.
 */
#include "Library/SL/Linux/CaAudioInDevice.h"

#include "Library/SL/Com/SampleIterator.h"
#include "Library/SL/Linux/AudioDeviceFacade.h"
#include "Platform/Audio/AudioSystem.h"

namespace SL {

namespace Audio = Platform::Audio;

CCaAudioInDevice::CCaAudioInDevice(const std::string& name, IAudioDeviceFacade& facade)
    : CCaAudioListeningDevice(name, facade, true)
{
    // The id is resolved first, so the device's own listener is installed before hardware notices
    // can arrive.
    RetrieveAudioDeviceID();
    mHardwareListener->Install(Audio::kPropertyDevices);
}

CCaAudioInDevice::~CCaAudioInDevice()
{
    StopListening();
    // Owners stop a device before they let it go; one that did not must not
    // leave callbacks reaching a device whose parts are going.
    Stop();
}

bool CCaAudioInDevice::IsAvailable(const CSampleAttribute& attribute) const
{
    return GetFacade().IsInDeviceAvailable(GetName(), attribute);
}

void CCaAudioInDevice::AddAudioEventListener(const std::shared_ptr<IAudioDeviceEventListener>& listener)
{
    mInputListeners.Add(listener, 0);
}

bool CCaAudioInDevice::Record(const std::shared_ptr<IOutputSampleIterator>& destination)
{
    // Only one transaction at a time, and a null destination is refused.
    if (GetTransaction() || !destination)
        return false;
    // The buffer factory takes the destination's attribute before the transaction is built.
    GetBufferFactory()->mAttribute = destination->GetAttribute();
    std::shared_ptr<ITransaction> transaction = std::make_shared<CTransaction>(*this, destination);
    SetTransaction(transaction);
    if (transaction->IsValid() && transaction->StartStreaming())
        return true;
    // A failed start removes the transaction again, so IsRecording reports false.
    TakeTransaction();
    return false;
}

CCaAudioDefaultInDevice::CCaAudioDefaultInDevice(IAudioDeviceFacade& facade)
    : CCaAudioInDevice(CoreAudio::CDevice::GetDefaultDeviceName(true), facade)
{
    mHardwareListener->Install(Audio::kPropertyDefaultInput);
}

CCaAudioDefaultInDevice::~CCaAudioDefaultInDevice()
{
    StopListening();
}

CoreAudio::Status CCaAudioDefaultInDevice::HardwarePropertyChanged(CoreAudio::PropertyId property)
{
    // Only default-input changes are acted on. Changes to the device list do not reach the base
    // class's handling from this override.
    if (property != Audio::kPropertyDefaultInput)
        return 0;
    return FollowDefaultDevice();
}

} // namespace SL
