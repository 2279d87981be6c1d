/*
 * Reads and writes the script's table resources as element definitions. Each "table" element is
 * parsed, appended to the table and removed from the list, and other elements are left in place.
 * Writing back emits a single "table" element holding every entry. String tables also map a
 * numeric text to a bounding index.
 */
#include "GE/Zul/FrameWork/ZulTable.h"

#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"
#include "Library/GT/Com/FormatString.h"

#include <algorithm>
#include <cstdlib>

bool CZulStringTable::ConvertFromElementDefs(CZulElementDefs& elements)
{
    // The base conversion runs first. erase returns the next iterator, so no element is skipped,
    // and several table elements are joined in order.
    CZulResource::ConvertFromElementDefs(elements);
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName != "table") {
            ++it;
            continue;
        }
        std::vector<std::string> items;
        ParseStringWithEscape(GT::ReplaceXmlToText(it->mContent), items);
        mElements.insert(mElements.end(), items.begin(), items.end());
        it = elements.erase(it);
    }
    if (mElements.empty()) {
        if (CZulTextOut* out = GetMonitorOut()) {
            out->Write("String table %s has no element.\n", GetName().c_str());
        }
        return false;
    }
    return true;
}

bool CZulStringTable::ConvertToElementDefs(CZulElementDefs& elements) const
{
    CZulResource::ConvertToElementDefs(elements);
    std::string content;
    for (std::size_t i = 0; i < mElements.size(); ++i) {
        if (i > 0) {
            // Entries are joined with a comma and a space. Inside an entry a backslash is doubled
            // and a comma becomes \c, so the entry a,b is written as a\cb.
            content += ", ";
        }
        for (char c : mElements[i]) {
            if (c == '\\') {
                content += "\\\\";
            } else if (c == ',') {
                content += "\\c";
            } else {
                content += c;
            }
        }
    }
    elements.emplace_back("table", content);
    return true;
}

namespace {

// Reads the number in a text after dropping everything but digits, points and minus signs.
bool NumericValue(const std::string& text, double& value)
{
    std::string digits;
    for (char c : text) {
        if ((c >= '0' && c <= '9') || c == '.' || c == '-') {
            digits += c;
        }
    }
    if (digits.empty()) {
        return false;
    }
    char* end = nullptr;
    const double v = std::strtod(digits.c_str(), &end);
    if (end == digits.c_str()) {
        return false;
    }
    value = v;
    return true;
}

struct CNumericStringLess {
    bool operator()(const std::string& a, const std::string& b) const
    {
        double x = 0;
        double y = 0;
        if (!NumericValue(a, x)) {
            return true;
        }
        if (!NumericValue(b, y)) {
            return false;
        }
        return x < y;
    }
};

} // namespace

long CZulStringTable::NumericStringToBoundInteger(const std::string& text) const
{
    // upper_bound assumes mElements is sorted by numeric value, and finds the first element
    // greater than the text; stepping back one gives the last element not greater. With
    // "1","5","10" and text "7" it stops at index 2 and returns 1. Text "20" returns 2, and text
    // "0" stays 0 rather than going to -1.
    const auto it = std::upper_bound(mElements.begin(), mElements.end(), text, CNumericStringLess());
    long position = static_cast<long>(it - mElements.begin());
    if (position > 0) {
        --position;
    }
    return position;
}

bool CZulIntegerTable::ConvertFromElementDefs(CZulElementDefs& elements)
{
    CZulResource::ConvertFromElementDefs(elements);
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName != "table") {
            ++it;
            continue;
        }
        std::vector<long> numbers;
        // One invalid element empties the whole table, including entries from earlier table
        // elements, and only the first 400 characters of its content are shown. Elements erased
        // before the failure stay erased.
        if (!ParseString(it->mContent, numbers)) {
            std::string shown = it->mContent;
            if (shown.size() > 400) {
                shown.resize(400);
            }
            if (CZulTextOut* out = GetMonitorOut()) {
                out->Write("Number table has invalid element. : %s\n", shown.c_str());
            }
            mElements.clear();
            return false;
        }
        mElements.insert(mElements.end(), numbers.begin(), numbers.end());
        it = elements.erase(it);
    }
    if (mElements.empty()) {
        if (CZulTextOut* out = GetMonitorOut()) {
            out->Write("Number table %s has no element.\n", GetName().c_str());
        }
        return false;
    }
    return true;
}

bool CZulIntegerTable::ConvertToElementDefs(CZulElementDefs& elements) const
{
    CZulResource::ConvertToElementDefs(elements);
    std::string content;
    for (std::size_t i = 0; i < mElements.size(); ++i) {
        if (i > 0) {
            // Numbers are joined by a bare comma, unlike the string table's comma and space.
            content += ",";
        }
        content += FormatString("%ld", mElements[i]);
    }
    elements.emplace_back("table", content);
    return true;
}
