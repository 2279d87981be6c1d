#pragma once
// What the framework core needs of the MIDI manager: it receives the script's "midiIn" and
// "midiOut" definitions and builds the MIDI inputs and outputs once the parameter tree stands.
// The MIDI side implements it; the framework root owns it.

#include "GE/Zul/FrameWork/ZulDef.h"

class CZulTextOut;
class IZulBufferManager;

class IZulMidiManager {
public:
    virtual ~IZulMidiManager() = default;

    virtual void AddMidiInDef(const CZulDef& def) = 0;
    virtual void AddMidiOutDef(const CZulDef& def) = 0;
    virtual bool Create(IZulBufferManager* buffers) = 0;
    virtual void Initialize() = 0;
    virtual void SetMonitorOut(CZulTextOut* out) = 0;
    // A diagnostic listing of the MIDI inputs and outputs.
    virtual void Dump(CZulTextOut&) const {}
};
