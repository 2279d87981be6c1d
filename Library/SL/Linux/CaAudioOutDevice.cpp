#include "Library/SL/Linux/CaAudioOutDevice.h"

#include "Library/SL/Com/SampleIterator.h"
#include "Library/SL/Linux/AudioDeviceFacade.h"
#include "Platform/Audio/AudioSystem.h"

namespace SL {

namespace Audio = Platform::Audio;

namespace {

const CoreAudio::PropertyId kDeviceProperties[] = {Audio::kPropertyAlive, Audio::kPropertyStreamFormat};

} // namespace

CCaAudioOutDevice::CCaAudioOutDevice(const std::string& name, IAudioDeviceFacade& facade)
    : AAudioOutDevice<CCaAudioDeviceBase>(name, facade),
      mHardwareListener(
          std::make_unique<CoreAudio::CHardwarePropertyListener>(&CCaAudioOutDevice::HardwarePropertyListenerProc, this)),
      mDeviceListener(
          std::make_unique<CoreAudio::CDevicePropertyListener>(&CCaAudioOutDevice::DevicePropertyListenerProc, this))
{
    RetrieveAudioDeviceID();
    mHardwareListener->Install(Audio::kPropertyDevices);
}

CCaAudioOutDevice::~CCaAudioOutDevice()
{
    StopListening();
    // Owners stop a device before they let it go; one that did not must not
    // leave callbacks reaching a device whose parts are going.
    Stop();
}

void CCaAudioOutDevice::StopListening()
{
    mDeviceListener.reset();
    mHardwareListener.reset();
}

void CCaAudioOutDevice::RetrieveAudioDeviceID()
{
    const CoreAudio::DeviceId id = CoreAudio::CDevice::NameToDeviceID(GetName(), false);
    SetDeviceID(id);
    if (id != 0 && mDeviceListener)
        mDeviceListener->Install(id, kDeviceProperties, 2, false, 0);
}

bool CCaAudioOutDevice::IsAvailable(const CSampleAttribute& attribute) const
{
    return GetFacade().IsOutDeviceAvailable(GetName(), attribute);
}

bool CCaAudioOutDevice::Play(const std::shared_ptr<IInputSampleIterator>& source)
{
    if (GetTransaction() || !source)
        return false;
    if (!IsAvailable(source->GetAttribute()))
        return false;
    GetBufferFactory()->mAttribute = source->GetAttribute();
    std::shared_ptr<ITransaction> transaction = CreateTransaction(source);
    SetTransaction(transaction);
    if (transaction->IsValid() && transaction->StartStreaming())
        return true;
    // Only this thread puts a transaction in; the release thread takes out
    // exhausted ones, which this one cannot be yet.
    TakeTransaction();
    return false;
}

bool CCaAudioOutDevice::Stop()
{
    if (GetTransaction()) {
        StoreTotalFrame();
        if (const std::shared_ptr<ITransaction> transaction = TakeTransaction())
            transaction->AbortStreaming();
    }
    return true;
}

std::shared_ptr<CAudioDeviceBase::ITransaction>
CCaAudioOutDevice::CreateTransaction(const std::shared_ptr<IInputSampleIterator>& source)
{
    return std::make_shared<CTransaction>(*this, source);
}

CoreAudio::Status CCaAudioOutDevice::HardwarePropertyChanged(CoreAudio::PropertyId property)
{
    if (property == Audio::kPropertyDevices && !CoreAudio::CDevice(GetDeviceID()).IsAlive())
        RetrieveAudioDeviceID();
    return 0;
}

CoreAudio::Status CCaAudioOutDevice::DevicePropertyChanged(CoreAudio::DeviceId, std::uint32_t,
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

CoreAudio::Status CCaAudioOutDevice::HardwarePropertyListenerProc(CoreAudio::PropertyId property, void* client)
{
    if (!client)
        return Audio::kStatusUnspecified;
    return static_cast<CCaAudioOutDevice*>(client)->HardwarePropertyChanged(property);
}

CoreAudio::Status CCaAudioOutDevice::DevicePropertyListenerProc(CoreAudio::DeviceId device, std::uint32_t channel,
                                                                bool, CoreAudio::PropertyId property, void* client)
{
    if (!client)
        return Audio::kStatusUnspecified;
    return static_cast<CCaAudioOutDevice*>(client)->DevicePropertyChanged(device, channel, property);
}

// Default output device ----------------------------------------------------------

CCaAudioDefaultOutDevice::CCaAudioDefaultOutDevice(IAudioDeviceFacade& facade)
    : CCaAudioOutDevice(CoreAudio::CDevice::GetDefaultDeviceName(false), facade)
{
    mHardwareListener->Install(Audio::kPropertyDefaultOutput);
}

CCaAudioDefaultOutDevice::~CCaAudioDefaultOutDevice()
{
    StopListening();
}

CoreAudio::Status CCaAudioDefaultOutDevice::HardwarePropertyChanged(CoreAudio::PropertyId property)
{
    if (property != Audio::kPropertyDefaultOutput)
        return 0;
    if (mDeviceListener)
        mDeviceListener->RemoveAll();
    SetName(CoreAudio::CDevice::GetDefaultDeviceName(false));
    RetrieveAudioDeviceID();
    const std::shared_ptr<ITransaction> transaction = GetTransaction();
    if (transaction && transaction->IsStreaming())
        static_cast<CTransaction&>(*transaction).RestartStreaming();
    return 0;
}

} // namespace SL
