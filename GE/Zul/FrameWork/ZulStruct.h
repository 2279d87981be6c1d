/*
 * Declares the struct classes behind that tree and the containers that hold them. CZulStruct is
 * the abstract base, and a struct's kind shows both in GetType and in which of its virtual getters
 * return something other than null. Root and node structs own their children through CZulStructs;
 * nodes and leaves keep a non-owning pointer to their parent, while a root reports none. A struct
 * may point to a CZulStructSpec, a name paired with an address range, kept in a CZulStructSpecs
 * that owns each spec and orders them for lookup.
 */
#pragma once
// The parameter tree laid over the device's address space: a root struct, node structs that
// hold structs, and leaf structs that hold the values and the data bytes they live in.

#include "GE/Zul/FrameWork/ZulAddress.h"
#include "GE/Zul/FrameWork/ZulBuffer.h"
#include "GE/Zul/FrameWork/ZulDef.h"
#include "GE/Zul/FrameWork/ZulName.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <memory>
#include <ostream>
#include <set>
#include <vector>

class IZulMidiOut;
class CZulCorvanMessage;

class CZulStructSpec {
public:
    // Orders specs for the set in CZulStructSpecs. Two specs where neither is less than the other
    // count as one entry there, so the set keeps at most one of them.
    bool operator<(const CZulStructSpec& other) const;

    CZulName mName;
    CZulAddressRange mRange;
};

class CZulStructSpecs {
public:
    const CZulStructSpec* Insert(std::unique_ptr<CZulStructSpec>& spec);
    void Initialize();

private:
    struct CLess {
        bool operator()(const CZulStructSpec* a, const CZulStructSpec* b) const { return *a < *b; }
    };
    // Owns every spec. Holding each through unique_ptr keeps its address fixed when the vector
    // grows, which the raw pointers in mSet depend on.
    std::vector<std::unique_ptr<CZulStructSpec>> mSpecs;
    // A non-owning index. CLess compares the pointed-to specs by value, not by address, so a spec
    // is found by its contents.
    std::set<const CZulStructSpec*, CLess> mSet;
};

// An owning list of structs; copying it clones each one.
class CZulStructs {
public:
    CZulStructs() = default;
    CZulStructs(const CZulStructs& other);
    CZulStructs& operator=(const CZulStructs& other);
    // Moving hands over the owned pointers without cloning, so pointers to the children taken
    // before the move still point at them.
    CZulStructs(CZulStructs&&) = default;
    CZulStructs& operator=(CZulStructs&&) = default;
    ~CZulStructs();

    void Initialize() { mStructs.clear(); }
    void Append(std::unique_ptr<CZulStruct> s) { mStructs.push_back(std::move(s)); }
    // The caller takes ownership of every struct by moving the vector out; refill the list with
    // Initialize or Append afterwards.
    std::vector<std::unique_ptr<CZulStruct>> Release() { return std::move(mStructs); }
    std::size_t size() const { return mStructs.size(); }
    bool empty() const { return mStructs.empty(); }
    // Neither accessor checks bounds: i must be below size(), and back() needs a non-empty list.
    // Both return borrowed pointers that the list still owns.
    CZulStruct* operator[](std::size_t i) const { return mStructs[i].get(); }
    CZulStruct* back() const { return mStructs.back().get(); }
    auto begin() const { return mStructs.begin(); }
    auto end() const { return mStructs.end(); }

private:
    std::vector<std::unique_ptr<CZulStruct>> mStructs;
};

class CZulStruct : public CZulBuffer {
public:
    // The value GetType reports; the root, node and leaf classes below each report their own.
    enum EType { TypeRoot = 0, TypeNode = 1, TypeLeaf = 2, TypeMidi = 3 };

    static std::unique_ptr<CZulStruct> Construct(EType type);

    const CZulName& GetName() const override;
    const CZulAddressRange& GetAddressRange() const override;
    void Dump(CZulTextOut& out) const override;
    void DumpAbsoluteName(CZulTextOut& out) const override;

    virtual EType GetType() const = 0;
    // These getters return null here. Root and node structs give their child list, and leaf
    // structs give their values and data bytes, so a null result tells the caller which kind of
    // struct it holds.
    virtual CZulStructs* GetChildStructs() { return nullptr; }
    virtual const CZulStructs* GetChildStructs() const { return nullptr; }
    virtual std::vector<CZulValue>* GetChildValues() { return nullptr; }
    virtual const std::vector<CZulValue>* GetChildValues() const { return nullptr; }
    virtual std::vector<unsigned char>* GetData() { return nullptr; }
    virtual const std::vector<unsigned char>* GetData() const { return nullptr; }
    virtual bool ReceiveMessageR(const CZulAddressRange& range, const unsigned char* bytes,
                                 std::vector<CZulValue*>& values);
    virtual bool NameToValue(const CZulName& name, CZulValue*& value);
    virtual bool NameToStruct(const CZulName& name, CZulStruct*& found);
    virtual bool SendMessage() = 0;
    // Unless overridden, MIDI output is just SendMessage; the root, node and leaf classes here do
    // not override it.
    virtual bool SendMidi() { return SendMessage(); }
    virtual std::unique_ptr<CZulStruct> Clone() const = 0;

