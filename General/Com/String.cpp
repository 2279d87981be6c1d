#include "General/Com/String.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace U {

namespace {

// The "%li" reading of the toolkit: blanks, an optional minus, then scanf's integer forms.
bool ReadLong(const char* text, long* value)
{
    if (text == nullptr) {
        return false;
    }
    while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    long read = 0;
    if (std::sscanf(text, "%li", &read) != 1) {
        return false;
    }
    if (value != nullptr) {
        *value = negative ? -read : read;
    }
    return true;
}

} // namespace

long ToLong(const char* text)
{
    if (text == nullptr) {
        return 0;
    }
    while (*text == '0') {
        ++text;
    }
    long value = 0;
    return ReadLong(text, &value) ? value : 0;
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
