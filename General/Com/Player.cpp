/*
 * Implements the player. APlayer owns a device facade and one output device, wraps each source
 * into a stereo 32-bit float stream for the device, and reports play progress as device frames
 * since a stored reference. It fires played and stopped events to every registered listener.
 * CPlayer plays its own synthesizer: Start clears the voices and plays a stream over it, and Stop
 * ends the keep-playing state that KeepOutput needs to rebuild a lost output. Every progress
 * reset, offset or scale is mirrored in the synthesizer's sample counter. On the IO thread the
 * generator lets the preview parse events before each block, and asks the player to rest after
 * silence.
 */
#include "General/Com/Player.h"

#include <algorithm>
#include <cmath>

#include "Library/GT/Com/Endian.h"
#include "Library/GT/Com/FormatString.h"
#include "Library/GT/Com/Trace.h"
#include "Library/SL/Com/SampleIterator.h"
#include "Library/SL/Com/SampleIteratorBitDepthConvertDecorator.h"
#include "Library/SL/Com/SampleIteratorStereoDecorator.h"
#include "Library/SL/Linux/AudioDeviceBase.h"
#include "Library/SL/Linux/AudioDeviceFacade.h"

std::vector<APlayer::IListener*> APlayer::IListener::sListeners;
APlayer::MonitorOutProvider APlayer::sMonitorOutProvider = nullptr;

APlayer::IListener::IListener()
{
    // Registration happens in the base constructor, so a listener is on the list before its
    // derived part is built.
    sListeners.push_back(this);
}

APlayer::IListener::~IListener()
{
    // Removes every entry for this listener.
    std::erase(sListeners, this);
}

void APlayer::IListener::Fire(EEvent event)
{
    // A listener may leave while being told.
    const std::vector<IListener*> listeners = sListeners;
    // Each listener is checked against the live list, so one removed by an earlier Handle is not
    // called.
    for (IListener* listener : listeners)
        if (std::find(sListeners.begin(), sListeners.end(), listener) != sListeners.end())
            listener->Handle(event);
}

void APlayer::SetMonitorOutProvider(MonitorOutProvider provider)
{
    sMonitorOutProvider = provider;
}

APlayer::APlayer(std::shared_ptr<SL::IAudioDeviceFacade> facade)
{
    SetDeviceFacade(std::move(facade));
}

APlayer::~APlayer()
{
    // Only this class's part is left: the derived parts stopped their streams.
    if (mOutputDevice)
        mOutputDevice->Stop();
    mPlayingSource = nullptr;
    // The reference is left at the device's last frame before listeners hear eStopped.
    mProgressReference.store(mOutputDevice ? mOutputDevice->GetCurrentFrame() : 0);
    IListener::Fire(IListener::eStopped);
    mOutputDevice.reset();
    mFacade.reset();
}

void APlayer::SetDeviceFacade(std::shared_ptr<SL::IAudioDeviceFacade> facade)
{
    if (mOutputDevice && mOutputDevice->IsPlaying())
        Stop();
    mOutputDevice.reset();
    mFacade = std::move(facade);
    if (!mFacade)
        return;
    // The default device is opened by name, but mOutputDeviceName stays as it was, so a Play while
    // the name is empty selects the default device again.
    const std::string name = mFacade->GetDefaultOutDeviceName();
    if (sMonitorOutProvider) {
        if (GT::ITextOut* monitor = sMonitorOutProvider())
            monitor->Write(GT::FormatString("deviceName='%s' \n", name.c_str()));
    }
    mOutputDevice = mFacade->CreateOutDevice(name);
}

void APlayer::SelectOutputDevice(const std::string& name)
{
    // Reselecting the current device changes nothing and does not stop play.
    if (name == mOutputDeviceName)
        return;
    Stop();
    // The old device goes before the new one is made: one device object at a time.
    mOutputDevice.reset();
    if (mFacade)
        mOutputDevice = mFacade->CreateOutDevice(name);
    // The name is recorded only when a device was made; on failure the player is left with no
    // device.
    if (mOutputDevice)
        mOutputDeviceName = name;
}

void APlayer::SelectDefaultOutputDevice()
{
    if (!mFacade)
        return;
    const std::string name = mFacade->GetDefaultOutDeviceName();
    // An empty default name leaves the current device as it is.
    if (!name.empty())
        SelectOutputDevice(name);
}

void APlayer::ReleaseOutputDevice()
{
    if (mOutputDevice)
        mOutputDevice->Stop();
    mPlayingSource = nullptr;
    mOutputDevice.reset();
    // Clearing the name makes the next Play select the default device.
    mOutputDeviceName.clear();
}

