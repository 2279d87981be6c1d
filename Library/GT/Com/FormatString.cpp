/*
 * Converts between text and numbers and transforms strings, all in namespace GT. The readers
 * accept decimal and, through the %i scanf conversion, hexadecimal and octal integers, plus
 * doubles with a hexadecimal fraction, and comma-separated lists of numbers, strings or hex bytes.
 * The writers produce decimal, hex and signed hex text, with optional trailing-zero removal. The
 * remaining helpers change case, cut, trim, compare, replace, convert line ends, quote and escape
 * text, and map XML entities. Each const char* overload either treats null as an empty string or
 * returns false or an empty result. The only shared state is the constant entity table.
 */
#include "Library/GT/Com/FormatString.h"

#include "Library/GT/Com/Clip.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace GT {

namespace {

// A null pointer becomes an empty string, so the const char* transformations accept null without a
// separate check.
std::string FromPointer(const char* s) {
    return s != nullptr ? std::string(s) : std::string();
}

// The cast to unsigned char is needed because passing a negative char to std::isspace is undefined
// behavior.
bool IsCSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Reads one item with a scanf conversion; true when exactly one was read.
bool ParseStringX(const char* text, const char* conversion, long& value) {
    if (text == nullptr) {
        return false;
    }
    long v = 0;
    // sscanf only needs a leading match, so trailing text is ignored: "12abc" gives 12. With
    // "%li", "0x1F" gives 31 and "010" gives 8 (octal).
    if (std::sscanf(text, conversion, &v) != 1) {
        return false;
    }
    value = v;
    return true;
}

// Value 0-15 of a hexadecimal digit, 255 for any other character.
unsigned char ConvertHex(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned char>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned char>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned char>(c - 'a' + 10);
    }
    // Callers test for 255 to detect a non-hex character.
    return 255;
}

// Leading white space and one '-'; the rest is for the scanf conversion.
const char* SkipSign(const char* text, std::int32_t& sign) {
    while (*text != '\0' && IsCSpace(*text)) {
        ++text;
    }
    sign = 1;
    // Only '-' is consumed here; a '+' is left for sscanf, which accepts it. "--5" sets sign to
    // -1, sscanf then reads -5, and the product is 5.
    if (*text == '-') {
        sign = -1;
        ++text;
    }
    return text;
}

// Integer reading shared by ToLong and ToShort: the 32-bit product of the
// sign and the value read.
bool ReadInteger32(const char* text, std::int32_t& result) {
    if (text == nullptr) {
        return false;
    }
    std::int32_t sign = 1;
    const char* rest = SkipSign(text, sign);
    long v = 0;
    // sscanf sees the text after the sign, so "-0x10" is read as 16 and then negated.
    if (std::sscanf(rest, "%li", &v) != 1) {
        return false;
    }
    // The product is taken in unsigned 32-bit arithmetic so that it wraps instead of overflowing.
    // Where long is 64 bits, "0xFFFFFFFF" reads 4294967295, keeps the pattern 0xFFFFFFFF and gives
    // -1. "-0x80000000" gives 0x80000000 * 0xFFFFFFFF, which is 0x80000000, the 32-bit minimum.
    const std::uint32_t product =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)) * static_cast<std::uint32_t>(sign);
    result = static_cast<std::int32_t>(product);
    return true;
}

// Signed 32-bit conversion toward zero that saturates; a NaN gives the minimum.
std::int32_t SaturateToInt32(double v) {
    if (std::isnan(v)) {
        return INT32_MIN;
    }
    // The value is clipped before the cast because converting an out-of-range double to an integer
    // is undefined. The cast truncates toward zero: 3.9 gives 3 and -3.9 gives -3.
    if (v >= 2147483647.0) {
        return INT32_MAX;
    }
    if (v <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(v);
}

// Uppercase hex of the 32-bit two's-complement pattern with no prefix: -1 gives "FFFFFFFF".
std::string HexOf(std::int32_t v) {
    return FormatString("%X", static_cast<unsigned int>(static_cast<std::uint32_t>(v)));
}

// Space and every control character count as blank. Through the signed char cast, bytes of 128 and
// above become negative and also count.
bool IsListBlank(char c) {
    return static_cast<signed char>(c) <= 32;
}

std::string ReplaceLineEnds(const std::string& s, const char* lineEnd) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // A CR LF pair counts as a single line end, and a lone CR or lone LF counts as one too.
        // With "\n", "a\r\nb\rc\nd" becomes "a\nb\nc\nd".
        if (c == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n') {
                ++i;
            }
            out += lineEnd;
        } else if (c == '\n') {
            out += lineEnd;
        } else {
            out += c;
        }
    }
    return out;
}

