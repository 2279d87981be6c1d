#pragma once
// The script's "decimalEdit": a pop-up edit for an integer value shown and typed as a decimal
// number, the integer divided by a fixed division. Its texts are formatted and read in the "C"
// numeric locale, which the host keeps.

#include "GE/Zul/Control/ZulPopEditControl.h"
#include "GE/Zul/FrameWork/ZulTable.h"

#include <cstdint>
#include <string>

class CDecimalEditControl : public CZulPopEditControl {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    const std::string& GetType() const override { return Type(); }

    // The text of one integer of the value: one decimal up to a division of 10, two up to 100,
    // three up to 1000, six above.
    static std::string FormatDecimal(long integer, long division);

private:
    CZulStringTable mDecimalTable;
    std::int32_t mDivision = 0;
};
