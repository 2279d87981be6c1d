#pragma once
// The sending side of a MIDI output as the parameter tree sees it: root structs hold one and
// send their values through it as DT1 and RQ1 messages. The bodies here send nothing.

#include "GE/Zul/FrameWork/ZulAddress.h"
#include "GE/Zul/FrameWork/ZulMidiMessage.h"

#include <vector>

class IZulMidiOut {
public:
    virtual void SendShortMessage(const CZulShortMessage&) {}
    virtual void SendLongMessage(const CZulLongMessage&) {}
    virtual void SendCorvanMessage(const CZulCorvanMessage&) {}
    virtual void SendCorvanDt1Message(const CZulAddress&, const std::vector<unsigned char>&) {}
    virtual void SendCorvanRq1Message(const CZulAddress&, long) {}
    virtual std::vector<unsigned char> GetLatestMessage() const { return {}; }

protected:
    ~IZulMidiOut() = default;
};

// The receiving side of a MIDI struct: each answers true when values changed.
class IZulMidiStruct {
public:
    virtual bool ReceiveMessage(const CZulLongMessage&) { return true; }
    virtual bool ReceiveMessage(const CZulShortMessage&) { return true; }

protected:
    ~IZulMidiStruct() = default;
};