// Pairs an XML entity with the single character it stands for.
struct SXmlEntity {
    const char* entity;
    const char* text;
};

// Order matters: "&amp;" is resolved last and produced first.
constexpr SXmlEntity kXmlEntities[] = {
    {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"},
};

// Reduces a compare result of any size to -1, 0 or 1.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

// --- Reading numbers ---------------------------------------------------------

bool ToLong(const char* text, long* value) {
    // The value passes through ReadInteger32, so it always lies in the 32-bit range even where
    // long is wider.
    std::int32_t v = 0;
    if (!ReadInteger32(text, v)) {
        return false;
    }
    // A null value pointer is allowed, which lets a caller only check whether the text is a
    // number.
    if (value != nullptr) {
        *value = v;
    }
    return true;
}

bool ToLong(const std::string& text, long* value) {
    return ToLong(text.c_str(), value);
}

// Returns 0 on failure, which cannot be told apart from the text "0".
long ToLong(const char* text) {
    long v = 0;
    return ToLong(text, &v) ? v : 0;
}

long ToLong(const std::string& text) {
    return ToLong(text.c_str());
}

bool ToInt(const char* text, int* value) {
    if (text == nullptr) {
        return false;
    }
    std::int32_t sign = 1;
    const char* rest = SkipSign(text, sign);
    int v = 0;
    // The magnitude is read straight into an int. Only the sign handling differs from
    // ReadInteger32.
    if (std::sscanf(rest, "%i", &v) != 1) {
        return false;
    }
    // The sign is applied in unsigned arithmetic, so negating the minimum wraps instead of
    // overflowing.
    if (value != nullptr) {
        *value = static_cast<int>(static_cast<std::uint32_t>(v) * static_cast<std::uint32_t>(sign));
    }
    return true;
}

bool ToInt(const std::string& text, int* value) {
    return ToInt(text.c_str(), value);
}

int ToInt(const char* text) {
    int v = 0;
    return ToInt(text, &v) ? v : 0;
}

int ToInt(const std::string& text) {
    return ToInt(text.c_str());
}

bool ToShort(const char* text, short* value) {
    // Reads a 32-bit value and keeps only its low 16 bits, so out-of-range text wraps rather than
    // fails: "70000" (0x11170) gives 0x1170, which is 4464.
    std::int32_t v = 0;
    if (!ReadInteger32(text, v)) {
        return false;
    }
    if (value != nullptr) {
        *value = static_cast<short>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)));
    }
    return true;
}

bool ToShort(const std::string& text, short* value) {
    return ToShort(text.c_str(), value);
}

short ToShort(const char* text) {
    short v = 0;
    return ToShort(text, &v) ? v : short(0);
}

short ToShort(const std::string& text) {
    return ToShort(text.c_str());
}

bool ToDouble(const char* text, double* value) {
    if (text == nullptr) {
        return false;
    }
    std::int32_t sign = 1;
    const char* rest = SkipSign(text, sign);
    double result = 0.0;

    // The hex form is parsed by hand: an integer part, an optional '.', and up to seven hex
    // fraction digits.
    if (rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        const char* r = rest + 2;
        const char* point = std::strchr(r, '.');
        unsigned long integer = 0;
        if (point == nullptr) {
            if (std::sscanf(r, "%lx", &integer) != 1) {
                return false;
            }
            // The integer part is reduced to a 32-bit two's-complement value, so "0xFFFFFFFF"
            // gives -1.0.
            result = static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(integer)));
        } else {
            // An empty integer part such as in "0x.8" makes sscanf fail, so the whole call returns
            // false.
            const std::string integerText(r, point);
            if (std::sscanf(integerText.c_str(), "%lx", &integer) != 1) {
                return false;
            }
            // Only the first seven fraction digits are used. They are padded on the right to seven
            // so each digit keeps its place value, and 7 hex digits make 28 bits, which matches
            // the ldexp by -28. For "0x1.8" the fraction text is "8000000", which is 134217728 *
            // 2^-28 = 0.5, so the result is 1.5.
            std::string fractionText(point + 1, std::min<std::size_t>(std::strlen(point + 1), 7));
            fractionText.resize(7, '0');
            unsigned long fraction = 0;
            if (std::sscanf(fractionText.c_str(), "%lx", &fraction) != 1) {
                return false;
            }
            result = static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(integer))) +
                     std::ldexp(static_cast<double>(fraction), -28);
        }
    } else if (std::sscanf(rest, "%lf", &result) != 1) {
        return false;
    }

    // The sign is applied last: "-0x1.8" gives -1.5.
    if (value != nullptr) {
        *value = sign * result;
    }
    return true;
}

