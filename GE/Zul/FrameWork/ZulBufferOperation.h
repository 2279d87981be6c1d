#pragma once
// A depth-first walk over a struct tree with a visitor, and three ready-made change hooks of
// the buffer manager: the effect swapper (one parameter block per selector value), the fade
// range clipper (lower/upper pairs kept in order) and the buffer synchronizer (a change
// mirrored into structs of the same layout). The editor registers none of the hooks.

#include "GE/Zul/FrameWork/ZulBuffer.h"

#include <cstdint>
#include <map>
#include <vector>

class CZulStruct;
class CZulValue;
class CZulStringTable;
class CZulAddressRange;

class CZulBufferOperation {
public:
    class IVisitor {
    public:
        virtual ~IVisitor() = default;
        virtual void Visit(CZulStruct& s) = 0;
        virtual void Leave(CZulStruct& s) = 0;
    };

    static void Traverse(CZulStruct& root, IVisitor& visitor);
};

class CZulEffectSwapper : public IZulBufferHandler {
public:
    struct CSwapStruct {
        CZulStruct* mStruct = nullptr;
        std::int32_t mBufferId = 0;
        std::int32_t mOffset = 0;
    };
    using CBlocks = std::vector<std::vector<unsigned char>>;

    bool HandlePreSet(const CIntegerChanges& changes) override;
    using IZulBufferHandler::HandlePreSet;

    void RegisterSwapStruct(CZulValue& selector, CZulStruct& swapped, int bufferId, long offset);
    long InitializeSwapBuffer(int bufferId, const CZulStringTable& table, CZulStruct* swapped);
    static long InitializeSwapBuffer(CZulStruct* swapped, long offset, const CZulStringTable& table, CBlocks& blocks);
    std::vector<unsigned char>* SpecifySwapBuffer(int bufferId, int index);
    bool Store(const CSwapStruct& swap, int index);
    bool Restore(const CSwapStruct& swap, int index);

private:
    std::map<CZulValue*, CSwapStruct> mSwapStructs;
    std::map<std::int32_t, CBlocks> mSwapBuffers;
};

class CZulFadeRangeClipper : public IZulBufferHandler {
public:
    struct CRange {
        CZulValue* mLower;
        CZulValue* mUpper;
    };

    bool HandlePostSet(const std::vector<CZulValue*>& values) override;
    void Register(CZulValue* lower, CZulValue* upper) { mRanges.push_back({lower, upper}); }

private:
    std::vector<CRange> mRanges;
    bool mSorted = false;
};

class CZulBufferSynchronizer : public IZulBufferHandler {
public:
    struct CSegment {
        CZulStruct* mStruct;
        unsigned char* mFirst;
        unsigned char* mEnd;
    };

    bool HandlePostSet(const std::vector<CZulValue*>& values) override;
    void Register(CZulStruct& s);
    void Register(CZulStruct& s, const CZulAddressRange& range);
    void SetLinkMask(CZulValue* mask) { mLinkMask = mask; }

private:
    std::vector<CSegment> mSegments;
    CZulValue* mLinkMask = nullptr;
};
