/*
 * CZulMidiStruct owns 16 channel structs, each owning a note value, 120 controller values, 32
 * controller-pair values and a received value. All these values derive from CZulMidiChannelValue
 * and hold raw pointers back to their channel struct and, for pairs, into the same channel's
 * controller array; Relink sets those pointers. The values have no addresses: the struct declines
 * address-based receiving and SendMessage, takes input only from CZulShortMessage, and each value
 * sends itself in SendMessageDirect.
 */
#pragma once
// A second kind of root: the state of a device's 16 MIDI channels as framework values (note
// velocities, controllers, 14-bit controller pairs and a "received" marker), changed by
// received channel messages and sending note and control-change messages when changed.

#include "GE/Zul/FrameWork/ZulMidiOutInterface.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CZulMidiChannelStruct;

class CZulMidiChannelValue : public CZulValue {
public:
    // Returns the parent given to CreateSpec, null before Create.
    const CZulStruct* GetParentStruct() const override { return mParent; }
    CZulStruct* ParentStruct() const override { return mParent; }
    void Dump(CZulTextOut& out) const override;
    virtual void SetChannelStruct(CZulMidiChannelStruct* channel) { mChannel = channel; }
    unsigned char GetChannel() const;

protected:
    // Makes the pooled spec of this value (no addresses, no data bytes) and keeps the parent.
    bool CreateSpec(CZulStruct* parent, const std::string& name, CZulValueSpec::EType type, std::int32_t lower,
                    std::int32_t upper);
    IZulMidiOut* FindMidiOut() const;

    // Non-owning; null until Relink calls SetChannelStruct.
    CZulMidiChannelStruct* mChannel = nullptr;
    CZulStruct* mParent = nullptr;
};

class CZulMidiNoteValue : public CZulMidiChannelValue {
public:
    struct SNote {
        // True means nothing is pending for this note.
        bool mSent = true;
        // Positive is a note-on velocity; zero or negative is a note off with release velocity
        // equal to its negation.
        std::int32_t mVelocity = 0;
    };

    bool Create(CZulStruct* parent) override;
    void SetIntegers(const std::vector<long>& values) override;
    std::vector<long> GetIntegers() const override;
    bool SendMessageDirect() override;
    void SetVelocity(unsigned char note, std::int32_t velocity);
    const std::vector<unsigned char>& GetNoteOrder() const { return mOrder; }
    // Masking keeps any note number inside the array.
    const SNote& GetNote(unsigned char note) const { return mNotes[note & 0x7F]; }

private:
    void MoveToEnd(unsigned char note);

    std::array<SNote, 128> mNotes{};
    // Notes in order of last change, each at most once.
    std::vector<unsigned char> mOrder;
};

class CZulMidiCcValue : public CZulMidiChannelValue {
public:
    bool Create(CZulStruct* parent) override;
    void Dump(CZulTextOut& out) const override;
    // Truncates to a byte with no range check, e.g. 300 becomes 44; received values arrive already
    // masked to 7 bits.
    void SetIntegerDirect(long value) override { mValue = static_cast<unsigned char>(value); }
    long GetInteger() const override { return mValue; }
    bool SendMessageDirect() override;

    unsigned char mNumber = 0;
    unsigned char mValue = 0;
};

class CZulMidiCc2Value : public CZulMidiChannelValue {
public:
    bool Create(CZulStruct* parent) override;
    void SetIntegerDirect(long value) override;
    long GetInteger() const override;
    bool SendMessageDirect() override;
    void SetCcValue(CZulMidiCcValue* msb, CZulMidiCcValue* lsb)
    {
        mMsb = msb;
        mLsb = lsb;
    }

private:
    // Non-owning pointers into the same channel's mCc; Relink sets them to controllers n and n +
    // 32.
    CZulMidiCcValue* mMsb = nullptr;
    CZulMidiCcValue* mLsb = nullptr;
};

class CZulMidiReceivedValue : public CZulMidiChannelValue {
public:
    bool Create(CZulStruct* parent) override;
    // Ignores writes and always reads 0.
    void SetIntegerDirect(long) override {}
    long GetInteger() const override { return 0; }
    bool SendMessageDirect() override { return true; }
};

class CZulMidiChannelStruct {
public:
    CZulMidiChannelStruct() = default;
    // Copies point their values at their own channel.
    CZulMidiChannelStruct(const CZulMidiChannelStruct& other);
    CZulMidiChannelStruct& operator=(const CZulMidiChannelStruct& other);

    bool Create(CZulStruct* parent);
    void Dump(CZulTextOut& out) const;
    // The index is not checked: it must be below 120.
    CZulMidiCcValue& CcValue(unsigned number) { return mCc[number]; }
    // The index is not checked: it must be below 32.
    CZulMidiCc2Value& Cc2Value(unsigned number) { return mCc2[number]; }
    void Relink();

    unsigned char mChannel = 0;
    CZulMidiNoteValue mNote;
    // Controllers 0 to 119 only.
    std::array<CZulMidiCcValue, 120> mCc;
    std::array<CZulMidiCc2Value, 32> mCc2;
    CZulMidiReceivedValue mReceived;
};

class CZulMidiStruct : public CZulRootStruct, public IZulMidiStruct {
public:
    static constexpr int kChannels = 16;

    bool Create(CZulStruct* parent) override;
    void Dump(CZulTextOut& out) const override;
    EType GetType() const override { return TypeMidi; }
    CZulStructs* GetChildStructs() override { return nullptr; }
    const CZulStructs* GetChildStructs() const override { return nullptr; }
    bool ReceiveMessageR(const CZulAddressRange&, const unsigned char*, std::vector<CZulValue*>&) override { return false; }
    bool NameToValue(const CZulName& name, CZulValue*& value) override;
    bool NameToStruct(const CZulName& name, CZulStruct*& found) override;
    bool SendMessage() override { return false; }
    std::unique_ptr<CZulStruct> Clone() const override;

    bool ReceiveMessage(const CZulShortMessage& message) override;
    bool ReceiveMessage(const CZulLongMessage&) override { return true; }
    bool ReceiveMessage(const CZulCorvanMessage&) override { return false; }

    // Masking maps any number into 0 to 15.
    CZulMidiChannelStruct& Channel(unsigned channel) { return mChannels[channel & 0x0F]; }

private:
    std::array<CZulMidiChannelStruct, kChannels> mChannels;
};
