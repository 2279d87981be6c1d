#pragma once
// The sending side of a MIDI output as the parameter tree sees it: root structs hold one and
// send their values through it as DT1 and RQ1 messages. The bodies here send nothing.

#include "GE/Zul/FrameWork/ZulAddress.h"

#include <vector>

class IZulMidiOut {
public:
    virtual void SendCorvanDt1Message(const CZulAddress&, const std::vector<unsigned char>&) {}
    virtual void SendCorvanRq1Message(const CZulAddress&, long) {}
    virtual std::vector<unsigned char> GetLatestMessage() const { return {}; }

protected:
    ~IZulMidiOut() = default;
};
