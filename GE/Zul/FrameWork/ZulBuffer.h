#pragma once
// The common base of everything in the parameter tree (structs and values): name, place under
// a parent struct and relative address range, and from them absolute name and range.

#include "GE/Zul/FrameWork/ZulAddress.h"
#include "GE/Zul/FrameWork/ZulName.h"

#include <istream>
#include <string>
#include <utility>
#include <vector>

class CZulStruct;
class CZulRootStruct;
class CZulLeafStruct;
class CZulValue;
class CZulTextOut;
class CZulBufferManager;
class CZulResourceManager;
class IZulRootStruct;

class CZulBuffer {
public:
    virtual ~CZulBuffer() = default;

    virtual const CZulName& GetName() const = 0;
    virtual const CZulAddressRange& GetAddressRange() const = 0;
    virtual const CZulStruct* GetParentStruct() const = 0;
    virtual CZulStruct* ParentStruct() const = 0;
    virtual bool Create(CZulStruct* parent) = 0;
    virtual void Dump(CZulTextOut& out) const;
    virtual void DumpAbsoluteName(CZulTextOut& out) const;

    // The struct at the top of the tree; a node without parent is its own root.
    const CZulBuffer* RootStruct() const;
    IZulRootStruct* GetRootStruct() const;
    CZulName GetAbsoluteName() const;
    CZulAddressRange GetAbsoluteAddressRange() const;

    static CZulTextOut* GetMonitorOut();
    static CZulResourceManager* GetResourceManager();

    static CZulBufferManager* sBufferManager;
};

// Change hooks the buffer manager asks before and after every change, read and receive.
class IZulBufferHandler {
public:
    using CIntegerChanges = std::vector<std::pair<CZulValue*, long>>;
    using CStringChanges = std::vector<std::pair<CZulValue*, std::string>>;
    using CIntegersChanges = std::vector<std::pair<CZulValue*, std::vector<long>>>;

    virtual ~IZulBufferHandler() = default;
    // A true answer from a pre-set form vetoes the change.
    virtual bool HandlePreSet(const CIntegerChanges&) { return false; }
    virtual bool HandlePreSet(const CStringChanges&) { return false; }
    virtual bool HandlePreSet(const CIntegersChanges&) { return false; }
    virtual bool HandlePostSet(const std::vector<CZulValue*>&) { return false; }
    // True: the handler has dealt with the leaf; its bytes are not read.
    virtual bool HandlePreRead(CZulLeafStruct&, std::istream&) { return false; }
    virtual bool HandlePostRead(const std::vector<CZulValue*>&) { return false; }
    virtual bool HandlePostReceive(const std::vector<CZulValue*>&) { return false; }

    struct CIdentical {
        const CZulValue* mValue;
        template <class TPair> bool operator()(const TPair& p) const { return p.first == mValue; }
    };
    static bool Find(const CStringChanges& changes, const CZulValue* value, std::pair<CZulValue*, std::string>& out);
    static bool Find(const CIntegerChanges& changes, const CZulValue* value, std::pair<CZulValue*, long>& out);
};

// The chain of hooks, in registration order; it owns them. Every hook is asked, and the chain
// answers true when at least one did.
class CZulBufferHandlers : public IZulBufferHandler, public std::vector<IZulBufferHandler*> {
public:
    CZulBufferHandlers() = default;
    CZulBufferHandlers(const CZulBufferHandlers&) = delete;
    CZulBufferHandlers& operator=(const CZulBufferHandlers&) = delete;
    ~CZulBufferHandlers() override;

    void Initialize();

    bool HandlePreSet(const CIntegerChanges& c) override;
    bool HandlePreSet(const CStringChanges& c) override;
    bool HandlePreSet(const CIntegersChanges& c) override;
    bool HandlePostSet(const std::vector<CZulValue*>& v) override;
    bool HandlePreRead(CZulLeafStruct& leaf, std::istream& in) override;
    bool HandlePostRead(const std::vector<CZulValue*>& v) override;
    bool HandlePostReceive(const std::vector<CZulValue*>& v) override;
};
