#pragma once
// The platform side of MIDI: the static port bookkeeping shared by every MIDI system, the base
// of a MIDI system (one is current at a time; none exists in this editor) and the observers of
// system changes.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CMidiInQueue;

class CMidiOperation {
public:
    struct SMidiInAction {
        std::uint32_t mFlags = 0; // bit 0: a queue is attached; bit 1: a thru port is set
        bool mEnabled = false;
        CMidiInQueue* mQueue = nullptr;
        std::int32_t mThruPort = -1;
    };
    enum : std::uint32_t { FlagQueue = 1, FlagThru = 2 };

    CMidiOperation() = default;
    CMidiOperation(const CMidiOperation&) = delete;
    CMidiOperation& operator=(const CMidiOperation&) = delete;
    virtual ~CMidiOperation();

    virtual std::uint32_t GetClassID() const { return 0; }
    virtual std::string GetSystemName() const { return "None"; }
    virtual bool Setup() { return false; }
    virtual void Release();
    virtual bool IsSystemAvailable() const { return false; }
    virtual bool ValidInport(long) const { return false; }
    virtual bool ValidOutport(long) const { return false; }
    virtual bool LoadPreference() { return false; }
    virtual void SavePreference() {}
    virtual long DoSystemSetting(long, void*) { return 0; }
    virtual void Resume() {}
    virtual void Suspend() {}
    virtual long CreateOutportDeviceMenu(long, short&) { return 0; }
    virtual long CreateInportDeviceMenu(long, short&) { return 0; }
    virtual void SelectOutportDeviceMenu(long, short) {}
    virtual void SelectInportDeviceMenu(long, short) {}
    virtual long SendMidiMsg(long, const unsigned char*, long) { return 0; }
    virtual long SendSysxMsg(long, const unsigned char*, long) { return 0; }
    // What every concrete system supplies: opening and closing its ports.
    virtual bool OpenPorts() = 0;
    virtual void ClosePorts() = 0;
    virtual void PreSettingDevice() {}

    static void Initialize(std::uint32_t signature, const std::string& name, std::uint32_t inports, std::uint32_t outports);
    static void Uninitialize();
    static void SetCurrent(CMidiOperation* operation);
    static CMidiOperation* GetCurrent() { return sCurrentOperation; }
    static std::uint32_t GetCurrentClassID();
    static std::string GetCurrentSystemName();
    static bool IsInportEnabled(long port);
    static void SetInportEnabled(long port, bool enabled);
    static void SetThruPort(long port, long thruPort);
    static void SetMidiInQueue(long port, CMidiInQueue* queue);
    static void MidiInQueueDied(CMidiInQueue* queue);
    static const SMidiInAction* GetMidiInAction(long port);

    static std::uint32_t sAppSignature;
    static std::array<unsigned char, 33> sAppIdentifier; // length-prefixed, at most 32 characters
    static std::uint32_t sInportCounts;
    static std::uint32_t sOutportCounts;

private:
    static SMidiInAction* Action(long port);

    static std::vector<SMidiInAction> sMidiInAction;
    static CMidiOperation* sCurrentOperation;
};

// Hears about changes of the MIDI system; every live watcher is on one list, oldest first.
class CMidiSystemWatcher {
public:
    CMidiSystemWatcher();
    virtual ~CMidiSystemWatcher();
    CMidiSystemWatcher(const CMidiSystemWatcher&) = delete;
    CMidiSystemWatcher& operator=(const CMidiSystemWatcher&) = delete;

    virtual void HandleSystemMessage(std::uint32_t message, std::int32_t parameter, void* data) = 0;
    static void NotifyMessage(std::uint32_t message, std::int32_t parameter, void* data);

private:
    static CMidiSystemWatcher* sWatchers;
    CMidiSystemWatcher* mNext = nullptr;
};