bool ToDouble(const std::string& text, double* value) {
    return ToDouble(text.c_str(), value);
}

double ToDouble(const char* text) {
    double v = 0.0;
    return ToDouble(text, &v) ? v : 0.0;
}

double ToDouble(const std::string& text) {
    return ToDouble(text.c_str());
}

// "%li" accepts hex and octal: "010" gives 8.
bool ParseString(const char* text, long& value) {
    return ParseStringX(text, "%li", value);
}

bool ParseString(const std::string& text, long& value) {
    return ParseString(text.c_str(), value);
}

// "%ld" reads decimal only: "010" gives 10, and "0x10" gives 0 because reading stops at the 'x'.
bool ParseStringD(const char* text, long& value) {
    return ParseStringX(text, "%ld", value);
}

bool ParseStringD(const std::string& text, long& value) {
    return ParseStringD(text.c_str(), value);
}

bool ParseString(const char* text, long& first, long& second) {
    if (text == nullptr) {
        return false;
    }
    // Blanks are allowed before each number but not before the comma: "1, 2" parses, while "1 ,2"
    // returns false. If the call fails, first may already have been written.
    return std::sscanf(text, "%li,%li", &first, &second) == 2;
}

bool ParseString(const std::string& text, long& first, long& second) {
    return ParseString(text.c_str(), first, second);
}

bool ParseString(const char* text, std::pair<long, long>& value) {
    return ParseString(text, value.first, value.second);
}

bool ParseString(const std::string& text, std::pair<long, long>& value) {
    return ParseString(text.c_str(), value);
}

bool ParseString(const char* text, CPointT<long>& value) {
    return ParseString(text, value.x, value.y);
}

bool ParseString(const std::string& text, CPointT<long>& value) {
    return ParseString(text.c_str(), value);
}

bool ParseString(const char* text, CSizeT<long>& value) {
    return ParseString(text, value.width, value.height);
}

bool ParseString(const std::string& text, CSizeT<long>& value) {
    return ParseString(text.c_str(), value);
}

bool ParseString(const char* text, CRectT<long>& value) {
    if (text == nullptr) {
        return false;
    }
    // The four numbers are read in the order left, top, right, bottom.
    return std::sscanf(text, "%li,%li,%li,%li", &value.left, &value.top, &value.right, &value.bottom) == 4;
}

bool ParseString(const std::string& text, CRectT<long>& value) {
    return ParseString(text.c_str(), value);
}

// Every item between commas must be non-empty and at most 1023 characters long, so "1,,2", a
// trailing comma and empty text all fail. Values are appended to the vector without clearing it,
// and items read before a failure remain.
bool ParseString(const std::string& text, std::vector<long>& values) {
    constexpr std::size_t kMaxItem = 1023;
    std::size_t pos = 0;
    bool atEnd = false;
    for (;;) {
        if (atEnd) {
            return true;
        }
        const std::size_t comma = text.find(',', pos);
        std::string item;
        if (comma == std::string::npos) {
            item = text.substr(pos);
            atEnd = true;
        } else {
            item = text.substr(pos, comma - pos);
            pos = comma + 1;
        }
        if (item.empty() || item.size() > kMaxItem) {
            return false;
        }
        long v = 0;
        if (!ParseStringX(item.c_str(), "%li", v)) {
            return false;
        }
        values.push_back(v);
    }
}

