/*
 * Named resources built from script definitions, the name-keyed maps that own them and the manager
 * that fills those maps. Loading code fills the manager's definition lists and Create turns them
 * into resources. The Find methods then answer non-owning pointers by name. The host supplies a
 * factory for the platform-dependent kinds.
 */
#pragma once
// The script's named resources (bitmaps, text writers, string and number tables), the maps
// that hold them and the manager that builds them once at framework creation.

#include "GE/Zul/FrameWork/ZulDef.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CZulResourceManager;
class CZulTextOut;
class CZulTextWriter;
class CZulGraphDrawer;
class CZulStateBitmap;
class CZulStringTable;
class CZulIntegerTable;

// Base of every resource: a name plus conversion to and from element definitions; not copyable.
class CZulResource {
public:
    CZulResource() = default;
    CZulResource(const CZulResource&) = delete;
    CZulResource& operator=(const CZulResource&) = delete;
    virtual ~CZulResource() = default;

    // Takes the "name" elements (the last wins); leaves every other element.
    virtual bool ConvertFromElementDefs(CZulElementDefs& elements);
    // Appends one "name" element holding the current name.
    virtual bool ConvertToElementDefs(CZulElementDefs& elements) const;

    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }

    static CZulTextOut* GetMonitorOut();
    // Set by CZulResourceManager::Create and cleared by that manager's destructor; GetMonitorOut
    // goes through it and answers null while it is unset.
    static CZulResourceManager* sResourceManager;

private:
    std::string mName;
};

// Owns its resources in a std::map, so iteration runs in name order.
template <class T> class CZulResources {
public:
    virtual ~CZulResources() = default;

    // Keeps the first resource of a name.
    bool Add(const std::string& name, std::unique_ptr<T> resource)
    {
        // Answers false for a name already present, and the passed resource is then not stored.
        return mMap.emplace(name, std::move(resource)).second;
    }
    // The pointer stays owned by the map and is no longer valid after Initialize.
    T* Find(const std::string& name) const
    {
        const auto it = mMap.find(name);
        return it == mMap.end() ? nullptr : it->second.get();
    }
    void Initialize() { mMap.clear(); }
    std::size_t size() const { return mMap.size(); }
    auto begin() const { return mMap.begin(); }
    auto end() const { return mMap.end(); }

private:
    std::map<std::string, std::unique_ptr<T>> mMap;
};

// The host's maker of platform text writers and graph drawers.
class IZulResourceFactory {
public:
    virtual ~IZulResourceFactory() = default;
    virtual std::unique_ptr<CZulTextWriter> CreateTextWriter() const = 0;
    virtual std::unique_ptr<CZulGraphDrawer> CreateGraphDrawer() const = 0;
};

// Expects the definition lists filled and the factory set before Create. The Find methods answer
// null for names never created, and for all names after Initialize.
class CZulResourceManager {
public:
    CZulResourceManager();
    CZulResourceManager(const CZulResourceManager&) = delete;
    CZulResourceManager& operator=(const CZulResourceManager&) = delete;
    ~CZulResourceManager();

    bool Create();
    void Initialize();
    void Dump(CZulTextOut& out) const;

    void SetFactory(std::unique_ptr<IZulResourceFactory> factory);
    IZulResourceFactory* GetFactory() const { return mFactory.get(); }
    void SetMonitorOut(CZulTextOut* out) { mMonitorOut = out; }
    CZulTextOut* GetMonitorOut() const { return mMonitorOut; }

    // Mutable so loading code can append definitions; Create empties them only on success.
    std::vector<CZulDef>& BitmapDefs() { return mBitmapDefs; }
    std::vector<CZulDef>& TextWriterDefs() { return mTextWriterDefs; }
    std::vector<CZulDef>& StringTableDefs() { return mStringTableDefs; }
    std::vector<CZulDef>& NumberTableDefs() { return mNumberTableDefs; }

    const CZulResources<CZulStateBitmap>& Bitmaps() const { return mBitmaps; }
    const CZulResources<CZulTextWriter>& TextWriters() const { return mTextWriters; }
    const CZulResources<CZulStringTable>& StringTables() const { return mStringTables; }
    const CZulResources<CZulIntegerTable>& NumberTables() const { return mNumberTables; }

    CZulStateBitmap* FindBitmap(const std::string& name) const { return mBitmaps.Find(name); }
    CZulTextWriter* FindTextWriter(const std::string& name) const { return mTextWriters.Find(name); }
    CZulStringTable* FindStringTable(const std::string& name) const { return mStringTables.Find(name); }
    CZulIntegerTable* FindNumberTable(const std::string& name) const { return mNumberTables.Find(name); }

private:
    std::vector<CZulDef> mBitmapDefs;
    CZulResources<CZulStateBitmap> mBitmaps;
    std::vector<CZulDef> mTextWriterDefs;
    CZulResources<CZulTextWriter> mTextWriters;
    std::vector<CZulDef> mStringTableDefs;
    CZulResources<CZulStringTable> mStringTables;
    std::vector<CZulDef> mNumberTableDefs;
    CZulResources<CZulIntegerTable> mNumberTables;
    // Create needs it only when text writer definitions exist.
    std::unique_ptr<IZulResourceFactory> mFactory;
    // Passed on to resources but never deleted by the manager.
    CZulTextOut* mMonitorOut = nullptr;
};
