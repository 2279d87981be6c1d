#pragma once
// Pull reader of the script's tags: hands out one tag at a time and, on request, the raw
// content up to that tag's matching close tag. Works on bytes (the script is Shift_JIS);
// knows tags, contents and comments and nothing else of XML.

#include <istream>
#include <string>

class CScriptParser {
public:
    explicit CScriptParser(std::istream& in) : mIn(in) {}

    // The next tag text; empty when the input has no further tag.
    const std::string& GetTag(std::string& tag);
    // The raw content up to the close tag matching the last tag, comments removed.
    const std::string& GetContent(std::string& content);
    bool ReadChar(char& c);

private:
    std::istream& mIn;
    std::string mLastTag;
};