void APlayer::SetDeviceBufferTime(double seconds)
{
    mDeviceBufferTime = seconds;
    // The time is always stored, but it reaches the device only when the device derives from
    // CAudioDeviceBase.
    if (auto* device = dynamic_cast<SL::CAudioDeviceBase*>(mOutputDevice.get()))
        device->SetDeviceBufferTime(seconds);
}

bool APlayer::IsValidDevice(SL::IInputSampleIterator* source) const
{
    return mOutputDevice && source && mOutputDevice->IsAvailable(source->GetAttribute());
}

std::shared_ptr<SL::IInputSampleIterator> APlayer::Decorate(std::shared_ptr<SL::IInputSampleIterator> source) const
{
    using CSource16 = SL::ITypedInputSampleIterator<SL::CBitDepth::IdInteger16>;
    // Only 16-bit integer sources are accepted; e.g. a mono one becomes stereo 16-bit, then 32-bit
    // float.
    auto typed = std::dynamic_pointer_cast<CSource16>(source);
    if (!typed)
        return nullptr;
    if (typed->GetAttribute().mChannelCount == 1)
        typed = std::make_shared<SL::CSampleIteratorStereoDecorator<SL::CBitDepth::IdInteger16>>(typed);
    return std::make_shared<
        SL::CSampleIteratorBitDepthConvertDecorator<SL::CBitDepth::IdInteger16, SL::CBitDepth::IdFloat32>>(typed);
}

bool APlayer::ClassInvariant() const
{
    return mFacade && mOutputDevice;
}

bool APlayer::Play(std::shared_ptr<SL::IInputSampleIterator> source)
{
    TRACE("APlayer::Play()\n");
    if (mOutputDeviceName.empty())
        SelectDefaultOutputDevice();
    if (mPlayingSource)
        Stop();
    if (!source)
        return false;
    const std::shared_ptr<SL::IInputSampleIterator> decorated = Decorate(source);
    if (!decorated)
        return false;
    // Play always starts from the source's first frame.
    decorated->SetLocation(0);
    if (mOutputDevice && mOutputDevice->Play(decorated)) {
        mPlayingSource = decorated.get();
        // This call is virtual, so CPlayer also zeroes the synthesizer's sample counter here.
        ResetProgressFrame();
        IListener::Fire(IListener::ePlayed);
        return true;
    }
    // A device that takes the format but refuses to play leaves no trace line.
    if (!mOutputDevice || !mOutputDevice->IsAvailable(decorated->GetAttribute()))
        TRACE("APlayer::Play(): the audio device cannot be used.\n");
    return false;
}

bool APlayer::Stop()
{
    // Without a device nothing plays, so there is nothing to fail.
    const bool result = mOutputDevice ? mOutputDevice->Stop() : true;
    mPlayingSource = nullptr;
    ResetProgressFrame();
    // eStopped fires even when nothing was playing.
    IListener::Fire(IListener::eStopped);
    return result;
}

bool APlayer::IsPlaying() const
{
    return mOutputDevice && mOutputDevice->IsPlaying();
}

void APlayer::ResetProgressFrame()
{
    if (mOutputDevice)
        mProgressReference.store(mOutputDevice->GetCurrentFrame());
}

long APlayer::GetProgressFrame() const
{
    if (!mOutputDevice)
        return 0;
    const std::int32_t current = mOutputDevice->GetCurrentFrame();
    const std::int32_t reference = mProgressReference.load();
    std::int64_t difference = static_cast<std::int64_t>(current) - reference;
    // Device frames are taken to wrap past 0x7FFFFFFF: e.g. reference 2147483000 and current 100
    // give 100 - 2147483000 + 2147483647 = 747.
    if (current < reference)
        difference += 0x7FFFFFFF;
    return static_cast<long>(difference);
}

void APlayer::OffsetProgressFrame(long frames)
{
    // The add is atomic, since the IO thread may reset the reference at the same time.
    mProgressReference.fetch_add(static_cast<std::int32_t>(frames));
}

void APlayer::MultiplyProgressFrame(double factor)
{
    double product = std::trunc(static_cast<double>(mProgressReference.load()) * factor);
    // A NaN product, the only value that compares unequal to itself, becomes 0.
    if (!(product == product))
        product = 0.0;
    // Clamped to the int32 range before the cast, because converting an out-of-range double to an
    // integer is undefined; e.g. reference 1000 times 0.5 stores 500.
    product = std::clamp(product, -2147483648.0, 2147483647.0);
    mProgressReference.store(static_cast<std::int32_t>(product));
}

// CPlayer ------------------------------------------------------------------------

CPlayer::CGenerator::CGenerator(CPlayer& player)
    : CSynthesizeGenerator(16, SL::CSampleAttribute(SL::CBitDepth::Integer16, 44100.0, 2, GT::CEndianness::sPlatform)),
      mPlayer(player)
{
}

