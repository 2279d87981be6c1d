#pragma once
// Base of an application's accessor: binds, once, pointers to the values it needs by name,
// through one root struct or through the whole buffer manager.

#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulName.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulStruct.h"

#include <string>

class CZulBufferAccessor {
public:
    virtual ~CZulBufferAccessor() = default;

    void Initialize(CZulRootStruct& root)
    {
        mRootStruct = &root;
        mBufferManager = nullptr;
        ImplementInterface();
    }
    void Initialize(CZulBufferManager& manager)
    {
        mRootStruct = nullptr;
        mBufferManager = &manager;
        ImplementInterface();
    }

    // Binds the name, or the family of names the pattern makes with up to three indexes, into
    // the flat array values[(i * J + j) * K + k]. A name that finds nothing leaves its slot.
    template <class TValue>
    void InitializeAccessor(const std::string& pattern, TValue** values, int countI, int countJ, int countK)
    {
        if (countI <= 0 || countJ <= 0 || countK <= 0) {
            return;
        }
        for (int i = 0; i < countI; ++i) {
            for (int j = 0; j < countJ; ++j) {
                for (int k = 0; k < countK; ++k) {
                    std::string name;
                    if (countI == 1 && countJ == 1 && countK == 1) {
                        name = pattern;
                    } else if (countI == 1 && countJ == 1) {
                        name = FormatString(pattern.c_str(), k);
                    } else if (countI == 1) {
                        name = FormatString(pattern.c_str(), j, k);
                    } else {
                        name = FormatString(pattern.c_str(), i, j, k);
                    }
                    CZulValue* found = nullptr;
                    const bool ok = mRootStruct != nullptr ? mRootStruct->NameToValue(CZulName(name), found)
                                    : mBufferManager != nullptr ? mBufferManager->NameToValue(CZulName(name), found)
                                                                : false;
                    if (ok) {
                        if (auto* typed = dynamic_cast<TValue*>(found)) {
                            values[(i * countJ + j) * countK + k] = typed;
                        }
                    }
                }
            }
        }
    }

protected:
    virtual void ImplementInterface() = 0;

    CZulRootStruct* mRootStruct = nullptr;
    CZulBufferManager* mBufferManager = nullptr;
};
