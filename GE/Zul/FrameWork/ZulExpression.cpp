/*
 * Evaluates a comma-separated postfix formula. Tokenize splits the text at commas outside square
 * brackets. Each token is then pushed as a number, pushed as the integer value of a named
 * reference, or applied as an operator to the top of a stack of signed 32-bit integers. Addition,
 * subtraction and multiplication go through unsigned arithmetic so that overflow wraps. The public
 * Evaluate forms share one worker, which differs only in whether unknown names get bound.
 */
#include "GE/Zul/FrameWork/ZulExpression.h"

#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "GE/Zul/FrameWork/ZulValueRef.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Splits at commas at bracket depth zero, skips blanks before a token, trims them after it and
// drops empty tokens; e.g. " a, [x,y] ,+" gives a, [x,y] and +. Fails when the brackets do not
// balance or no token remains.
bool Tokenize(const std::string& text, std::vector<std::string>& tokens)
{
    std::string token;
    int depth = 0;
    bool started = false;
    auto finish = [&]() {
        while (!token.empty() && IsZulBlank(token.back())) {
            token.pop_back();
        }
        if (!token.empty()) {
            tokens.push_back(token);
        }
        token.clear();
        started = false;
    };
    for (char c : text) {
        if (!started) {
            if (IsZulBlank(c)) {
                continue;
            }
            started = true;
        }
        if (c == ',' && depth == 0) {
            finish();
            continue;
        }
        if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        }
        token += c;
    }
    if (depth != 0) {
        return false;
    }
    finish();
    return !tokens.empty();
}

using U = std::uint32_t;
using I = std::int32_t;

// Reinterprets a wrapped unsigned result as signed, modulo 2^32 as C++20 defines the conversion,
// so INT32_MAX + 1 comes back as INT32_MIN.
I Wrap(U v)
{
    return static_cast<I>(v);
}

bool Unary(const std::string& op, I a, I& r)
{
    if (op == "!") {
        r = a == 0 ? 1 : 0;
    } else if (op == "~") {
        r = ~a;
    } else if (op == "@abs") {
        // Negation is done in unsigned: -5 gives 5, and INT32_MIN, which has no positive
        // counterpart, wraps to itself.
        r = a < 0 ? Wrap(U{0} - static_cast<U>(a)) : a;
    } else {
        return false;
    }
    return true;
}

// Answers 0 for an unknown operator, -1 for an operator that cannot be computed, 1 on success.
int Binary(const std::string& op, I a, I b, I& r)
{
    if (op == "+") {
        r = Wrap(static_cast<U>(a) + static_cast<U>(b));
    } else if (op == "-") {
        r = Wrap(static_cast<U>(a) - static_cast<U>(b));
    } else if (op == "*") {
        r = Wrap(static_cast<U>(a) * static_cast<U>(b));
    } else if (op == "/" || op == "%") {
        // Dividing by zero, or the most negative number by -1, has no 32-bit result.
        if (b == 0 || (a == INT32_MIN && b == -1)) {
            return -1;
        }
        // Both round toward zero as C++ defines: -7 / 2 is -3 and -7 % 2 is -1.
        r = op == "/" ? a / b : a % b;
    } else if (op == "&amp;") {
        r = a & b;
    } else if (op == "|") {
        r = a | b;
    } else if (op == "&amp;&amp;") {
        r = (a != 0 && b != 0) ? 1 : 0;
    } else if (op == "||") {
        r = (a != 0 || b != 0) ? 1 : 0;
    } else if (op == "==") {
        // The comparisons store their bool as 0 or 1.
        r = a == b;
    } else if (op == "!=") {
        r = a != b;
    } else if (op == "&lt;") {
        r = a < b;
    } else if (op == "&gt;") {
        r = a > b;
    } else if (op == "&lt;=") {
        r = a <= b;
    } else if (op == "&gt;=") {
        r = a >= b;
    } else if (op == "@min") {
        r = std::min(a, b);
    } else if (op == "@max") {
        r = std::max(a, b);
    } else {
        return 0;
    }
    return 1;
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

bool CZulExpression::EvaluateFirst(long& result, CZulValueRefs& refs) const
{
    return Evaluate(result, refs, true);
}

bool CZulExpression::Evaluate(long& result, const CZulValueRefs& refs) const
{
    // The const_cast holds only because, with bind false, the worker never appends to the list.
    return Evaluate(result, const_cast<CZulValueRefs&>(refs), false);
}

bool CZulExpression::Evaluate(long& result, CZulValueRefs& refs, bool bind) const
{
    std::vector<std::string> tokens;
    if (!Tokenize(mText, tokens)) {
        return false;
    }
    std::vector<I> stack;
    for (const std::string& token : tokens) {
        // Tokenize never yields an empty token, so token[0] exists; its first character chooses
        // between number, name and operator.
        const char c = token[0];
        if (c >= '0' && c <= '9') {
            // Base 0 accepts decimal, 0x hex and leading-0 octal, e.g. "0x1F" is 31; the long is
            // then narrowed to 32 bits.
            const long v = std::strtol(token.c_str(), nullptr, 0);
            stack.push_back(static_cast<I>(v));
            continue;
        }
        if (IsLetter(c)) {
            const CZulValueRef* ref = refs.Find(token);
            if (ref == nullptr) {
                if (!bind) {
                    return false;
                }
                // When binding, the name must associate with a value before it is appended;
                // refs.back() then points at the stored copy, not at fresh.
                CZulValueRef fresh{CZulName(token)};
                if (!fresh.Associate()) {
                    return false;
                }
                refs.push_back(fresh);
                ref = &refs.back();
            }
            const CZulValue* value = ref->GetValue();
            // Only integer values can enter the stack; a missing value or any other kind fails the
            // whole evaluation.
            if (value == nullptr || value->GetType() != CZulValue::KindInteger) {
                return false;
            }
            stack.push_back(static_cast<I>(value->GetInteger()));
            continue;
        }
        I r = 0;
        if (token == "?") {
            if (stack.size() < 3) {
                return false;
            }
            const I b = stack.back();
            stack.pop_back();
            const I a = stack.back();
            stack.pop_back();
            // Pops two values and replaces the condition below them: "1,7,9,?" gives 7 and
            // "0,7,9,?" gives 9.
            stack.back() = stack.back() != 0 ? a : b;
        } else if (token == "@clip") {
            if (stack.size() < 3) {
                return false;
            }
            const I q = stack.back();
            stack.pop_back();
            const I p = stack.back();
            stack.pop_back();
            // The bounds may come in either order: "15,10,0,@clip" and "15,0,10,@clip" both give
            // 10.
            stack.back() = std::clamp(stack.back(), std::min(p, q), std::max(p, q));
        } else if (token == "!" || token == "~" || token == "@abs") {
            if (stack.empty()) {
                return false;
            }
            Unary(token, stack.back(), r);
            stack.back() = r;
        } else {
            if (stack.size() < 2) {
                // Not even an operator: still a failure, as is a missing operand.
                return false;
            }
            const I b = stack.back();
            const I a = stack[stack.size() - 2];
            if (Binary(token, a, b, r) != 1) {
                return false;
            }
            stack.pop_back();
            stack.back() = r;
        }
    }
    if (stack.empty()) {
        return false;
    }
    // result receives the top even when the answer is false because more than one value remains;
    // e.g. "1,2" stores 2 but fails.
    result = stack.back();
    return stack.size() == 1;
}
