#pragma once
// The script's string tables (texts shown by pop-ups and lists) and number tables (the values
// an index stands for).

#include "GE/Zul/FrameWork/ZulResource.h"

#include <string>
#include <vector>

template <class T> class CZulTable : public CZulResource {
public:
    // The element at index, clamped into the table so that no index reads outside it.
    virtual const T& ConvertIntegerToElement(long index) const
    {
        static const T sEmpty{};
        if (mElements.empty()) {
            return sEmpty;
        }
        if (index < 0) {
            index = 0;
        }
        if (index >= static_cast<long>(mElements.size())) {
            index = static_cast<long>(mElements.size()) - 1;
        }
        return mElements[static_cast<std::size_t>(index)];
    }
    // The position of the first equal element; the element count when none is equal.
    virtual long ConvertElementToInteger(const T& element) const
    {
        for (std::size_t i = 0; i < mElements.size(); ++i) {
            if (mElements[i] == element) {
                return static_cast<long>(i);
            }
        }
        return static_cast<long>(mElements.size());
    }
    virtual long GetElementCount() const { return static_cast<long>(mElements.size()); }

    const std::vector<T>& GetElements() const { return mElements; }
    void SetElements(std::vector<T> elements) { mElements = std::move(elements); }

protected:
    std::vector<T> mElements;
};

class CZulStringTable : public CZulTable<std::string> {
public:
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool ConvertToElementDefs(CZulElementDefs& elements) const override;
    // The index of the last element not numerically greater than the text.
    long NumericStringToBoundInteger(const std::string& text) const;
};

class CZulIntegerTable : public CZulTable<long> {
public:
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool ConvertToElementDefs(CZulElementDefs& elements) const override;
};
