#pragma once
// The edit of an integer value shown as a decimal number: the integer (plus the offset value)
// divided by a fixed division value, with a fixed number of digits after the point.

#include "GE/Zul/Control/ZulPopEditControl.h"

#include <cstdint>
#include <string>

class CZulEditDoubleControl : public CZulPopEditControl {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }
    void SetValueText(const std::string& text) override;

private:
    std::int32_t mPrecision = 0;
    std::int32_t mDivisionValue = 1;
};
