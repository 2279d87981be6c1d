/*
 * Parses decimal text into a long and matches a CString's text against a prefix.
 */
#include "General/Com/String.h"

#include "Library/GT/Com/FormatString.h"

#include <cstring>

namespace U {


long ToLong(const char* text)
{
    if (text == nullptr) {
        return 0;
    }
    while (*text == '0') {
        ++text;
    }
    long value = 0;
    // Null text, or text that GT::ToLong cannot parse, gives 0.
    return GT::ToLong(text, &value) ? value : 0;
}

bool CString::IsEqualPrefix(const std::string& prefix) const
{
    const std::size_t length = std::strlen(prefix.c_str());
    if (length != prefix.size() || length > mText.size()) {
        return false;
    }
    return mText.compare(0, length, prefix) == 0;
}

} // namespace U
