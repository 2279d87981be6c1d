/*
 * Declares a manager with two faces. CZulBufferManager holds the definitions, the root and MIDI
 * struct trees, the value and struct spec tables, the modified-value list with a set of unsent
 * values, the handler chain and pointers to the view manager, the resource manager and the monitor
 * output. IZulBufferManager exposes only struct lookup, view refresh, clearing the modified list
 * and making latest-message operators, so that narrow face can be handed to the MIDI side.
 */
#pragma once
// The parameter store: builds the struct trees from the script's definitions, finds structs and
// values by dotted name, changes values through the hook chain, tracks and sends the changes
// and has the views refreshed.

#include "GE/Zul/FrameWork/ZulBuffer.h"
#include "GE/Zul/FrameWork/ZulDef.h"
#include "GE/Zul/FrameWork/ZulLatestMessageOperator.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <functional>
#include <istream>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Only pointers and references to these types appear below, so forward declarations are enough.
class IZulViewManager;
class CZulResourceManager;
class CZulTextOut;
class IZulMidiOut;
class IZulMidiStruct;

// The part of the buffer manager the MIDI side sees.
class IZulBufferManager {
public:
    // Overloaded on the output pointer's type: the pointer variable the caller passes decides
    // whether a root or a MIDI struct is looked up.
    virtual bool NameToStruct(const CZulName& name, IZulRootStruct*& root) const = 0;
    virtual bool NameToStruct(const CZulName& name, IZulMidiStruct*& midi) const = 0;
    virtual void UpdateView() const = 0;
    virtual void ClearModifiedValues() = 0;
    virtual bool CreateLatestMessageOperator(const IZulMidiOut& out, const CZulName& name) = 0;

protected:
    // Protected and non-virtual, so code holding only an IZulBufferManager pointer cannot delete
    // the manager through it.
    ~IZulBufferManager() = default;
};

class CZulBufferManager : public IZulBufferManager {
public:
    using CMidiStructFactory = std::function<std::unique_ptr<CZulRootStruct>()>;

    CZulBufferManager();
    // Copying is deleted, and the user-declared destructor suppresses implicit moves, so the
    // manager is only ever used in place or by reference.
    CZulBufferManager(const CZulBufferManager&) = delete;
    CZulBufferManager& operator=(const CZulBufferManager&) = delete;
    ~CZulBufferManager();

    // Definitions collected by the script reader.
    CZulTypeDefs& StructTypeDefs() { return mStructTypeDefs; }
    std::vector<CZulDef>& RootStructDefs() { return mRootStructDefs; }
    std::vector<CZulDef>& MidiStructDefs() { return mMidiStructDefs; }
    // The MIDI side installs the maker of its MIDI structs.
    void SetMidiStructFactory(CMidiStructFactory factory) { mMidiStructFactory = std::move(factory); }

    bool Create(IZulViewManager* views, CZulResourceManager* resources);
    bool StructDefToStruct(CZulStruct::EType kind, const CZulDef& def, CZulStructs& out, const CZulAddress& address);
    void Initialize();

    void SetMonitorOut(CZulTextOut* out) { mMonitorOut = out; }
    CZulTextOut* GetMonitorOut() const { return mMonitorOut; }
    CZulResourceManager* GetResourceManager() const { return mResourceManager; }
    IZulViewManager* GetViewManager() const { return mViewManager; }
    CZulBufferHandlers& Handlers() { return mHandlers; }
    // Leaf data bytes of every tree together; a leaf that would pass the limit is refused.
    static constexpr std::size_t kMaxDataBytes = 64u << 20;
    // The limit kMaxDataBytes works out as 64 << 20 = 67,108,864 bytes.
    bool ReserveDataBytes(std::size_t bytes);
    CZulValueSpecs& ValueSpecs() { return mValueSpecs; }
    CZulStructSpecs& StructSpecs() { return mStructSpecs; }
    const CZulStructs& GetRootStructs() const { return mRootStructs; }
    const CZulStructs& GetMidiStructs() const { return mMidiStructs; }

    bool NameToValue(const CZulName& name, CZulValue*& value) const;
    bool NameToStruct(const CZulName& name, CZulStruct*& found) const;
    // All three lookups are redeclared here because a lone new CZulStruct* overload would hide the
    // interface's overloads in this class.
    bool NameToStruct(const CZulName& name, IZulRootStruct*& root) const override;
    bool NameToStruct(const CZulName& name, IZulMidiStruct*& midi) const override;

    void AddToModifiedValues(CZulValue* value);
    void AddToModifiedValues(std::vector<CZulValue*>& values);
    void AddToUnsentModifiedValues(CZulValue* value);
    void ClearModifiedValues() override;
    const std::vector<CZulValue*>& GetModifiedValues() const { return mModifiedValues; }

    void ModifyValueInteger(CZulValue* value, long n);
    void ModifyValueIndex(CZulValue* value, long index);
    void ModifyValueString(CZulValue* value, const std::string& text);
    void ModifyValueIntegers(CZulValue* value, const std::vector<long>& list);
    // CIntegerChanges holds pairs of a value pointer and a new integer, as the effect swapper
    // reads them, so a whole batch arrives in one call.
    void ModifyValueInteger(const IZulBufferHandler::CIntegerChanges& changes);
    void ModifyValueString(const IZulBufferHandler::CStringChanges& changes);
    void ModifyValueIntegers(const IZulBufferHandler::CIntegersChanges& changes);
    bool ModifyStruct(CZulStruct* s, const std::vector<unsigned char>& bytes);
    void RevertValueToDefault(CZulValue* value);
    void RevertValueToDefault(std::vector<CZulValue*>& values);
    void RevertStructToDefault(CZulStruct* s);

    bool SendMessage();
    bool ReceiveMessage(std::vector<CZulValue*>& values);
    void UpdateView() const override;
    bool CreateLatestMessageOperator(const IZulMidiOut& out, const CZulName& name) override;
    bool ReadData(CZulStruct* s, std::istream& in);

    void Dump(CZulTextOut& out) const;
    void DumpAbsoluteName(CZulTextOut& out) const;

private:
    void MarkModified(CZulValue* value);
    // The format string is argument 2 and the variadic arguments start at 3, because the hidden
    // this is argument 1; this lets the compiler check printf-style calls.
    void Report(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    bool BuildStruct(CZulStruct::EType kind, const CZulDef& def, CZulStructs& out,
                     const CZulAddress& address, std::vector<std::string>& typeStack);

    CZulTypeDefs mStructTypeDefs;
    std::vector<CZulDef> mRootStructDefs;
    CZulStructSpecs mStructSpecs;
    CZulValueSpecs mValueSpecs;
    CZulStructs mRootStructs;
    std::vector<CZulDef> mMidiStructDefs;
    CZulStructs mMidiStructs;
    // The vector keeps insertion order, while the set keeps each value pointer at most once,
    // ordered by address.
    std::vector<CZulValue*> mModifiedValues;
    std::set<CZulValue*> mUnsentValues;
    CZulBufferHandlers mHandlers;
    // These pointers start null, and their getters return null until they are set; only the
    // monitor output has a setter here.
    IZulViewManager* mViewManager = nullptr;
    CZulResourceManager* mResourceManager = nullptr;
    CZulTextOut* mMonitorOut = nullptr;
    CZulLatestMessageOperators mLatestMessageOperators;
    CMidiStructFactory mMidiStructFactory;
    std::size_t mBuiltStructs = 0;
    std::size_t mDataBytes = 0;
};

// Returns the manager by reference, so it cannot yield null, unlike CZulBuffer::sBufferManager,
// which the operations check before use.
CZulBufferManager& BufferManager();
