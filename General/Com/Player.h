#pragma once
// The platform-independent player: chooses an output device through an audio
// device facade, adapts a 16-bit sample stream to what it hands the device
// (stereo, 32-bit float), plays and stops it, and measures the play progress
// in device frames.
//
// Main-thread object, except ResetProgressFrame, which the preview sequencer
// also calls on the audio IO thread; the progress reference is atomic for it.
//
// CPlayer plays the one source of this system, its own drum synthesizer, whose
// block hook lets the preview sequencer turn due events into voices just
// before each 16-frame block is mixed.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Library/GT/Com/Observable.h"
#include "Library/GT/Com/TextOut.h"
#include "General/Com/Preview.h"
#include "General/Com/SynthesizeGenerator.h"

namespace SL {
class IAudioDeviceFacade;
class IAudioOutDevice;
class IInputSampleIterator;
} // namespace SL

class APlayer : public GT::IObservable {
public:
    // Told when the player plays and stops. Every listener joins one process-
    // wide list while it exists.
    class IListener {
    public:
        enum EEvent { ePlayed = 0, eStopped = 1 };

        IListener();
        virtual ~IListener();
        virtual void Handle(EEvent) {}

        static void Fire(EEvent event);
        static std::vector<IListener*> sListeners;
    };

    explicit APlayer(std::shared_ptr<SL::IAudioDeviceFacade> facade);
    ~APlayer() override;
    APlayer(const APlayer&) = delete;
    APlayer& operator=(const APlayer&) = delete;

    virtual bool Play(std::shared_ptr<SL::IInputSampleIterator> source);
    virtual bool Stop();
    virtual bool IsPlaying() const;
    virtual void ResetProgressFrame();
    virtual long GetProgressFrame() const;
    virtual void OffsetProgressFrame(long frames);
    virtual void MultiplyProgressFrame(double factor);

    void SetDeviceFacade(std::shared_ptr<SL::IAudioDeviceFacade> facade);
    void SelectOutputDevice(const std::string& name);
    void SelectDefaultOutputDevice();
    // Stops and lets the output device go, so that the next Play makes one anew for the system's
    // default output device: a device object whose sound server went away does not follow it
    // to one that comes back.
    void ReleaseOutputDevice();
    void SetDeviceBufferTime(double seconds);
    double GetDeviceBufferTime() const { return mDeviceBufferTime; }
    const std::string& GetOutputDeviceName() const { return mOutputDeviceName; }

    bool IsValidDevice(SL::IInputSampleIterator* source) const;
    // The stream the device receives: 32-bit float over the 16-bit integer
    // source, made stereo first when the source is mono. Empty for a source
    // that does not deliver 16-bit integers.
    std::shared_ptr<SL::IInputSampleIterator> Decorate(std::shared_ptr<SL::IInputSampleIterator> source) const;
    bool ClassInvariant() const;

    // Where the player writes its one diagnostic line (the device it opens):
    // the framework's monitor output, handed over by whoever owns it. Nothing is
    // written while the provider or what it gives is null.
    using MonitorOutProvider = GT::ITextOut* (*)();
    static void SetMonitorOutProvider(MonitorOutProvider provider);

protected:
    SL::IAudioOutDevice* GetOutputDevice() const { return mOutputDevice.get(); }
    std::int32_t GetProgressReference() const { return mProgressReference.load(); }
    void SetProgressReference(std::int32_t reference) { mProgressReference.store(reference); }

private:
    double mDeviceBufferTime = 0.2;
    std::atomic<std::int32_t> mProgressReference{0};
    std::string mOutputDeviceName;
    SL::IInputSampleIterator* mPlayingSource = nullptr;
    std::shared_ptr<SL::IAudioDeviceFacade> mFacade;
    std::shared_ptr<SL::IAudioOutDevice> mOutputDevice;

    static MonitorOutProvider sMonitorOutProvider;
};

class CPlayer : public APlayer, public CPreview::IOutput {
public:
    // The result of Start. Every value but eNoError means the output does not
    // run, and the editor tells the user so.
    enum EError {
        eNoError = 0,
        eDeviceRefused = 1, // the device takes the format but would not play
        eNoSource = 2,      // no stream over the synthesizer could be made
        eNoDevice = 3,      // no output device, or it cannot take the format
    };

    class CGenerator : public CSynthesizeGenerator {
    public:
        explicit CGenerator(CPlayer& player);
        double Get() override;
        // Audio IO thread, no lock held.
        void PreRendering(long frame, long frames, long channels) override;
        // Audio IO thread: after the block, the output is let rest once nothing has sounded or
        // played for a while.
        void Rendering(const GT::IMutex& renderMutex, double* buffer, long frames, long channels) override;

    protected:
        void VoiceAdded() override;

    private:
        CPlayer& mPlayer;
        long mSilentFrames = 0; // IO thread
    };

    // How long the output goes on after the last sound before it rests: pads hit in a row keep
    // it running.
    static constexpr long kRestAfterFrames = 22050;

    explicit CPlayer(std::shared_ptr<SL::IAudioDeviceFacade> facade);
    ~CPlayer() override;

    bool Stop() override;
    // The synthesizer's sample counter restarts with the progress, so the
    // frames handed to the sequencer count from the same point.
    void ResetProgressFrame() override;
    long GetProgressFrame() const override { return APlayer::GetProgressFrame(); }
    void OffsetProgressFrame(long frames) override;
    void MultiplyProgressFrame(double factor) override;
    // Plays the synthesizer (silent until voices are added) until Stop.
    virtual bool Start(EError* error);
    // Main thread, now and then, between Start and Stop: an output that lost its stream (the
    // sound server went away or restarted, the device was removed) is let go, and while the
    // output does not play it is started again on the system's default output device, as at
    // Start. True when this call found the output lost (once for each loss), for the caller to
    // tell the user.
    bool KeepOutput();

    CSynthesizeGenerator& GetSynthesizer() override { return mGenerator; }

    // The output rests while nothing is to sound, so that an idle program does not keep the
    // audio system and its own IO thread busy. RestOutput comes from the IO thread while it fills
    // the device's buffer; WakeOutput from any other thread before sound is added (a voice, a
    // preview started). Here they do nothing: the platform's player does it with its device.
    virtual void RestOutput() {}
    void WakeOutput() override {}

private:
    CGenerator mGenerator;
    bool mKeepPlaying = false; // from Start to Stop
};
