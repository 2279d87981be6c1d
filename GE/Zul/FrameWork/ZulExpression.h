#pragma once
// A small integer formula of the script in comma-separated postfix ("a,b,+"), evaluated on a
// stack of signed 32-bit integers. Value names are bound through value references.

#include <string>

class CZulValueRefs;

class CZulExpression {
public:
    CZulExpression() = default;
    explicit CZulExpression(const std::string& text) : mText(text) {}

    // Binds every value name the list does not hold yet (appending the new references).
    bool EvaluateFirst(long& result, CZulValueRefs& refs) const;
    // Uses only the references already in the list.
    bool Evaluate(long& result, const CZulValueRefs& refs) const;
    bool Evaluate(long& result, CZulValueRefs& refs, bool bind) const;

    const std::string& GetText() const { return mText; }

private:
    std::string mText;
};