bool ParseString(const char* text, std::vector<long>& values) {
    if (text == nullptr) {
        return false;
    }
    return ParseString(std::string(text), values);
}

// Only ' ' separates tokens. Each token is one or two hex digits, and a single digit gives its own
// value, so "A 1F 3" yields 0x0A, 0x1F, 0x03. "123" fails, and so does a tab. Bytes are appended,
// and bytes read before a failure remain.
bool ParseString(const std::string& text, std::vector<unsigned char>& bytes) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        const unsigned char high = ConvertHex(text[i]);
        if (high == 255) {
            return false;
        }
        ++i;
        if (i == n || text[i] == ' ') {
            bytes.push_back(high);
            continue;
        }
        const unsigned char low = ConvertHex(text[i]);
        if (low == 255) {
            return false;
        }
        ++i;
        if (i < n && text[i] != ' ') {
            return false;
        }
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

bool ParseString(const char* text, std::vector<unsigned char>& bytes) {
    if (text == nullptr) {
        return false;
    }
    return ParseString(std::string(text), bytes);
}

// Splits on commas, trims blanks from both ends of each item, and drops empty items: " a , ,b "
// yields "a" and "b". This overload always returns true and appends to items.
bool ParseString(const std::string& text, std::vector<std::string>& items) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && IsListBlank(text[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < n && text[i] != ',') {
            ++i;
        }
        std::size_t end = i;
        if (i < n) {
            ++i; // the comma
        }
        while (end > start && IsListBlank(text[end - 1])) {
            --end;
        }
        if (end > start) {
            items.push_back(text.substr(start, end - start));
        }
    }
    return true;
}

bool ParseString(const char* text, std::vector<std::string>& items) {
    if (text == nullptr) {
        return false;
    }
    return ParseString(std::string(text), items);
}

// Escapes are decoded after splitting and trimming. This lets "\c" put a comma inside an item and
// "\s" keep an edge space that trimming would have removed. Any other backslash pair, such as
// "\n", is kept as it stands.
bool ParseStringE(const std::string& text, std::vector<std::string>& items) {
    std::vector<std::string> raw;
    ParseString(text, raw);
    for (const std::string& item : raw) {
        std::string out;
        out.reserve(item.size());
        for (std::size_t i = 0; i < item.size(); ++i) {
            if (item[i] == '\\' && i + 1 < item.size()) {
                const char next = item[i + 1];
                if (next == 'c') {
                    out += ',';
                    ++i;
                    continue;
                }
                if (next == 's') {
                    out += ' ';
                    ++i;
                    continue;
                }
                if (next == '\\') {
                    out += '\\';
                    ++i;
                    continue;
                }
            }
            out += item[i];
        }
        items.push_back(out);
    }
    return true;
}

bool ParseStringE(const char* text, std::vector<std::string>& items) {
    if (text == nullptr) {
        return false;
    }
    return ParseStringE(std::string(text), items);
}

// --- Formatting --------------------------------------------------------------

std::string FormatStringV(const char* format, va_list args) {
    if (format == nullptr) {
        return std::string();
    }
    // The first pass uses a 512-byte stack buffer. vsnprintf returns the full length needed, not
    // counting the terminator.
    char scratch[512];
    va_list copy;
    // Each pass works on its own copy, because a va_list may be used up by one pass and the second
    // pass must start fresh.
    va_copy(copy, args);
    const int n = std::vsnprintf(scratch, sizeof scratch, format, copy);
    va_end(copy);
    if (n < 0) {
        return std::string();
    }
    if (static_cast<std::size_t>(n) < sizeof scratch) {
        return std::string(scratch, static_cast<std::size_t>(n));
    }
    // Longer texts are formatted again into a buffer of their full length, so
    // nothing is ever cut.
    std::string result(static_cast<std::size_t>(n) + 1, '\0');
    va_copy(copy, args);
    std::vsnprintf(result.data(), result.size(), format, copy);
    va_end(copy);
    // Drops the slot that vsnprintf filled with the terminator.
    result.resize(static_cast<std::size_t>(n));
    return result;
}

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

