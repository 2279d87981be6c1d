/*
 * Runs the shared part of an audio device: a release thread started in the constructor, a
 * transaction slot behind its own mutex, the listener set, and the device name. When a
 * transaction's stream runs out, the IO thread calls NoticeExhausted. That wakes
 * RunTransactionDeleter, which empties the slot if it still holds that transaction, so the
 * transaction's last reference is dropped on the release thread. The destructor stops the release
 * thread and releases it before the runner it calls through.
 */
#include "Library/SL/Linux/AudioDeviceBase.h"

#include <utility>

#include "Library/GT/Linux/ThreadFactory.h"
#include "Library/GT/Linux/Time.h"
#include "Library/SL/Com/SampleIterator.h"

namespace SL {

CAudioDeviceBase::ATransaction::ATransaction(std::shared_ptr<IInputSampleIterator> source)
    : mInput(std::move(source))
{
}

CAudioDeviceBase::ATransaction::ATransaction(std::shared_ptr<IOutputSampleIterator> destination)
    : mOutput(std::move(destination))
{
}

CAudioDeviceBase::ATransaction::~ATransaction() = default;

std::shared_ptr<ISampleIteratorBase> CAudioDeviceBase::ATransaction::SampleIterator() const
{
    // This is the input stream when there is one, otherwise the output stream, which may be null
    // as well.
    if (mInput)
        return mInput;
    return mOutput;
}

ISampleBuffer* CAudioDeviceBase::ATransaction::FillDeviceBuffer(ISampleBuffer* buffer)
{
    // Nothing is copied without a transformer, the matching stream and a buffer, and the buffer is
    // returned as given either way.
    if (mTransformer && mInput && buffer)
        mTransformer->Transform(*mInput, *buffer, ISampleTransformer::ModePad);
    return buffer;
}

ISampleBuffer* CAudioDeviceBase::ATransaction::DrainDeviceBuffer(ISampleBuffer* buffer)
{
    if (mTransformer && mOutput && buffer)
        mTransformer->Transform(*buffer, *mOutput, ISampleTransformer::ModeNone);
    return buffer;
}

bool CAudioDeviceBase::ATransaction::HasBufferUnderflowed() const
{
    // Having no input stream at all also counts as underflow.
    return !mInput || !mInput->HasNext();
}

bool CAudioDeviceBase::ATransaction::HasBufferOverflowed() const
{
    return !mOutput || !mOutput->HasNext();
}

CAudioDeviceBase::CAudioDeviceBase(const std::string& name, IAudioDeviceFacade& facade,
                                   std::shared_ptr<ASampleBufferFactory> bufferFactory)
    : mName(name), mFacade(facade), mBufferFactory(std::move(bufferFactory))
{
    SetDeviceBufferTime(sDefaultDeviceBufferTime);
    mRunner = std::make_unique<CRunner>(*this);
    mThread = GT::CThreadFactory::Create(*mRunner);
    // Set before Start, so the loop's first look at the termination flag has a thread to read it
    // from.
    mReleaseThread = mThread.get();
    mThread->Start();
}

CAudioDeviceBase::~CAudioDeviceBase()
{
    // The flag goes first, then the empty lock and the notify, so a release thread about to wait
    // sees the flag in its predicate. The thread is reset before the runner, keeping the runner
    // alive while the loop may still run.
    mThread->SetTerminationFlag();
    {
        // Taken so that the flag cannot come between the thread's look and its wait.
        std::lock_guard<std::mutex> lock(mReleaseMutex);
    }
    mReleaseCondition.notify_all();
    mThread.reset();
    mRunner.reset();
}

std::shared_ptr<CAudioDeviceBase::ITransaction> CAudioDeviceBase::GetTransaction() const
{
    std::lock_guard<std::mutex> lock(mTransactionMutex);
    return mTransaction;
}

void CAudioDeviceBase::SetTransaction(std::shared_ptr<ITransaction> transaction)
{
    {
        std::lock_guard<std::mutex> lock(mTransactionMutex);
        // The old transaction moves into the parameter and is destroyed when the parameter leaves
        // scope, after the lock is released.
        mTransaction.swap(transaction);
    }
    // The one it replaced ends here, outside the lock.
}

std::shared_ptr<CAudioDeviceBase::ITransaction> CAudioDeviceBase::TakeTransaction()
{
    std::lock_guard<std::mutex> lock(mTransactionMutex);
    return std::exchange(mTransaction, nullptr);
}

std::string CAudioDeviceBase::GetName() const
{
    std::lock_guard<std::mutex> lock(mNameMutex);
    return mName;
}

void CAudioDeviceBase::SetName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mNameMutex);
    mName = name;
}

