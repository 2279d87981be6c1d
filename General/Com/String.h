#pragma once
// Small text helpers of the editor's utility namespace that the rhythm data rests on.

#include <string>

namespace U {

// Reads a decimal number; leading zeros never make it octal ("010" is ten).
long ToLong(const char* text);

// One text value with prefix matching, as the preset library names its patterns.
class CString {
public:
    CString() = default;
    explicit CString(std::string text) : mText(std::move(text)) {}
    virtual ~CString() = default;

    const std::string& GetText() const { return mText; }
    void SetText(const std::string& text) { mText = text; }

    // A prefix holding a NUL never matches: the compared length stops at the NUL but the
    // compared part must still be the whole prefix.
    bool IsEqualPrefix(const std::string& prefix) const;

private:
    std::string mText;
};

} // namespace U