std::string ToString(long value, EStringFormat format) {
    switch (format) {
    case StringFormatDec:
        return FormatString("%ld", value);
    case StringFormatHex:
        if (value < 0) {
            // A negative value is reduced to 32 bits, so -1 gives "0xFFFFFFFF" even where long is
            // wider.
            return FormatString("0x%lX", static_cast<unsigned long>(static_cast<std::uint32_t>(value)));
        }
        return FormatString("0x%lX", static_cast<unsigned long>(value));
    case StringFormatSignedHex:
        if (value < 0) {
            // The magnitude comes from unsigned negation, so the minimum does not overflow: -255
            // gives "-0xFF".
            return FormatString("-0x%lX", 0UL - static_cast<unsigned long>(value));
        }
        return FormatString("0x%lX", static_cast<unsigned long>(value));
    // An unknown format yields an empty string.
    default:
        return std::string();
    }
}

std::string ToString(short value, EStringFormat format) {
    return ToString(static_cast<long>(value), format);
}

std::string ToString(int value, EStringFormat format) {
    switch (format) {
    case StringFormatDec:
        return FormatString("%d", value);
    case StringFormatHex:
        // -1 gives "0xFFFFFFFF".
        return FormatString("0x%X", static_cast<unsigned int>(value));
    case StringFormatSignedHex:
        if (value < 0) {
            return FormatString("-0x%X", 0U - static_cast<unsigned int>(value));
        }
        return FormatString("0x%X", static_cast<unsigned int>(value));
    default:
        return std::string();
    }
}

std::string ToString(double x, EStringFormat format, int decimals, EStringTruncateZero truncate) {
    const int z = static_cast<int>(truncate);
    int d = decimals;
    double integral = 0.0;
    // With StringTruncateZeroInt, a whole x drops to 0 decimals, or to 1 with StringTruncateZero1:
    // 3.0 with decimals 2 gives "3" or "3.0".
    if (d > 0 && (z & StringTruncateZeroInt) != 0 && std::modf(x, &integral) == 0.0) {
        d = (z & StringTruncateZero1) != 0 ? 1 : 0;
    }

    std::string text;
    if (format == StringFormatDec) {
        text = FormatString("%.*f", d, x);
    } else if (format == StringFormatHex || format == StringFormatSignedHex) {
        // In plain hex, a negative x is shifted up by 2^31, so -1.0 becomes 2147483647.0, which
        // prints as "0x7FFFFFFF".
        if (format == StringFormatHex && x < 0.0) {
            x += 2147483648.0;
        }
        if (d <= 0) {
            // The value is truncated toward zero and saturated. SignedHex -255.7 gives "-0xFF".
            text = (x < 0.0) ? "-0x" + HexOf(SaturateToInt32(-x)) : "0x" + HexOf(SaturateToInt32(x));
        } else {
            double i = 0.0;
            const double p = std::modf(x, &i);
            const bool negative = x < 0.0;
            const std::int32_t whole = SaturateToInt32(negative ? -i : i);
            // The fraction is scaled by 2^28 to give seven hex digits. 1.5 gives whole 1 and
            // fraction 0x8000000, so the text is "0x1.8000000".
            const std::int32_t fraction = SaturateToInt32(p * (negative ? -268435456.0 : 268435456.0));
            text = FormatString("%s0x%s.%07X", negative ? "-" : "", HexOf(whole).c_str(),
                                static_cast<unsigned int>(static_cast<std::uint32_t>(fraction)));
            // Keeping d digits truncates without rounding: with d = 2, "0x1.8000000" becomes
            // "0x1.80". Seven digits is the most that is ever produced.
            if (d <= 6) {
                text.resize(text.size() - 7 + static_cast<std::size_t>(d));
            }
        }
    } else {
        return std::string();
    }

    // Trailing zeros are stripped only when d > 0, so "100" keeps its zeros. "2.000" becomes "2",
    // or "2.0" with StringTruncateZero1.
    if (d > 0 && (z & StringTruncateZeroText) != 0) {
        while (!text.empty() && text.back() == '0') {
            text.pop_back();
        }
        if (!text.empty() && text.back() == '.') {
            if ((z & StringTruncateZero1) != 0) {
                text += '0';
            } else {
                text.pop_back();
            }
        }
    }
    return text;
}

// --- Transformations ---------------------------------------------------------

