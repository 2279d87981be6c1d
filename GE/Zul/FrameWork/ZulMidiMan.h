#pragma once
// The MIDI part of the framework root: keeps the script's "midiIn" and "midiOut" definitions,
// turns them into MIDI inputs and outputs once the parameter tree stands, and keeps the device
// lists they could be bound to (empty in this editor).

#include "GE/Zul/FrameWork/ZulMidi.h"
#include "GE/Zul/FrameWork/ZulMidiManagerInterface.h"

#include <vector>

class CZulMidiManager : public IZulMidiManager {
public:
    // The object being made becomes the current MIDI manager.
    CZulMidiManager();
    ~CZulMidiManager() override;
    CZulMidiManager(const CZulMidiManager&) = delete;
    CZulMidiManager& operator=(const CZulMidiManager&) = delete;

    void AddMidiInDef(const CZulDef& def) override { mMidiInDefs.push_back(def); }
    void AddMidiOutDef(const CZulDef& def) override { mMidiOutDefs.push_back(def); }
    bool Create(IZulBufferManager* buffers) override;
    void Initialize() override;
    void SetMonitorOut(CZulTextOut* out) override { mMonitorOut = out; }
    void Dump(CZulTextOut& out) const override;

    CZulTextOut* GetMonitorOut() const { return mMonitorOut; }
    IZulBufferManager* GetBufferManager() const { return mBufferManager; }

    std::vector<CZulDef> mMidiInDefs;
    std::vector<CZulDef> mMidiOutDefs;
    CZulMidiIns mMidiIns;
    CZulMidiOuts mMidiOuts;
    CZulMidiInDevices mMidiInDevices;
    CZulMidiOutDevices mMidiOutDevices;

private:
    void Report(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    template <class TMidi>
    bool Convert(const std::vector<CZulDef>& defs, std::vector<TMidi>& list, const char* failure);

    IZulBufferManager* mBufferManager = nullptr;
    CZulTextOut* mMonitorOut = nullptr;
};

// The current MIDI manager; null before one is made.
CZulMidiManager* MidiManager();

class CZul;
// Installs a MIDI manager and the maker of MIDI structs into the framework root.
void InstallZulMidi(CZul& zul);
