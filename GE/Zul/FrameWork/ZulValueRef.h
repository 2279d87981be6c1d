#pragma once
// A view's handle on a value: the name as written (index groups included), the value it
// designates now, and the values its index expressions read, so it can be bound again when
// one of them changes.

#include "GE/Zul/FrameWork/ZulName.h"

#include <string>
#include <vector>

class CZulValue;

class CZulValueRef {
public:
    CZulValueRef() = default;
    explicit CZulValueRef(const CZulName& name) : mName(name) {}

    // Evaluates the index groups, records the dependencies and binds the value.
    bool Associate();

    const CZulName& GetName() const { return mName; }
    CZulValue* GetValue() const { return mValue; }
    const std::vector<CZulValue*>& GetDependencies() const { return mDependencies; }
    bool DependsOn(const CZulValue* value) const;

private:
    CZulName mName;
    CZulValue* mValue = nullptr;
    std::vector<CZulValue*> mDependencies;
};

class CZulValueRefs : public std::vector<CZulValueRef> {
public:
    long GetCount() const { return static_cast<long>(size()); }
    CZulValueRef* Find(const std::string& name);
    const CZulValueRef* Find(const std::string& name) const;
    // Binds each in order; the first failure is reported on the monitor output.
    bool Associate();
};
