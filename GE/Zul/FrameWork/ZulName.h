#pragma once
// A dotted name ("vs.common.tempo"): the names of nested structs, values or views joined by ".".

#include <string>

class CZulName : public std::string {
public:
    CZulName() = default;
    CZulName(const std::string& text) : std::string(text) {}
    CZulName(const char* text) : std::string(text) {}

    // Whether this name lies at or below the prefix; rest is what follows "prefix.".
    bool GetRelativeName(const CZulName& prefix, CZulName& rest) const;
    // count parts from part start (0-based); count -1 takes the rest.
    CZulName GetSubName(int start, int count) const;
};
