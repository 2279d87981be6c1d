/*
 * Streams one sample iterator through an audio device: a transaction owns the device's IO
 * procedure and a format converter, and the device keeps a running total of the frames its
 * transaction moved. StartStreaming reads the device's format, builds the converter between that
 * format and the iterator's, sizes the converter's buffer and starts the IO. For output, the IO
 * callback has the converter fill the device buffer, and the converter pulls samples from the
 * iterator through CallbackConverterProc and the copier. For input, the callback converts the
 * device buffer and the copier writes the result into the iterator. Every callback reads mState
 * atomically and acts only while the transaction is streaming, not exhausted and of the matching
 * direction; a successful pass folds its frames into the device total and fires an event.
 */
#include "Library/SL/Linux/CaAudioDeviceBase.h"

#include "Library/GT/Com/Trace.h"
#include "Library/SL/Com/SampleIterator.h"
#include "Platform/Audio/AudioSystem.h"

namespace SL {

namespace Audio = Platform::Audio;

CCaAudioDeviceBase::CCaAudioDeviceBase(const std::string& name, IAudioDeviceFacade& facade)
    : CAudioDeviceBase(name, facade, std::make_shared<CReferentialSampleBufferFactory>())
{
}

void CCaAudioDeviceBase::StoreTotalFrame() const
{
    // Does nothing when there is no transaction.
    const std::shared_ptr<ITransaction> transaction = GetTransaction();
    if (!transaction)
        return;
    // Only this class's transactions are ever stored in a CoreAudio device.
    auto* own = static_cast<CTransaction*>(transaction.get());
    // TakeFrameCount zeroes the transaction's count, so each frame is added once however often
    // this runs: after 512 frames the total grows by 512, and an immediate second call adds 0.
    mTotalFrame.fetch_add(static_cast<std::int32_t>(own->TakeFrameCount()));
}

// Transaction ------------------------------------------------------------------

CCaAudioDeviceBase::CTransaction::CTransaction(CCaAudioDeviceBase& device, std::shared_ptr<IInputSampleIterator> source)
    : ATransaction(std::move(source)), mState(0), mDevice(device),
      mDeviceIO(nullptr, &CTransaction::CallbackOutputProc, this),
      mConverter(&CTransaction::CallbackConverterProc, this)
{
    // An output transaction: mState starts without eInput and the IO gets only an output
    // procedure. Initialize then decides whether the transaction is valid.
    Initialize();
}

CCaAudioDeviceBase::CTransaction::CTransaction(CCaAudioDeviceBase& device,
                                               std::shared_ptr<IOutputSampleIterator> destination)
    : ATransaction(std::move(destination)), mState(eInput), mDevice(device),
      mDeviceIO(&CTransaction::CallbackInputProc, nullptr, this),
      mConverter(&CTransaction::CallbackConverterProc, this)
{
    // An input transaction: eInput is set from the start and the IO gets only an input procedure.
    Initialize();
}

CCaAudioDeviceBase::CTransaction::~CTransaction()
{
    // With abort set, the IO is stopped even when the transaction is not streaming.
    InternalStopStreaming(true);
}

void CCaAudioDeviceBase::CTransaction::Initialize()
{
    ClearFlag(eValid | eExhausted);
    mFrameCount.store(0);
    const std::shared_ptr<ISampleIteratorBase> iterator = SampleIterator();
    // Without an iterator, the depth is default-constructed, and the transformer and copier are
    // made from that.
    const CBitDepth depth = iterator ? iterator->GetAttribute().mBitDepth : CBitDepth();
    mTransformer = CSampleTransformerFactory::Create(depth);
    // Validity also needs a nonzero device id; a device whose name was not found has id 0, and
    // StartStreaming refuses the transaction.
    mCopier = CSampleCopierFactory().Create(depth);
    // Without a copier for the stream's format nothing could be moved.
    if (mDevice.GetDeviceID() != 0 && mCopier)
        SetFlag(eValid);
}

bool CCaAudioDeviceBase::CTransaction::StartStreaming()
{
    // A second start leaves a running stream untouched and still reports success.
    if (IsStreaming())
        return true;
    if (!IsValid())
        return false;
    const CoreAudio::DeviceId id = mDevice.GetDeviceID();
    mDeviceFormat.Init(id, IsInput());
    CoreAudio::CAudioStreamDesc streamFormat;
    streamFormat.SetAttribute(SampleIterator()->GetAttribute());
    // The converter runs from the device format to the stream format for input, and the other way
    // for output.
    const Audio::Status created = IsInput() ? mConverter.Create(mDeviceFormat, streamFormat)
                                            : mConverter.Create(streamFormat, mDeviceFormat);
    if (created != 0)
        return false;
    std::uint32_t frames = 0;
    std::uint32_t size = sizeof frames;
    // If the property read fails, frames stays 0.
    CoreAudio::CDevice(id).GetProperty(0, false, Audio::kPropertyBufferFrames, size, &frames);
    // Asks first for twice the device's buffer, then for exactly one buffer: a 512-frame device
    // tries 1024 frames, then 512.
    bool room = IsInput() ? mConverter.AllocateDestinationBuffer(2 * frames)
                          : mConverter.AllocateSourceBuffer(2 * frames);
    if (!room)
        room = IsInput() ? mConverter.AllocateDestinationBuffer(frames) : mConverter.AllocateSourceBuffer(frames);
    if (!room)
        return false;
    if (mDeviceIO.Start(id) != 0)
        return false;
    // Exhausted is cleared before streaming is set, so a callback that sees the stream running
    // never sees a stale exhausted flag.
    ClearFlag(eExhausted);
    SetFlag(eStreaming);
    TRACE("StartStreaming() succeed. \n");
    return true;
}

bool CCaAudioDeviceBase::CTransaction::InternalStopStreaming(bool abort)
{
    if (!IsStreaming()) {
        // The IO may still be registered after a failed restart.
        if (abort)
            mDeviceIO.Stop(true);
        return true;
    }
    // Streaming is cleared before the stop, so callbacks still running return at once without
    // touching the converter.
    ClearFlag(eStreaming);
    const bool stopped = mDeviceIO.Stop(abort) == 0;
    if (stopped)
        TRACE("InternalStopStreaming() succeed. \n");
    return stopped;
}

bool CCaAudioDeviceBase::CTransaction::RestartStreaming()
{
    if (!IsStreaming())
        return false;
    // Marked before streaming is cleared and cleared after it is set again: a look from another
    // thread never takes the restart for a stream lost.
    SetFlag(eRestarting);
    ClearFlag(eStreaming);
    const CoreAudio::DeviceId id = mDevice.GetDeviceID();
    // The iterator side keeps its old format; only the device side is read again.
    const Audio::SStreamFormat streamFormat = IsInput() ? mConverter.GetDestinationFormat()
                                                        : mConverter.GetSourceFormat();
    // The stop returns only when the IO callback has left, so the converter is
    // free to be rebuilt.
    if (mDeviceIO.Stop(false) == 0 && id != 0) {
        // Reset first, because a failed read keeps the previous description, which would give the
        // device's old format.
        mDeviceFormat = CoreAudio::CAudioStreamDesc();
        mDeviceFormat.Init(id, IsInput());
        const Audio::Status created = IsInput() ? mConverter.Create(mDeviceFormat, streamFormat)
                                                : mConverter.Create(streamFormat, mDeviceFormat);
        if (created == 0 && mDeviceIO.Start(id) == 0) {
            SetFlag(eStreaming);
            ClearFlag(eRestarting);
            return true;
        }
    }
    // On any failure, the IO is stopped and streaming stays clear. Unless the transaction was
    // exhausted, HasLostStream then reports true.
    mDeviceIO.Stop(false);
    ClearFlag(eRestarting);
    return false;
}

bool CCaAudioDeviceBase::CTransaction::CallbackOutputProc(const Audio::STimeStamp*, Audio::SBufferList* output,
                                                          const Audio::STimeStamp* outputTime, void* client)
{
    auto* transaction = static_cast<CTransaction*>(client);
    if (!transaction)
        return false;
    // The sample time is recorded even when the transaction is not streaming.
    if (outputTime && (outputTime->mFlags & Audio::kTimeStampSampleTimeValid))
        transaction->mLastSampleTime.store(outputTime->mSampleTime);
    const std::uint32_t state = transaction->mState.load();
    if ((state & eStreaming) && !(state & eExhausted) && !(state & eInput)) {
        if (transaction->HasBufferUnderflowed()) {
            TRACE("CallbackOutputProc(): Source buffer has underflowed. \n");
            // After an underflow the flag blocks every later pass, so the device is told only
            // once.
            transaction->SetFlag(eExhausted);
            transaction->mDevice.NoticeExhausted();
            return false;
        }
        return transaction->HandleOutput(output);
    }
    return false;
}

bool CCaAudioDeviceBase::CTransaction::HandleOutput(Audio::SBufferList* output)
{
    if (!output || output->mCount == 0 || mDeviceFormat.mBytesPerFrame == 0)
        return false;
    // The frame count comes from the first buffer: 4096 bytes at 8 bytes per frame asks for 512
    // frames. FillComplexBuffer may lower frames to the number it produced.
    std::uint32_t frames = output->mBuffers[0].mByteSize / mDeviceFormat.mBytesPerFrame;
    const Audio::Status status = mConverter.FillComplexBuffer(frames, output);
    if (status == 0 && frames > 0) {
        // Frames counted by CallbackConverterProc during this fill are folded into the device
        // total here.
        mDevice.StoreTotalFrame();
        mDevice.FireAudioDeviceEvent(CAudioDeviceEvent::eOutput, nullptr);
        return true;
    }
    return false;
}

bool CCaAudioDeviceBase::CTransaction::CallbackConverterProc(std::uint32_t& frames, void* buffer, void* client)
{
    auto* transaction = static_cast<CTransaction*>(client);
    if (!transaction || !buffer || !transaction->mInput || !transaction->mCopier) {
        // Zero frames and false end the converter's fill.
        frames = 0;
        return false;
    }
    // The request is sized in the source format: 512 frames at 4 bytes per frame is 2048 bytes.
    unsigned long bytes = static_cast<unsigned long>(frames) * transaction->mConverter.GetSourceFormat().mBytesPerFrame;
    const unsigned long copied = transaction->mCopier->CopyToBuffer(*transaction->mInput, buffer, bytes);
    // The copier's result is handed back to the converter as the frame count and is also added to
    // mFrameCount.
    frames = static_cast<std::uint32_t>(copied);
    transaction->mFrameCount.fetch_add(frames);
    return true;
}

bool CCaAudioDeviceBase::CTransaction::CallbackInputProc(const Audio::STimeStamp*, const Audio::SBufferList* input,
                                                         const Audio::STimeStamp* inputTime, void* client)
{
    auto* transaction = static_cast<CTransaction*>(client);
    if (!transaction)
        return false;
    if (inputTime && (inputTime->mFlags & Audio::kTimeStampSampleTimeValid))
        transaction->mLastSampleTime.store(inputTime->mSampleTime);
    const std::uint32_t state = transaction->mState.load();
    if ((state & eStreaming) && !(state & eExhausted) && (state & eInput)) {
        // Same as the output side: an overflow sets exhausted once and tells the device, and later
        // passes are skipped.
        if (transaction->HasBufferOverflowed()) {
            TRACE("CallbackInputProc(): Destination buffer has overflowed. \n");
            transaction->SetFlag(eExhausted);
            transaction->mDevice.NoticeExhausted();
            return false;
        }
        return transaction->HandleInput(input);
    }
    return false;
}

// Every input procedure of the device is offered each buffer: the answer is
// always false.
bool CCaAudioDeviceBase::CTransaction::HandleInput(const Audio::SBufferList* input)
{
    if (!input || !mOutput || !mCopier || mDeviceFormat.mBytesPerFrame == 0 || input->mCount == 0)
        return false;
    // The device buffer is converted into the converter's own buffer, and frames is updated to the
    // count converted.
    std::uint32_t frames = input->mBuffers[0].mByteSize / mDeviceFormat.mBytesPerFrame;
    if (mConverter.CopyToBuffer(input, frames) != 0 || frames == 0)
        return false;
    // Sized in the stream format, which is the converter's destination on input.
    unsigned long bytes = static_cast<unsigned long>(frames) * mConverter.GetDestinationFormat().mBytesPerFrame;
    const unsigned long copied = mCopier->CopyFromBuffer(mConverter.GetBuffer(), bytes, *mOutput);
    mFrameCount.fetch_add(static_cast<std::uint32_t>(copied));
    mDevice.StoreTotalFrame();
    mDevice.FireAudioDeviceEvent(CAudioDeviceEvent::eInput, nullptr);
    return false;
}

} // namespace SL
