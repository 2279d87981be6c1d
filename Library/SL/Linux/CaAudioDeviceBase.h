#pragma once
// The audio-system half of the devices: the device found by name, the frames
// streamed by its transactions, and the transaction that streams one sample
// iterator through the device's IO procedure and a format converter.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Library/SL/Linux/AudioDeviceBase.h"
#include "Library/SL/Linux/AudioStreamDesc.h"
#include "Library/SL/Linux/Converter.h"
#include "Library/SL/Linux/Device.h"
#include "Library/SL/Linux/DeviceIO.h"

namespace SL {

class CCaAudioDeviceBase : public CAudioDeviceBase {
public:
    class CTransaction : public CAudioDeviceBase::ATransaction {
    public:
        CTransaction(CCaAudioDeviceBase& device, std::shared_ptr<IInputSampleIterator> source);
        CTransaction(CCaAudioDeviceBase& device, std::shared_ptr<IOutputSampleIterator> destination);
        ~CTransaction() override;

        bool IsValid() const override { return (mState.load() & eValid) != 0; }
        bool StartStreaming() override;
        bool StopStreaming() override { return InternalStopStreaming(false); }
        bool AbortStreaming() override { return InternalStopStreaming(true); }
        bool IsStreaming() const override { return (mState.load() & eStreaming) != 0; }
        bool HasStopped() const override { return !IsStreaming(); }
        bool HasExhausted() const override { return (mState.load() & eExhausted) != 0; }
        // Started, yet neither streaming, run out nor restarting: its device went away, or a
        // restart failed. It moves no more samples.
        bool HasLostStream() const { return (mState.load() & (eStreaming | eExhausted | eRestarting)) == 0; }

        virtual bool IsInput() const { return (mState.load() & eInput) != 0; }
        // Moves the stream onto the device's current id and format.
        virtual bool RestartStreaming();
        virtual bool InternalStopStreaming(bool abort);
        virtual bool HandleInput(const Platform::Audio::SBufferList* input);
        virtual bool HandleOutput(Platform::Audio::SBufferList* output);

        // Frames moved since the device last collected them; collecting zeroes it.
        std::uint32_t TakeFrameCount() { return mFrameCount.exchange(0); }
        double GetLastSampleTime() const { return mLastSampleTime.load(); }

        static bool CallbackInputProc(const Platform::Audio::STimeStamp* now, const Platform::Audio::SBufferList* input,
                                      const Platform::Audio::STimeStamp* inputTime, void* client);
        static bool CallbackOutputProc(const Platform::Audio::STimeStamp* now, Platform::Audio::SBufferList* output,
                                       const Platform::Audio::STimeStamp* outputTime, void* client);
        static bool CallbackConverterProc(std::uint32_t& frames, void* buffer, void* client);

    private:
        enum EState : std::uint32_t { eValid = 1, eInput = 2, eStreaming = 4, eExhausted = 8, eRestarting = 16 };

        void Initialize();
        void SetFlag(std::uint32_t flag) { mState.fetch_or(flag); }
        void ClearFlag(std::uint32_t flag) { mState.fetch_and(~flag); }

        std::atomic<std::uint32_t> mState;
        CCaAudioDeviceBase& mDevice;
        CoreAudio::CDeviceIO mDeviceIO;
        CoreAudio::CAudioStreamDesc mDeviceFormat;
        CoreAudio::CConverter mConverter;
        std::shared_ptr<ISampleCopier> mCopier;
        std::atomic<double> mLastSampleTime{0.0};
        std::atomic<std::uint32_t> mFrameCount{0};
    };

    CCaAudioDeviceBase(const std::string& name, IAudioDeviceFacade& facade);

    void StoreTotalFrame() const override;
    std::int32_t GetTotalFrame() const override { return mTotalFrame.load(); }

    CoreAudio::DeviceId GetDeviceID() const { return mDevice.load(); }

protected:
    void SetDeviceID(CoreAudio::DeviceId id) { mDevice.store(id); }

private:
    std::atomic<CoreAudio::DeviceId> mDevice{0};
    mutable std::atomic<std::int32_t> mTotalFrame{0};
};

} // namespace SL