std::string ToLowerString(const std::string& s) {
    // Only ASCII A-Z change, and the result does not depend on the locale.
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string ToLowerString(const char* s) {
    return ToLowerString(FromPointer(s));
}

std::string ToUpperString(const std::string& s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string ToUpperString(const char* s) {
    return ToUpperString(FromPointer(s));
}

std::string MidString(const std::string& s, long start, long count) {
    const long size = static_cast<long>(s.size());
    // a and b are the start and end positions passed through Clip with bounds 0 and the size.
    const long a = Clip<long>(start, 0L, size);
    // Computed so that start + count cannot overflow.
    long endWanted = 0;
    if (__builtin_add_overflow(start, count, &endWanted)) {
        // When start + count overflows, the end is pinned to LONG_MAX or LONG_MIN by the sign of
        // count and then clipped like any other end.
        endWanted = count > 0 ? LONG_MAX : LONG_MIN;
    }
    const long b = Clip<long>(endWanted, 0L, size);
    // A negative count leaves b before a, and the text from a onward is returned:
    // MidString("hello", 2, -1) gives "llo".
    if (b < a) {
        return s.substr(static_cast<std::size_t>(a));
    }
    return s.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
}

std::string MidString(const char* s, long start, long count) {
    return MidString(FromPointer(s), start, count);
}

std::string LeftString(const std::string& s, long count) {
    return MidString(s, 0, count);
}

std::string LeftString(const char* s, long count) {
    return LeftString(FromPointer(s), count);
}

std::string RightString(const std::string& s, long count) {
    const long size = static_cast<long>(s.size());
    if (count < 0) {
        return std::string();
    }
    // Count is capped at the size: ("hello", 3) gives "llo", and ("hello", 10) gives the whole
    // string.
    return MidString(s, size - std::min(count, size), count);
}

std::string RightString(const char* s, long count) {
    return RightString(FromPointer(s), count);
}

bool TrimString(const std::string& in, std::string& out) {
    // Only space, tab and LF are trimmed, so CR and other white space remain.
    static const char* const kBlanks = " \t\n";
    const std::size_t first = in.find_first_not_of(kBlanks);
    // Empty or all-blank input clears out and returns false. The null overload returns false and
    // leaves out untouched.
    if (first == std::string::npos) {
        out.clear();
        return false;
    }
    const std::size_t last = in.find_last_not_of(kBlanks);
    out = in.substr(first, last - first + 1);
    return true;
}

bool TrimString(const char* in, std::string& out) {
    if (in == nullptr) {
        return false;
    }
    return TrimString(std::string(in), out);
}

std::string TrimString(const std::string& in) {
    std::string out;
    TrimString(in, out);
    return out;
}

std::string TrimString(const char* in) {
    return TrimString(FromPointer(in));
}

int CompareString(const std::string& a, const std::string& b) {
    // Byte-wise order, reduced to -1, 0 or 1.
    return Sign(a.compare(b));
}

int CompareString(const char* a, const char* b) {
    // A null on either side compares as equal.
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    return CompareString(std::string(a), std::string(b));
}

int CompareStringN(const std::string& a, const std::string& b) {
    if (a == b) {
        return 0;
    }
    // Case-insensitive order decides first. Ties are broken case-sensitively, so "ABC" and "abc"
    // are not equal: 'A' < 'a' gives -1.
    const int folded = Sign(ToUpperString(a).compare(ToUpperString(b)));
    if (folded != 0) {
        return folded;
    }
    return Sign(a.compare(b));
}

int CompareStringN(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    return CompareStringN(std::string(a), std::string(b));
}

bool ReplaceString(const std::string& src, const std::string& from, const std::string& to,
                   std::string& out) {
    out = src;
    // An empty pattern copies src and reports that nothing was replaced.
    if (from.empty()) {
        return false;
    }
    bool replaced = false;
    std::size_t p = out.find(from);
    while (p != std::string::npos) {
        out.replace(p, from.size(), to);
        replaced = true;
        // The search resumes after the inserted text, so the replacement is never rescanned:
        // replacing "a" with "aa" in "aa" ends with "aaaa".
        p = out.find(from, p + to.size());
    }
    return replaced;
}

bool ReplaceString(const char* src, const std::string& from, const std::string& to,
                   std::string& out) {
    if (src == nullptr) {
        return false;
    }
    return ReplaceString(std::string(src), from, to, out);
}

std::string ReplaceString(const std::string& src, const std::string& from, const std::string& to) {
    std::string out;
    ReplaceString(src, from, to, out);
    return out;
}

std::string ReplaceString(const char* src, const std::string& from, const std::string& to) {
    return ReplaceString(FromPointer(src), from, to);
}

std::string ReplaceToCR(const std::string& s) {
    return ReplaceLineEnds(s, "\r");
}

std::string ReplaceToCR(const char* s) {
    return ReplaceToCR(FromPointer(s));
}

std::string ReplaceToNL(const std::string& s) {
    return ReplaceLineEnds(s, "\n");
}

std::string ReplaceToNL(const char* s) {
    return ReplaceToNL(FromPointer(s));
}

std::string ReplaceToCRLF(const std::string& s) {
    // An existing CR LF pair stays one line end, so "a\r\nb" is unchanged.
    return ReplaceLineEnds(s, "\r\n");
}

std::string ReplaceToCRLF(const char* s) {
    return ReplaceToCRLF(FromPointer(s));
}

std::string EscapeQuote(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // Every quote and backslash gets a backslash before it. UnescapeQuote reverses this
        // exactly, so a round trip gives back the original.
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string EscapeQuote(const char* s) {
    return EscapeQuote(FromPointer(s));
}

std::string UnescapeQuote(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) {
            out += s[i + 1];
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string UnescapeQuote(const char* s) {
    return UnescapeQuote(FromPointer(s));
}

std::string QuoteString(const std::string& s, bool always, bool escape) {
    std::string t = escape ? EscapeQuote(s) : s;
    // The check runs on the escaped text. Empty text is not quoted unless always is set.
    if (always || t.find_first_of(" \t\r\n") != std::string::npos) {
        return "\"" + t + "\"";
    }
    return t;
}

std::string QuoteString(const char* s, bool always, bool escape) {
    if (s == nullptr) {
        return std::string();
    }
    return QuoteString(std::string(s), always, escape);
}

std::string QuoteStringA(const std::string& s, bool escape) {
    return QuoteString(s, true, escape);
}

std::string QuoteStringA(const char* s, bool escape) {
    return QuoteString(s, true, escape);
}

std::string UnquoteString(const std::string& s, bool unescape) {
    std::string t = s;
    // A leading quote and a trailing quote are removed independently, so "\"abc" gives "abc" and a
    // lone quote gives an empty string.
    if (!t.empty() && t.front() == '"') {
        t.erase(0, 1);
    }
    if (!t.empty() && t.back() == '"') {
        t.pop_back();
    }
    return unescape ? UnescapeQuote(t) : t;
}

std::string UnquoteString(const char* s, bool unescape) {
    if (s == nullptr) {
        return std::string();
    }
    return UnquoteString(std::string(s), unescape);
}

bool ReplaceTextToXml(const std::string& in, std::string& out) {
    out = in;
    bool replaced = false;
    // The table is walked backwards so '&' is replaced first. "<" becomes "&lt;", not "&amp;lt;".
    for (auto it = std::rbegin(kXmlEntities); it != std::rend(kXmlEntities); ++it) {
        std::string next;
        // ReplaceString comes before the || so that every entity is processed even after an
        // earlier hit.
        replaced = ReplaceString(out, it->text, it->entity, next) || replaced;
        out.swap(next);
    }
    return replaced;
}

bool ReplaceXmlToText(const std::string& in, std::string& out) {
    out = in;
    bool replaced = false;
    // "&amp;" is resolved last, so "&amp;lt;" becomes "&lt;" and not "<".
    for (const SXmlEntity& e : kXmlEntities) {
        std::string next;
        replaced = ReplaceString(out, e.entity, e.text, next) || replaced;
        out.swap(next);
    }
    return replaced;
}

std::string ReplaceTextToXml(const std::string& s) {
    std::string out;
    ReplaceTextToXml(s, out);
    return out;
}

std::string ReplaceTextToXml(const char* s) {
    return ReplaceTextToXml(FromPointer(s));
}

std::string ReplaceXmlToText(const std::string& s) {
    std::string out;
    ReplaceXmlToText(s, out);
    return out;
}

std::string ReplaceXmlToText(const char* s) {
    return ReplaceXmlToText(FromPointer(s));
}

} // namespace GT