double CPlayer::CGenerator::Get()
{
    return CSynthesizeGenerator::Get();
}

void CPlayer::CGenerator::PreRendering(long frame, long frames, long)
{
    // Lets the preview turn events due in these frames into voices before the frames are mixed.
    if (CPreview* preview = Preview())
        preview->DoParseAtPreRendering(frame, frames);
}

void CPlayer::CGenerator::Rendering(const GT::IMutex& renderMutex, double* buffer, long frames, long channels)
{
    CSynthesizeGenerator::Rendering(renderMutex, buffer, frames, channels);
    bool quiet = false;
    {
        // A voice added after this look is followed by a wake, which the platform holds back
        // until this buffer and any rest it asks for are done.
        CModifier modifier(*this);
        const CPreview* preview = Preview();
        // Quiet means no voice sounds and no preview plays; the check runs under the generator's
        // lock.
        quiet = !HasVoices(modifier.mLocker) && (preview == nullptr || !preview->IsPlaying());
    }
    if (!quiet) {
        mSilentFrames = 0;
        return;
    }
    // The count saturates at kRestAfterFrames, 22050 frames or half a second at 44100 Hz. E.g.
    // with 512-frame buffers, the 44th quiet buffer in a row reaches it, and every quiet buffer
    // after that calls RestOutput again.
    mSilentFrames = std::min(mSilentFrames + frames, kRestAfterFrames);
    if (mSilentFrames >= kRestAfterFrames)
        mPlayer.RestOutput();
}

void CPlayer::CGenerator::VoiceAdded()
{
    // Each added voice wakes the output, ending a rest.
    mPlayer.WakeOutput();
}

// APlayer is built first and opens the device, then the generator bound to this player is built.
CPlayer::CPlayer(std::shared_ptr<SL::IAudioDeviceFacade> facade) : APlayer(std::move(facade)), mGenerator(*this) {}

CPlayer::~CPlayer()
{
    // The preview is detached only when it still outputs to this player, so it is not left
    // pointing at a destroyed player.
    if (CPreview* preview = Preview(); preview && preview->GetOutput() == this)
        preview->SetOutput(nullptr);
}

bool CPlayer::Stop()
{
    // Cleared first so that KeepOutput no longer restarts the output.
    mKeepPlaying = false;
    return APlayer::Stop();
}

void CPlayer::ResetProgressFrame()
{
    APlayer::ResetProgressFrame();
    mGenerator.SetSampleCounter(0);
}

void CPlayer::OffsetProgressFrame(long frames)
{
    APlayer::OffsetProgressFrame(frames);
    mGenerator.SetSampleCounter(mGenerator.GetSampleCounter() + frames);
}

void CPlayer::MultiplyProgressFrame(double factor)
{
    APlayer::MultiplyProgressFrame(factor);
    // The counter is scaled and truncated in the same way as the reference.
    mGenerator.SetSampleCounter(
        static_cast<long>(std::trunc(static_cast<double>(mGenerator.GetSampleCounter()) * factor)));
}

bool CPlayer::Start(EError* error)
{
    {
        // Voices left from an earlier run are dropped under the generator's lock before the new
        // stream starts.
        CSynthesizeGenerator::CModifier modifier(mGenerator);
        mGenerator.RemoveAllVoices(modifier.mLocker);
    }
    std::shared_ptr<SL::IInputSampleIterator> source;
    try {
        // Construction may throw; any exception is reported as eNoSource.
        source = std::make_shared<CSynthesizeGenerator::CSampleIterator>(mGenerator);
    } catch (...) {
        source.reset();
    }
    EError result = eNoError;
    // When Play fails, a device that exists and takes the stream's format gives eDeviceRefused;
    // otherwise the result is eNoDevice.
    if (!source)
        result = eNoSource;
    else if (!Play(source))
        result = IsValidDevice(source.get()) ? eDeviceRefused : eNoDevice;
    if (error)
        *error = result;
    // Playing or not, the output is wanted from now on (a Stop inside Play has cleared it).
    mKeepPlaying = true;
    return result == eNoError;
}

bool CPlayer::KeepOutput()
{
    // After Stop, or before any Start, nothing is restarted.
    if (!mKeepPlaying)
        return false;
    const SL::IAudioOutDevice* device = GetOutputDevice();
    const bool lost = device != nullptr && device->HasLostStream();
    // A playing output that kept its stream needs nothing.
    if (IsPlaying() && !lost)
        return false;
    // E.g. a stopped but intact output is restarted and false is returned, while a lost one is
    // restarted and true is returned.
    ReleaseOutputDevice();
    Start(nullptr);
    return lost;
}
