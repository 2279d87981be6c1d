#pragma once
// The script's MIDI inputs and outputs: which ids and address size the maker's parameter
// messages use, which root structs an output carries and where an input delivers what it
// receives; and the device objects that would connect them to ports. No device exists in this
// editor: a message sent through an output only becomes its latest message.

#include "GE/Zul/FrameWork/ZulDef.h"
#include "GE/Zul/FrameWork/ZulMidiMessage.h"
#include "GE/Zul/FrameWork/ZulMidiOutInterface.h"
#include "GE/Zul/FrameWork/ZulName.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CZulTextOut;
class IZulBufferManager;
class IZulRootStruct;
class CZulMidiRequester;
class CZulMidiOut;

class CZulMidi {
public:
    // The maker's MIDI manufacturer id and the model id of the framework's own messages.
    static constexpr unsigned char kManufacturerId = 0x7D;
    static constexpr unsigned char kOwnModelId = 0x10;
    static constexpr unsigned char kDeviceId = 0x10;

    bool ConvertFromElementDefs(CZulElementDefs& elements);
    void Dump(CZulTextOut& out) const;
    const std::string& GetName() const { return mName; }
    std::int32_t GetAddressSize() const { return mAddressSize; }

    static IZulBufferManager* GetBufferManager();
    static CZulTextOut* GetMonitorOut();

    std::string mName;
    unsigned char mManufacturerId = kManufacturerId;
    unsigned char mDeviceId = kDeviceId;
    std::vector<unsigned char> mModelId;
    std::int32_t mAddressSize = 4;
    std::vector<CZulName> mRootStructNames;
    std::string mMidiStructName;

protected:
    void Report(const char* format, ...) const __attribute__((format(printf, 2, 3)));
};

class CZulMidiDevice {
public:
    virtual ~CZulMidiDevice() = default;
    virtual std::string GetName() const { return std::string(); }
};

class CZulMidiOutDevice : public CZulMidiDevice {
public:
    virtual void SendMessage(const std::vector<unsigned char>& bytes) = 0;
    std::vector<CZulMidiOut*> FindLinkedMidiOut() const;
};

class CZulMidiIn;

class CZulMidiInDevice : public CZulMidiDevice {
public:
    void ReceiveMessage(const std::vector<unsigned char>& bytes);
    static bool IsReceivable(unsigned char status);
    virtual void ProcessQueue() {}

    std::vector<CZulMidiIn*> mMidiIns;
};

// Owned device lists of the MIDI manager.
template <class TDevice>
class TZulMidiDevices : public std::vector<std::unique_ptr<TDevice>> {
public:
    void Initialize() { this->clear(); }
};
using CZulMidiInDevices = TZulMidiDevices<CZulMidiInDevice>;
using CZulMidiOutDevices = TZulMidiDevices<CZulMidiOutDevice>;

class CZulMidiOut : public IZulMidiOut, public CZulMidi {
public:
    bool ConvertFromElementDefs(CZulElementDefs& elements);
    bool Create();
    void Dump(CZulTextOut& out) const;

    void SendShortMessage(const CZulShortMessage& message) override;
    void SendLongMessage(const CZulLongMessage& message) override;
    void SendCorvanMessage(const CZulCorvanMessage& message) override;
    void SendCorvanDt1Message(const CZulAddress& address, const std::vector<unsigned char>& data) override;
    void SendCorvanRq1Message(const CZulAddress& address, long size) override;
    std::vector<unsigned char> GetLatestMessage() const override { return mLatestMessage; }

    CZulMidiOutDevice* GetDevice() const { return mDevice; }
    void SetDevice(CZulMidiOutDevice* device) { mDevice = device; }

    std::string mLatestMessageValueName;

private:
    void Send(const std::vector<unsigned char>& bytes);

    CZulMidiOutDevice* mDevice = nullptr;
    std::vector<unsigned char> mLatestMessage;
};

// Receives what an input does not hand to its structs: data requests and identity requests.
class IZulMidiRequestHandler {
public:
    virtual bool ReceiveMessage(const CZulCorvanMessage&) { return false; }
    virtual bool ReceiveMessage(const CZulLongMessage&) { return false; }

protected:
    ~IZulMidiRequestHandler() = default;
};

class CZulMidiIn : public CZulMidi {
public:
    virtual ~CZulMidiIn() = default;
    CZulMidiIn() = default;
    CZulMidiIn(const CZulMidiIn&) = default;
    CZulMidiIn& operator=(const CZulMidiIn&) = default;

    bool ConvertFromElementDefs(CZulElementDefs& elements);
    bool Create();
    void Dump(CZulTextOut& out) const;

    virtual void ReceiveMessage(const std::vector<unsigned char>& bytes);
    void ProcessQueue();
    CZulMidiInDevice* FindLinkedMidiInDevice() const;

    const std::vector<IZulRootStruct*>& GetRootStructs() const { return mRootStructs; }
    IZulMidiStruct* GetMidiStruct() const { return mMidiStruct; }
    CZulMidiRequester* GetRequester() const { return mRequester; }
    void SetRequester(CZulMidiRequester* requester) { mRequester = requester; }
    void SetRequestHandler(IZulMidiRequestHandler* handler) { mRequestHandler = handler; }
    CZulMidiOut* GetMidiOut() const { return mMidiOut; }

    std::string mMidiOutName;

private:
    void PassThrough(const std::vector<unsigned char>& bytes) const;
    static void Refresh();

    std::vector<IZulRootStruct*> mRootStructs;
    IZulMidiStruct* mMidiStruct = nullptr;
    CZulMidiRequester* mRequester = nullptr;
    IZulMidiRequestHandler* mRequestHandler = nullptr;
    CZulMidiOut* mMidiOut = nullptr;
};

template <class TMidi>
class TZulMidiList : public std::vector<TMidi> {
public:
    TMidi* Find(const std::string& name)
    {
        for (TMidi& m : *this) {
            if (m.mName == name) {
                return &m;
            }
        }
        return nullptr;
    }
    long FindIndex(const TMidi* element) const
    {
        for (std::size_t i = 0; i < this->size(); ++i) {
            if (&(*this)[i] == element) {
                return static_cast<long>(i);
            }
        }
        return -1;
    }
    void Initialize() { this->clear(); }
    void Dump(CZulTextOut& out) const;
};

using CZulMidiIns = TZulMidiList<CZulMidiIn>;
using CZulMidiOuts = TZulMidiList<CZulMidiOut>;

CZulMidiIns& MidiIns();
// The MIDI inputs that deliver to the root struct, in input order; none without a MIDI manager.
std::vector<CZulMidiIn*> FindLinkedMidiIns(const IZulRootStruct* root);
CZulMidiOuts& MidiOuts();
CZulMidiInDevices& MidiInDevices();
CZulMidiOutDevices& MidiOutDevices();
