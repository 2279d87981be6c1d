#include "Library/SL/Linux/CaAudioOutDevice.h"

#include "Library/SL/Com/SampleIterator.h"
#include "Library/SL/Linux/AudioDeviceFacade.h"
#include "Platform/Audio/AudioSystem.h"

namespace SL {

namespace Audio = Platform::Audio;

CCaAudioOutDevice::CCaAudioOutDevice(const std::string& name, IAudioDeviceFacade& facade)
    : AAudioOutDevice<CCaAudioListeningDevice>(name, facade, false)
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

bool CCaAudioOutDevice::HasLostStream() const
{
    // Only this class's transactions are stored in it, and Play keeps one only once it streams.
    const std::shared_ptr<ITransaction> transaction = GetTransaction();
    return transaction && static_cast<const CTransaction&>(*transaction).HasLostStream();
}

std::shared_ptr<CAudioDeviceBase::ITransaction>
CCaAudioOutDevice::CreateTransaction(const std::shared_ptr<IInputSampleIterator>& source)
{
    return std::make_shared<CTransaction>(*this, source);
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
    return FollowDefaultDevice();
}

} // namespace SL
