/*
 * Implements the decimal edit. Conversion reads the division value and precision, Create demands
 * an integer value at reference 0, UpdateCache turns that integer into text, and SetValueText
 * turns typed text back into an integer. Display and input use the same mapping in opposite
 * directions: shown = (integer + offset) / division, and integer = trunc(division × typed) −
 * offset.
 */
#include "GE/Zul/Control/ZulEditDoubleControl.h"

#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// More digits than a double holds only lengthen the text.
constexpr int kMaxPrecision = 32;

} // namespace

const std::string& CZulEditDoubleControl::Type()
{
    static const std::string sType = "editDouble";
    return sType;
}

bool CZulEditDoubleControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulPopEditControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    // Each recognized entry is erased from the list, and every other entry is stepped over and
    // kept.
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& text = it->mContent;
        if (it->mName == "divisionValue") {
            long division = 0;
            if (!ParseString(text, division) || division == 0) {
                return Report(FormatString("%s divisionValue is invalid. : %s\n", mName.c_str(), text.c_str()));
            }
            mDivisionValue = static_cast<std::int32_t>(division);
            // The cast to 32 bits can turn a nonzero long, such as 4294967296, into 0, so the
            // stored value is checked again; this keeps UpdateCache from dividing by zero.
            if (mDivisionValue == 0) {
                return Report(FormatString("%s divisionValue is invalid. : %s\n", mName.c_str(), text.c_str()));
            }
        } else if (it->mName == "precision") {
            long precision = 0;
            if (!ParseString(text, precision)) {
                return Report(FormatString("%s precision is invalid. : %s\n", mName.c_str(), text.c_str()));
            }
            // Values below -1 become -1, which UpdateCache shows with 6 digits.
            mPrecision = static_cast<std::int32_t>(std::clamp(precision, -1L, 0x7FFFFFFFL));
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    return true;
}

bool CZulEditDoubleControl::Create(CZulPanel* parent)
{
    if (!CZulPopEditControl::Create(parent)) {
        return Report("Unable to create edit double control.\n");
    }
    const CZulValue* value = Value(0);
    if (value == nullptr) {
        return Report("There is no value reference.\n");
    }
    if (value->GetType() != CZulValue::KindInteger) {
        return Report("value type is not integer.\n");
    }
    return true;
}

void CZulEditDoubleControl::UpdateCache()
{
    const CZulValue* value = Value(0);
    if (value == nullptr) {
        return;
    }
    const double shown =
        static_cast<double>(value->GetInteger() + static_cast<long>(mOffsetValue)) / static_cast<double>(mDivisionValue);
    const int precision = mPrecision < 0 ? 6 : std::min<int>(mPrecision, kMaxPrecision);
    mText = FormatString("%.*f", precision, shown);
}

void CZulEditDoubleControl::SetValueText(const std::string& text)
{
    CZulValue* value = Value(0);
    CZulBufferManager* buffers = GetBufferManager();
    if (value == nullptr || value->Spec() == nullptr || buffers == nullptr) {
        return;
    }
    // The bounds are ordered first, so a spec whose mLower is above mUpper still clamps correctly.
    const long lower = std::min<long>(value->Spec()->mLower, value->Spec()->mUpper);
    const long upper = std::max<long>(value->Spec()->mLower, value->Spec()->mUpper);
    double d = 0.0;
    // Text that does not parse as a finite number sets the value to mLower, clamped into range.
    long v = value->Spec()->mLower;
    // NaN and infinities are not numbers a value can take.
    if (std::sscanf(text.c_str(), "%lf", &d) == 1 && std::isfinite(d)) {
        // Typed 1.257 with division 100 gives 125.7, truncated toward zero to 125; the ±4e15 limit
        // keeps the cast to long in range.
        const double scaled = std::trunc(static_cast<double>(mDivisionValue) * d);
        const double limited = std::clamp(scaled, -4.0e15, 4.0e15);
        v = static_cast<long>(limited) - static_cast<long>(mOffsetValue);
    }
    buffers->ModifyValueInteger(value, std::clamp(v, lower, upper));
    buffers->SendMessage();
    buffers->UpdateView();
    buffers->ClearModifiedValues();
}
