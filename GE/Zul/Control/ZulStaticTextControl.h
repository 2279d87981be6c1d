#pragma once
// Shows its value as text: a string value, a string-table element or a number, with a unit.

#include "GE/Zul/Control/ZulControl.h"

#include <cstdint>
#include <string>

class CZulTextWriter;
class CZulStringTable;

class CZulStaticTextControl : public CZulControl {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }
    virtual std::string GetText() const { return mText; }

protected:
    CZulTextWriter* mTextWriter = nullptr;
    std::int32_t mOffsetValue = 0;
    CZulStringTable* mStringTable = nullptr;
    std::string mText;
    std::string mUnit;
};

// The element of a string table at the index limited to the table; empty for an empty table.
std::string StringTableElement(const CZulStringTable& table, long index);
