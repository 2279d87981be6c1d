/*
 * Edits a value shown as a decimal. Reading takes decimalDivision. When it is at least 2, Create
 * builds one text per index of the first value's range, the integer divided by the division, and
 * makes that table the string table.
 */
#include "General/Com/Controls/DecimalEditControl.h"

#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <vector>

const std::string& CDecimalEditControl::Type()
{
    static const std::string sType = "decimalEdit";
    return sType;
}

bool CDecimalEditControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulPopEditControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName != "decimalDivision") {
            ++it;
            continue;
        }
        long division = 0;
        if (!ParseString(it->mContent, division)) {
            return Report(FormatString("%s is invalid for %s. : %s : %s\n", it->mName.c_str(), GetType().c_str(),
                                       GetAbsoluteName().c_str(), it->mContent.c_str()));
        }
        mDivision = static_cast<std::int32_t>(division);
        it = elements.erase(it);
    }
    return true;
}

std::string CDecimalEditControl::FormatDecimal(long integer, long division)
{
    const double number = static_cast<double>(integer) / static_cast<double>(division);
    // Decimals follow the division: up to 10 gives one, up to 100 two, up to 1000 three, and
    // anything larger uses %f's six. For example, 125 with division 100 gives "1.25".
    const char* format = division <= 10 ? "%.1f" : division <= 100 ? "%.2f" : division <= 1000 ? "%.3f" : "%f";
    return FormatString(format, number);
}

bool CDecimalEditControl::Create(CZulPanel* parent)
{
    if (!CZulPopEditControl::Create(parent)) {
        return false;
    }
    // A division below 2, including the default 0, keeps the base texts.
    if (mDivision < 2) {
        return true;
    }
    const CZulValue* value = Value(0);
    if (value == nullptr || value->Spec() == nullptr) {
        // Create fails without a first value or its spec.
        return false;
    }
    const CZulValueSpec& spec = *value->Spec();
    std::vector<std::string> texts;
    const long range = spec.GetIndexRange();
    // A range of zero or less gives an empty table.
    texts.reserve(static_cast<std::size_t>(range > 0 ? range : 0));
    for (long i = 0; i < range; ++i) {
        texts.push_back(FormatDecimal(spec.ConvertIndexToInteger(i), mDivision));
    }
    mDecimalTable.SetElements(std::move(texts));
    mStringTable = &mDecimalTable;
    return true;
}
