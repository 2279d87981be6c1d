#pragma once
// Splits a text into fields at a separator character or at separator strings.
// A quoted part ("...") and a backslash-escaped quote or backslash never end a
// field; quotes and backslashes stay in the fields as they are.

#include <memory>
#include <string>
#include <vector>

namespace GT {

class CStringField {
public:
    CStringField(const char* text, char separator, bool merge = false);
    CStringField(const std::string& text, char separator, bool merge = false);
    CStringField(const char* text, const std::vector<std::string>& separators, bool merge = false);
    CStringField(const std::string& text, const std::vector<std::string>& separators, bool merge = false);
    CStringField(const char* text, const std::vector<char>& separators, bool merge = false);
    CStringField(const std::string& text, const std::vector<char>& separators, bool merge = false);
    CStringField(const char* text, const std::string& separator, bool merge = false);
    CStringField(const std::string& text, const std::string& separator, bool merge = false);

    CStringField(const CStringField&) = delete;
    CStringField& operator=(const CStringField&) = delete;

    // merge: a run of adjacent separators counts as one.
    void SetSeparator(char separator, bool merge = false);
    void SetSeparator(const std::vector<std::string>& separators, bool merge = false);
    void SetSeparator(const std::vector<char>& separators, bool merge = false);
    void SetSeparator(const std::string& separator, bool merge = false);

    // A null text parses as the empty text, which gives one empty field.
    void Parse(const char* text);
    void Parse(const std::string& text);

    int GetCount() const { return static_cast<int>(mFields.size()); }
    // Field i, or def when i is outside the fields. Valid until the next Parse.
    const char* Get(int i, const char* def) const;

    // Length of the separator starting at p; 0 when none does.
    int GetSeparatorLength(const char* p) const;

private:
    // -1 (byte 0xFF) selects the separator strings.
    static constexpr signed char kUseStrings = -1;

    std::unique_ptr<char[]> mBuffer;
    std::vector<const char*> mFields;
    signed char mSeparator = kUseStrings;
    std::vector<std::string> mSeparators;
    bool mJoinSeparator = false;
};

} // namespace GT
