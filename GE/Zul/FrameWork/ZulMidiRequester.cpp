/*
 * Sends DT1 writes with a fixed pause and runs request-and-wait exchanges. Request sets mState to
 * a waiting state and records the expected reply, sends, then Wait pumps the input queue until a
 * ReceiveMessage call moves mState to the matching received state or the time-out passes. A failed
 * try is repeated up to mAttempts times; when all fail, HandleErrorS(2) runs and the state returns
 * to idle. RequestStruct recurses down to leaf structs and stops at the first failed request.
 */
#include "GE/Zul/FrameWork/ZulMidiRequester.h"

#include "GE/Zul/FrameWork/ZulMidi.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "GE/Zul/FrameWork/ZulX.h"

namespace {

// Slot index given to CZulTimeCounter's Set and IsTimeout on the timer local to Wait.
constexpr long kRequestTimer = 0;

} // namespace

bool CZulMidiSender::Send(const CZulAddress& address, const std::vector<unsigned char>& data)
{
    if (mMidiOut == nullptr) {
        return false;
    }
    mMidiOut->SendCorvanDt1Message(address, data);
    // Blocks the caller for sInterval (20 ms) after every DT1, so sending many values costs 20 ms
    // each.
    CZulTimeCounter::Sleep(sInterval);
    return true;
}

bool CZulMidiRequester::ReceiveMessage(const CZulCorvanMessage& message)
{
    // A reply counts only while a DT1 is awaited and both the address bytes and the data size
    // match; otherwise false, with mState unchanged.
    if (mState != StateWaitDt1 || message.Get(CZulCorvanMessage::FieldAddress) != mExpectedAddress ||
        message.GetSize(CZulCorvanMessage::FieldData) != mExpectedSize) {
        return false;
    }
    mState = StateDt1Received;
    return true;
}

bool CZulMidiRequester::ReceiveMessage(const CZulLongMessage& message)
{
    const std::vector<unsigned char>& bytes = message.GetMessage();
    // Long replies are matched on byte 3 alone; a message shorter than 4 bytes never matches.
    if (mState != StateWaitLong || bytes.size() < 4 || bytes[3] != mExpectedByte) {
        return false;
    }
    mState = StateLongReceived;
    return true;
}

bool CZulMidiRequester::Wait(std::int32_t done)
{
    CZulTimeCounter timer;
    timer.Set(kRequestTimer, mTimeOut);
    // Polls without sleeping; success needs a ReceiveMessage call to set mState to done before
    // mTimeOut runs out.
    while (!timer.IsTimeout(kRequestTimer)) {
        mMidiIn->ProcessQueue();
        if (mState == done) {
            mState = StateIdle;
            return true;
        }
    }
    return false;
}

bool CZulMidiRequester::Request(const CZulAddress& address, long size)
{
    if (mMidiIn == nullptr || mMidiOut == nullptr) {
        return false;
    }
    for (std::int32_t attempt = 0; attempt < mAttempts; ++attempt) {
        mState = StateWaitDt1;
        // The reply carries the address as the output wrote it.
        const auto* out = dynamic_cast<const CZulMidiOut*>(mMidiOut);
        // The address width comes from the output when it is a CZulMidiOut, otherwise from the
        // input, so the comparison uses the same nibbling the RQ1 was sent with.
        mExpectedAddress = address.GetNibbledAddress(out != nullptr ? out->GetAddressSize() : mMidiIn->GetAddressSize());
        mExpectedSize = static_cast<std::int32_t>(size);
        mMidiOut->SendCorvanRq1Message(address, size);
        if (Wait(StateDt1Received)) {
            return true;
        }
    }
    HandleErrorS(2);
    mState = StateIdle;
    return false;
}

bool CZulMidiRequester::Request(const CZulLongMessage& message)
{
    if (mMidiIn == nullptr || mMidiOut == nullptr) {
        return false;
    }
    const std::vector<unsigned char>& bytes = message.GetMessage();
    for (std::int32_t attempt = 0; attempt < mAttempts; ++attempt) {
        mState = StateWaitLong;
        mExpectedAddress.clear();
        mExpectedSize = 0;
        // A request shorter than 4 bytes expects byte 0 in the reply.
        mExpectedByte = bytes.size() >= 4 ? bytes[3] : 0;
        mMidiOut->SendLongMessage(message);
        if (Wait(StateLongReceived)) {
            return true;
        }
    }
    HandleErrorS(2);
    mState = StateIdle;
    return false;
}

bool CZulMidiRequester::RequestValue(CZulValue& value)
{
    const CZulAddressRange range = value.GetAbsoluteAddressRange();
    return Request(range.GetBegin(), range.GetSize());
}

bool CZulMidiRequester::RequestStruct(CZulStruct& s)
{
    const CZulStructs* children = s.GetChildStructs();
    // A struct with no child list or an empty one is a leaf and is requested as one address range.
    if (children == nullptr || children->empty()) {
        const CZulAddressRange range = s.GetAbsoluteAddressRange();
        return Request(range.GetBegin(), range.GetSize());
    }
    for (const auto& child : *children) {
        if (!RequestStruct(*child)) {
            return false;
        }
    }
    return true;
}
