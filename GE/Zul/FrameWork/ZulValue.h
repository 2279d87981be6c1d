#pragma once
// A parameter of the framework: a typed window onto a few bytes of its leaf struct's data,
// described by a spec shared by every value with the same description.

#include "GE/Zul/FrameWork/ZulAddress.h"
#include "GE/Zul/FrameWork/ZulBuffer.h"
#include "GE/Zul/FrameWork/ZulDef.h"
#include "GE/Zul/FrameWork/ZulName.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CZulIntegerTable;

class CZulValueSpec {
public:
    enum EType {
        TypeInt1x7 = 0,
        TypeInt2x7 = 1,
        TypeInt3x7 = 2,
        TypeInt5x7 = 3,
        TypeInt2x4 = 4,
        TypeInt3x4 = 5,
        TypeInt4x4 = 6,
        TypeString = 7,
        TypeIntegers = 8,
        TypeUnknown = 9,
    };

    long ConvertIndexToInteger(long index) const;
    long ConvertIntegerToIndex(long integer) const;
    long GetIndexRange() const;
    long GetDefaultIndex() const { return ConvertIntegerToIndex(mDefault); }
    bool IsInteger() const { return mType <= TypeInt4x4; }

    static EType ToType(const std::string& text);
    static CZulAddress ToValidSize(EType type);

    bool operator<(const CZulValueSpec& other) const;

    CZulName mName;
    CZulAddressRange mRange;
    EType mType = TypeInt1x7;
    std::int32_t mLower = 0;
    std::int32_t mUpper = 127;
    std::int32_t mDefault = 64;
    std::string mDefaultText;
    const CZulIntegerTable* mNumberTable = nullptr;
};

// Interns value specs so that array elements share one.
class CZulValueSpecs {
public:
    // The equal spec already held, or the offered one (then owned here). An offered spec that
    // was not taken stays with the caller.
    const CZulValueSpec* Insert(std::unique_ptr<CZulValueSpec>& spec);
    void Initialize();
    std::size_t GetCount() const { return mSpecs.size(); }

private:
    struct CLess {
        bool operator()(const CZulValueSpec* a, const CZulValueSpec* b) const { return *a < *b; }
    };
    std::vector<std::unique_ptr<CZulValueSpec>> mSpecs;
    std::set<const CZulValueSpec*, CLess> mSet;
};

// Signed parameter offsets ("S" suffix) and the number readers of value definitions.
void ConvertSignedToUnsigned(CZulValueSpec::EType type, long& value);
bool ParseString(CZulValueSpec::EType type, const std::string& text, long& value);
bool ParseString(CZulValueSpec::EType type, const std::string& text, long& lower, long& upper);

class CZulValue : public CZulBuffer {
public:
    enum EKind { KindInteger = 0, KindString = 1, KindIntegers = 2 };

    CZulValue() = default;
    CZulValue(const CZulValue&) = default;
    CZulValue& operator=(const CZulValue&) = default;

    const CZulName& GetName() const override;
    const CZulAddressRange& GetAddressRange() const override;
    const CZulStruct* GetParentStruct() const override;
    CZulStruct* ParentStruct() const override;
    bool Create(CZulStruct* parent) override;
    void Dump(CZulTextOut& out) const override;
    void DumpAbsoluteName(CZulTextOut& out) const override;

    virtual const CZulValueSpec* Spec() const { return mSpec; }
    virtual int GetType() const;
    // Direct setters store what they are given; C setters clamp to the value spec's bounds.
    virtual void SetIntegerDirect(long value);
    virtual void SetIntegerC(long value);
    virtual long GetInteger() const;
    virtual void SetIndexDirect(long index);
    virtual void SetIndexC(long index);
    virtual long GetIndex() const;
    virtual void SetStringDirect(const std::string& text);
    virtual void SetStringC(const std::string& text);
    virtual std::string GetString() const;
    virtual void SetIntegers(const std::vector<long>& values);
    virtual std::vector<long> GetIntegers() const;
    virtual bool SendMessageDirect();
    virtual void RevertToDefaultDirect();

    // Reads a value definition of the script into a shared spec.
    bool ConvertFromElementDefs(const std::string& type, CZulElementDefs& elements, const CZulAddress& defaultAddress);
    void SetSpec(const CZulValueSpec* spec) { mSpec = spec; }
    const unsigned char* GetData() const { return mData; }

private:
    std::size_t GetSize() const;

    CZulStruct* mParent = nullptr;
    unsigned char* mData = nullptr;
    const CZulValueSpec* mSpec = nullptr;
};
