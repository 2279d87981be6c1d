#pragma once
// The MIDI sender (a DT1 and a pause) and the requester (an RQ1 and a wait, with a time-out and
// a fixed number of tries, for the matching DT1). Nothing constructs either while no MIDI
// device exists.

#include "GE/Zul/FrameWork/ZulAddress.h"
#include "GE/Zul/FrameWork/ZulMidiMessage.h"

#include <cstdint>
#include <vector>

class IZulMidiOut;
class CZulMidiIn;
class CZulValue;
class CZulStruct;

class CZulMidiSender {
public:
    static constexpr long sInterval = 20; // milliseconds after each send

    virtual ~CZulMidiSender() = default;
    bool Send(const CZulAddress& address, const std::vector<unsigned char>& data);

    IZulMidiOut* mMidiOut = nullptr;
};

class CZulMidiRequester {
public:
    enum EState { StateIdle = 0, StateWaitDt1, StateDt1Received, StateWaitLong, StateLongReceived };

    virtual ~CZulMidiRequester() = default;
    virtual bool ReceiveMessage(const CZulCorvanMessage& message);
    virtual bool ReceiveMessage(const CZulLongMessage& message);
    virtual bool ReceiveMessage(const CZulShortMessage&) { return true; }
    virtual bool Request(const CZulAddress& address, long size);
    virtual bool Request(const CZulLongMessage& message);

    bool RequestValue(CZulValue& value);
    bool RequestStruct(CZulStruct& s);
    std::int32_t GetState() const { return mState; }

    CZulMidiIn* mMidiIn = nullptr;
    IZulMidiOut* mMidiOut = nullptr;
    std::int32_t mTimeOut = 3000;
    std::int32_t mAttempts = 2;

private:
    bool Wait(std::int32_t done);

    std::int32_t mState = StateIdle;
    std::vector<unsigned char> mExpectedAddress;
    std::int32_t mExpectedSize = 0;
    unsigned char mExpectedByte = 0;
};
