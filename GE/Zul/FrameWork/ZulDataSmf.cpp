/*
 * Saves parameter structs as a standard MIDI file and plays such a file back into the program. The
 * writer briefly installs itself as the output device of each named struct's root, asks the struct
 * to send its data, and records each message it receives as a track event in an in-memory image
 * that is copied to the stream at the end. The reader finds the MIDI input whose root structs
 * contain the named struct, loads the whole file, and lets the SMF parser pass each long message
 * to that input and echo it to the root's output device.
 */
#include "GE/Zul/FrameWork/ZulDataSmf.h"

#include "GE/Zul/Control/ZulProgressBar.h"
#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulMidiMan.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"
#include "GE/Zul/FrameWork/ZulX.h"

#include <algorithm>
#include <iterator>

namespace {

// Hands the output back its own device however the send ends.
class StDeviceSwap {
public:
    // Remembers the output's current device before installing the replacement, so the destructor
    // can put it back.
    StDeviceSwap(CZulMidiOut& out, CZulMidiOutDevice* device) : mOut(out), mPrevious(out.GetDevice())
    {
        mOut.SetDevice(device);
    }
    ~StDeviceSwap() { mOut.SetDevice(mPrevious); }
    StDeviceSwap(const StDeviceSwap&) = delete;
    StDeviceSwap& operator=(const StDeviceSwap&) = delete;

private:
    CZulMidiOut& mOut;
    CZulMidiOutDevice* mPrevious;
};

} // namespace

// Every failure returns before the image is copied, so the stream gets the whole file or nothing;
// one unresolved name or missing MIDI output ends the whole save.
bool CZulDataSmfWriter::WriteSmf(std::ostream& out, const std::vector<std::string>& structNames)
{
    CZulWaitCursor cursor;
    mImage.clear();
    mDeltaTime = 0;
    if (!WriteBegin() || !WriteTrackBegin()) {
        return false;
    }
    CZulBufferManager* buffers = CZulBuffer::sBufferManager;
    for (const std::string& name : structNames) {
        CZulStruct* s = nullptr;
        if (buffers == nullptr || !buffers->NameToStruct(CZulName(name), s)) {
            return false;
        }
        IZulRootStruct* root = s->GetRootStruct();
        auto* midiOut = root != nullptr ? dynamic_cast<CZulMidiOut*>(root->GetMidiOut()) : nullptr;
        if (midiOut == nullptr) {
            return false;
        }
        // During SendMessage the struct's messages reach this writer instead of the device; the
        // device comes back at the end of each loop pass.
        StDeviceSwap swap(*midiOut, this);
        s->SendMessage();
    }
    // The end-of-track event takes the delta left by the last message, keeping its spacing.
    if (!WriteTrackEnd(mDeltaTime) || WriteEnd() == 0) {
        return false;
    }
    out.write(reinterpret_cast<const char*>(mImage.data()), static_cast<std::streamsize>(mImage.size()));
    return !out.fail();
}

void CZulDataSmfWriter::SendMessage(const std::vector<unsigned char>& bytes)
{
    CZulLongMessage message;
    if (!message.SetMessage(bytes)) {
        return;
    }
    if (WriteLongMessage(mDeltaTime, message)) {
        // The first message gets delta 0; each later one gets what MessageSizeToDeltaTime gives
        // for the size of the one before. A message SetMessage rejects is dropped and leaves the
        // delta as it was.
        mDeltaTime = MessageSizeToDeltaTime(static_cast<std::int64_t>(bytes.size()));
    }
}

std::int64_t CZulDataSmfWriter::WriteData(std::int64_t position, const std::vector<unsigned char>& bytes)
{
    if (position < 0) {
        return 0;
    }
    // Writes at any position, growing the image with zero bytes: in a 10-byte image, 4 bytes at
    // position 8 grow it to 12 and overwrite bytes 8 and 9.
    const std::size_t end = static_cast<std::size_t>(position) + bytes.size();
    if (mImage.size() < end) {
        mImage.resize(end, 0);
    }
    std::copy(bytes.begin(), bytes.end(), mImage.begin() + position);
    return static_cast<std::int64_t>(bytes.size());
}

bool CZulDataSmfReader::ReadSmf(std::istream& in, const std::string& structName)
{
    CZulWaitCursor cursor;
    mMidiIn = nullptr;
    mEcho = nullptr;
    if (MidiManager() == nullptr) {
        return false;
    }
    // The first input, and within it the first root struct, that holds the named struct is taken;
    // that root's output device becomes the echo target.
    for (CZulMidiIn& midiIn : MidiIns()) {
        for (IZulRootStruct* root : midiIn.GetRootStructs()) {
            auto* s = dynamic_cast<CZulStruct*>(root);
            CZulStruct* found = nullptr;
            if (s != nullptr && s->NameToStruct(CZulName(structName), found)) {
                mMidiIn = &midiIn;
                auto* out = dynamic_cast<CZulMidiOut*>(root->GetMidiOut());
                mEcho = out != nullptr ? out->GetDevice() : nullptr;
                break;
            }
        }
        if (mMidiIn != nullptr) {
            break;
        }
    }
    if (mMidiIn == nullptr) {
        return false;
    }
    mImage.clear();
    char buffer[4096];
    // The read that reaches the end sets the fail bit but still delivers gcount bytes, so the
    // partial last chunk is kept and the next call, with gcount 0, ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (static_cast<std::int64_t>(mImage.size()) + in.gcount() > kMaxImageSize) {
            return false;
        }
        mImage.insert(mImage.end(), buffer, buffer + in.gcount());
    }
    // End of file also sets the fail bit; only bad() marks a real read error.
    if (in.bad()) {
        return false;
    }
    // Large files show their reading on the framework's progress display, when one is installed.
    mShowProgress = mImage.size() >= 16384;
    mProgress = mShowProgress ? ZulX().GetProgressBar() : nullptr;
    if (mProgress != nullptr) {
        mProgress->Start(static_cast<long>(mImage.size()), ZulMessageText(1), false);
    }
    const bool result = Read();
    if (mProgress != nullptr) {
        mProgress->End();
        mProgress = nullptr;
    }
    // The view update and clearing of modified values happen whether or not Read succeeded.
    if (CZulBufferManager* buffers = CZulBuffer::sBufferManager) {
        buffers->UpdateView();
        buffers->ClearModifiedValues();
    }
    return result;
}

void CZulDataSmfReader::ReadLongMessage(std::int32_t, const CZulLongMessage& message)
{
    if (mMidiIn != nullptr) {
        mMidiIn->ReceiveMessage(message.GetMessage());
    }
    if (mEcho != nullptr) {
        mEcho->SendMessage(message.GetMessage());
    }
}

std::vector<unsigned char> CZulDataSmfReader::ReadData(std::int64_t position, std::int64_t size)
{
    const std::int64_t total = static_cast<std::int64_t>(mImage.size());
    if (mProgress != nullptr) {
        mProgress->SetStep(static_cast<long>(position));
    }
    if (position < 0 || position >= total || size <= 0) {
        return {};
    }
    // Clamped to the end of the image: with 100 bytes, position 90 and size 20 give 10 bytes.
    const std::int64_t count = std::min(size, total - position);
    return std::vector<unsigned char>(mImage.begin() + position, mImage.begin() + position + count);
}