std::int32_t CAudioDeviceBase::GetCurrentFrame() const
{
    // The slot is copied so the transaction stays alive while its iterator is read.
    const std::shared_ptr<ITransaction> transaction = GetTransaction();
    if (!transaction)
        return 0;
    // The running total is brought up to date before GetTotalFrame reads it and the iterator maps
    // it to its own frame.
    StoreTotalFrame();
    const std::shared_ptr<ISampleIteratorBase> iterator = transaction->SampleIterator();
    if (!iterator)
        return 0;
    return static_cast<std::int32_t>(iterator->ToCurrentFrame(GetTotalFrame()));
}

void CAudioDeviceBase::SetDeviceBufferTime(double seconds)
{
    mBufferFactory->mBufferTime = seconds;
    mBufferFactory->mIsBufferTimeSet = 1;
}

double CAudioDeviceBase::GetDeviceBufferTime() const
{
    return mBufferFactory->BufferTime();
}

void CAudioDeviceBase::AddAudioEventListener(const std::shared_ptr<IAudioDeviceEventListener>& listener)
{
    std::lock_guard<std::mutex> lock(mListenerMutex);
    mListeners.Add(listener, 0);
}

void CAudioDeviceBase::FireAudioDeviceEvent(CAudioDeviceEvent::EType type, ISampleBuffer* buffer)
{
    // The lock is only tried, so the IO thread skips a buffer's events while a listener is being
    // added, rather than blocking.
    std::unique_lock<std::mutex> lock(mListenerMutex, std::try_to_lock);
    if (!lock.owns_lock() || mListeners.IsEmpty())
        return;
    const CAudioDeviceEvent event(this, type, buffer);
    for (auto iterator = mListeners.CreateIterator(); iterator->HasNext();) {
        if (const std::shared_ptr<IAudioDeviceEventListener> listener = iterator->Next())
            listener->Handle(event);
    }
}

void CAudioDeviceBase::RunTransactionDeleter()
{
    while (!mReleaseThread->GetTerminationFlag()) {
        std::shared_ptr<ITransaction> transaction = GetTransaction();
        // Only a transaction that is exhausted and still in the slot is cleared; one that was
        // replaced in the meantime is left to its new owner.
        if (transaction && transaction->HasExhausted()) {
            // Whoever empties the slot first owns the last reference.
            std::lock_guard<std::mutex> lock(mTransactionMutex);
            if (mTransaction == transaction)
                mTransaction.reset();
        }
        // The last reference, when it was ours, goes outside the lock.
        transaction.reset();
        std::unique_lock<std::mutex> lock(mReleaseMutex);
        // Because the predicate includes mReleaseDue, a notice given before the wait is not lost.
        // The flag is cleared after each wake, and the loop then checks the slot again.
        mReleaseCondition.wait(lock, [this] { return mReleaseDue || mReleaseThread->GetTerminationFlag(); });
        mReleaseDue = false;
    }
}

void CAudioDeviceBase::NoticeExhausted()
{
    {
        std::lock_guard<std::mutex> lock(mReleaseMutex);
        // Setting the flag under the lock means the release thread cannot miss it between its
        // predicate check and its wait.
        mReleaseDue = true;
    }
    mReleaseCondition.notify_one();
}

} // namespace SL
