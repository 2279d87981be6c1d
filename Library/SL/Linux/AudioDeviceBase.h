#pragma once
// The platform-independent half of every audio device: its name, the facade
// that made it, the buffer factory that carries the stream's attribute and the
// device buffer time, at most one streaming transaction, event listeners, and
// the thread that drops a transaction once its stream has run out.
//
// A transaction is never destroyed on the audio IO thread: one that exhausts
// its stream only marks itself there, and the release thread drops it within
// about 10 ms.

#include <atomic>
#include <cstdint>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <string>

#include "Library/GT/Com/SafeReferenceSet.h"
#include "Library/GT/Com/ThreadAbstract.h"
#include "Library/SL/Linux/AudioDevice.h"
#include "Library/SL/Com/SampleCopier.h"

namespace SL {

class IAudioDeviceFacade;

class CAudioDeviceBase {
public:
    class ITransaction {
    public:
        virtual ~ITransaction() = default;
        virtual std::shared_ptr<ISampleIteratorBase> SampleIterator() const = 0;
        virtual bool IsValid() const = 0;
        // True on success or when already streaming.
        virtual bool StartStreaming() = 0;
        // Stops without waiting for callbacks in progress.
        virtual bool StopStreaming() = 0;
        // Stops and waits until no callback is in progress.
        virtual bool AbortStreaming() = 0;
        virtual bool IsStreaming() const = 0;
        virtual bool HasStopped() const = 0;
        // The stream ran dry (playback) or full (recording) while streaming.
        virtual bool HasExhausted() const = 0;
        virtual ISampleBuffer* FillDeviceBuffer(ISampleBuffer* buffer) = 0;
        virtual ISampleBuffer* DrainDeviceBuffer(ISampleBuffer* buffer) = 0;
        virtual bool HasBufferUnderflowed() const = 0;
        virtual bool HasBufferOverflowed() const = 0;
    };

    // The stream and the transformer that a transaction moves samples with.
    class ATransaction : public ITransaction {
    public:
        explicit ATransaction(std::shared_ptr<IInputSampleIterator> source);
        explicit ATransaction(std::shared_ptr<IOutputSampleIterator> destination);
        ~ATransaction() override;

        std::shared_ptr<ISampleIteratorBase> SampleIterator() const override;
        ISampleBuffer* FillDeviceBuffer(ISampleBuffer* buffer) override;
        ISampleBuffer* DrainDeviceBuffer(ISampleBuffer* buffer) override;
        bool HasBufferUnderflowed() const override;
        bool HasBufferOverflowed() const override;

    protected:
        std::shared_ptr<IInputSampleIterator> mInput;
        std::shared_ptr<IOutputSampleIterator> mOutput;
        std::shared_ptr<ISampleTransformer> mTransformer;
    };

    static constexpr double sDefaultDeviceBufferTime = 0.4;

    CAudioDeviceBase(const std::string& name, IAudioDeviceFacade& facade,
                     std::shared_ptr<ASampleBufferFactory> bufferFactory);
    virtual ~CAudioDeviceBase();
    CAudioDeviceBase(const CAudioDeviceBase&) = delete;
    CAudioDeviceBase& operator=(const CAudioDeviceBase&) = delete;

    // The stream's position in frames of the played iterator; 0 while idle.
    virtual std::int32_t GetCurrentFrame() const;
    // Moves the current transaction's frame count into the running total.
    virtual void StoreTotalFrame() const = 0;
    virtual std::int32_t GetTotalFrame() const = 0;

    void SetDeviceBufferTime(double seconds);
    double GetDeviceBufferTime() const;
    void AddAudioEventListener(const std::shared_ptr<IAudioDeviceEventListener>& listener);
    // Called by the transactions on the IO thread.
    void FireAudioDeviceEvent(CAudioDeviceEvent::EType type, ISampleBuffer* buffer);
    // The release thread's body.
    void RunTransactionDeleter();
    // Called by a transaction on the IO thread once it has marked itself exhausted.
    void NoticeExhausted();

    IAudioDeviceFacade& GetFacade() const { return mFacade; }

protected:
    // The device name is read by the IO and notification threads while a
    // device that follows the default may change it.
    std::string GetName() const;
    void SetName(const std::string& name);

    // The slot is used by the main and the notification threads, never by the IO thread.
    std::shared_ptr<ITransaction> GetTransaction() const;
    void SetTransaction(std::shared_ptr<ITransaction> transaction);
    // Takes the transaction out of the slot; only one caller gets it.
    std::shared_ptr<ITransaction> TakeTransaction();
    std::shared_ptr<ASampleBufferFactory> GetBufferFactory() const { return mBufferFactory; }

private:
    class CRunner : public GT::IRunnable {
    public:
        explicit CRunner(CAudioDeviceBase& device) : mDevice(device) {}
        void Run() override { mDevice.RunTransactionDeleter(); }

    private:
        CAudioDeviceBase& mDevice;
    };

    mutable std::mutex mNameMutex;
    std::string mName;
    IAudioDeviceFacade& mFacade;
    std::shared_ptr<ASampleBufferFactory> mBufferFactory;
    // A plain lock: its critical sections only copy a pointer, and a checker sees its order.
    mutable std::mutex mTransactionMutex;
    std::shared_ptr<ITransaction> mTransaction;
    // The IO thread only tries this lock, so adding a listener never holds it up.
    std::mutex mListenerMutex;
    GT::CSafeReferenceSet<IAudioDeviceEventListener> mListeners;
    std::unique_ptr<CRunner> mRunner;
    std::unique_ptr<GT::AThread> mThread;
    // The loop reads the flag through this while the thread object joins.
    GT::AThread* mReleaseThread = nullptr;
    // The release thread sleeps until a transaction is exhausted or the device goes, rather than
    // looking every few milliseconds: an idle program wakes for nothing. The IO thread takes the
    // lock only to set the flag; the release thread holds it only while it waits.
    std::mutex mReleaseMutex;
    std::condition_variable mReleaseCondition;
    bool mReleaseDue = false;
};

} // namespace SL
