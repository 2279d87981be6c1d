#include "Library/SL/Linux/CaAudioInDevice.h"

#include "Library/SL/Com/SampleIterator.h"
#include "Library/SL/Linux/AudioDeviceFacade.h"
#include "Platform/Audio/AudioSystem.h"

namespace SL {

namespace Audio = Platform::Audio;

namespace {

const CoreAudio::PropertyId kDeviceProperties[] = {Audio::kPropertyAlive, Audio::kPropertyStreamFormat};

} // namespace

CCaAudioInDevice::CCaAudioInDevice(const std::string& name, IAudioDeviceFacade& facade)
    : CCaAudioDeviceBase(name, facade),
      mHardwareListener(
          std::make_unique<CoreAudio::CHardwarePropertyListener>(&CCaAudioInDevice::HardwarePropertyListenerProc, this)),
      mDeviceListener(
          std::make_unique<CoreAudio::CDevicePropertyListener>(&CCaAudioInDevice::DevicePropertyListenerProc, this))
{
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

void CCaAudioInDevice::StopListening()
{
    mDeviceListener.reset();
    mHardwareListener.reset();
}

void CCaAudioInDevice::RetrieveAudioDeviceID()
{
    const CoreAudio::DeviceId id = CoreAudio::CDevice::NameToDeviceID(GetName(), true);
    SetDeviceID(id);
    if (id != 0 && mDeviceListener)
        mDeviceListener->Install(id, kDeviceProperties, 2, true, 0);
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
    if (GetTransaction() || !destination)
        return false;
    GetBufferFactory()->mAttribute = destination->GetAttribute();
    std::shared_ptr<ITransaction> transaction = std::make_shared<CTransaction>(*this, destination);
    SetTransaction(transaction);
    if (transaction->IsValid() && transaction->StartStreaming())
        return true;
    TakeTransaction();
    return false;
}

bool CCaAudioInDevice::Stop()
{
    if (GetTransaction()) {
        StoreTotalFrame();
        if (const std::shared_ptr<ITransaction> transaction = TakeTransaction())
            transaction->AbortStreaming();
    }
    return true;
}

CoreAudio::Status CCaAudioInDevice::HardwarePropertyChanged(CoreAudio::PropertyId property)
{
    if (property == Audio::kPropertyDevices && !CoreAudio::CDevice(GetDeviceID()).IsAlive())
        RetrieveAudioDeviceID();
    return 0;
}

CoreAudio::Status CCaAudioInDevice::DevicePropertyChanged(CoreAudio::DeviceId, std::uint32_t,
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

CoreAudio::Status CCaAudioInDevice::HardwarePropertyListenerProc(CoreAudio::PropertyId property, void* client)
{
    if (!client)
        return Audio::kStatusUnspecified;
    return static_cast<CCaAudioInDevice*>(client)->HardwarePropertyChanged(property);
}

CoreAudio::Status CCaAudioInDevice::DevicePropertyListenerProc(CoreAudio::DeviceId device, std::uint32_t channel,
                                                               bool, CoreAudio::PropertyId property, void* client)
{
    if (!client)
        return Audio::kStatusUnspecified;
    return static_cast<CCaAudioInDevice*>(client)->DevicePropertyChanged(device, channel, property);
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
    if (property != Audio::kPropertyDefaultInput)
        return 0;
    if (mDeviceListener)
        mDeviceListener->RemoveAll();
    SetName(CoreAudio::CDevice::GetDefaultDeviceName(true));
    RetrieveAudioDeviceID();
    const std::shared_ptr<ITransaction> transaction = GetTransaction();
    if (transaction && transaction->IsStreaming())
        static_cast<CTransaction&>(*transaction).RestartStreaming();
    return 0;
}

} // namespace SL