    bool ConvertFromElementDefs(CZulElementDefs& elements, const CZulAddress& defaultAddress,
                                const CZulAddress& defaultSize);
    bool Contains(const CZulBuffer& buffer) const;
    long GetLeafStructCount() const;
    void RevertToDefaultDirect();
    bool WriteData(std::ostream& out) const;
    bool ReadData(std::istream& in);
    const CZulStructSpec* GetSpec() const { return mSpec; }
    // The spec is kept as a non-owning pointer and is null until SetSpec is called.
    void SetSpec(const CZulStructSpec* spec) { mSpec = spec; }

protected:
    // Own name stripped from the front: false when the name is not at or below this struct.
    bool StripOwnName(const CZulName& name, CZulName& rest) const;
    bool CheckInsideParent(const CZulStruct* parent) const;
    // The part of a message over `range` (the parent's addresses) that falls in this
    // struct, in this struct's own addresses, and where its bytes start; false when
    // none of the message falls in this struct.
    bool LocateInMessage(const CZulAddressRange& range, const unsigned char* bytes, CZulAddressRange& relative,
                         const unsigned char*& slice) const;

    const CZulStructSpec* mSpec = nullptr;
};

// What a root struct adds: its MIDI output.
class IZulRootStruct {
public:
    virtual ~IZulRootStruct() = default;
    // Each method has a do-nothing default, so a root without MIDI support returns a null output
    // and reports no change.
    virtual void SetMidiOut(IZulMidiOut*) {}
    virtual IZulMidiOut* GetMidiOut() const { return nullptr; }
    // A received DT1: true when values of this tree changed.
    virtual bool ReceiveMessage(const CZulCorvanMessage&) { return false; }
};

class CZulRootStruct : public CZulStruct, public IZulRootStruct {
public:
    EType GetType() const override { return TypeRoot; }
    // A root never has a parent: both parent getters return null.
    const CZulStruct* GetParentStruct() const override { return nullptr; }
    CZulStruct* ParentStruct() const override { return nullptr; }
    bool Create(CZulStruct* parent) override;
    CZulStructs* GetChildStructs() override { return &mChildren; }
    const CZulStructs* GetChildStructs() const override { return &mChildren; }
    bool SendMessage() override;
    std::unique_ptr<CZulStruct> Clone() const override;

    void SetMidiOut(IZulMidiOut* out) override { mMidiOut = out; }
    IZulMidiOut* GetMidiOut() const override { return mMidiOut; }
    bool ReceiveMessage(const CZulCorvanMessage& message) override;
    // The flag starts false and, among the members defined here, changes only through SetModified.
    bool IsModified() const { return mModified; }
    void SetModified(bool modified) { mModified = modified; }

protected:
    CZulStructs mChildren;
    // A borrowed output pointer, null until SetMidiOut; nothing here deletes it.
    IZulMidiOut* mMidiOut = nullptr;
    bool mModified = false;
};

class CZulNodeStruct : public CZulStruct {
public:
    EType GetType() const override { return TypeNode; }
    const CZulStruct* GetParentStruct() const override { return mParent; }
    CZulStruct* ParentStruct() const override { return mParent; }
    bool Create(CZulStruct* parent) override;
    CZulStructs* GetChildStructs() override { return &mChildren; }
    const CZulStructs* GetChildStructs() const override { return &mChildren; }
    bool SendMessage() override;
    std::unique_ptr<CZulStruct> Clone() const override;

private:
    CZulStructs mChildren;
    // A non-owning back pointer to the parent, null until set, and returned as-is by both parent
    // getters.
    CZulStruct* mParent = nullptr;
};

class CZulLeafStruct : public CZulStruct {
public:
    // The most data bytes a leaf may hold; a larger size in the script is refused.
    static constexpr std::int32_t kMaxDataSize = 0x100000;

    EType GetType() const override { return TypeLeaf; }
    const CZulStruct* GetParentStruct() const override { return mParent; }
    CZulStruct* ParentStruct() const override { return mParent; }
    bool Create(CZulStruct* parent) override;
    std::vector<CZulValue>* GetChildValues() override { return &mValues; }
    const std::vector<CZulValue>* GetChildValues() const override { return &mValues; }
    std::vector<unsigned char>* GetData() override { return &mData; }
    const std::vector<unsigned char>* GetData() const override { return &mData; }
    bool ReceiveMessageR(const CZulAddressRange& range, const unsigned char* bytes,
                         std::vector<CZulValue*>& values) override;
    bool NameToValue(const CZulName& name, CZulValue*& value) override;
    bool NameToStruct(const CZulName& name, CZulStruct*& found) override;
    bool SendMessage() override;
    std::unique_ptr<CZulStruct> Clone() const override;

private:
    // A leaf keeps its values and the bytes they live in side by side; the getters hand out the
    // vectors themselves, so callers can change them in place.
    std::vector<CZulValue> mValues;
    std::vector<unsigned char> mData;
    CZulStruct* mParent = nullptr;
};
