/*
 * Implements the text helpers behind the script's value readers. Every number reader goes through
 * ReadLong, which uses strtol with base 0. Multi-value readers chain numbers with a single comma,
 * and each comma must directly follow the number before it. List readers split on commas, and item
 * readers also trim and drop empty items. The quoting, trimming, replacing and case helpers work
 * on raw bytes.
 */
#include "GE/Zul/FrameWork/ZulString.h"

#include "GE/Zul/FrameWork/ZulColor.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

std::string FormatStringV(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    // A first pass measures the output on a copy, because a va_list is used up once it is read.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // An empty result or a formatting error both give an empty string.
    if (length <= 0) {
        return std::string();
    }
    // One extra byte for the terminator vsnprintf writes. The resize then drops it.
    std::string result(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(result.data(), result.size(), format, args);
    result.resize(static_cast<std::size_t>(length));
    return result;
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

namespace {

// Digit value of a hexadecimal digit; other characters are not rejected and give what the rule yields.
unsigned char ConvertHex(char c)
{
    // Digits sort below ':', upper-case A to F below 'G', and everything else is treated as lower
    // case: 'b' gives 11, 'B' gives 11.
    if (c < ':') {
        return static_cast<unsigned char>(c - '0');
    }
    if (c < 'G') {
        return static_cast<unsigned char>(c - 'A' + 10);
    }
    return static_cast<unsigned char>(c - 'a' + 10);
}

} // namespace

const char* ReadLong(const char* p, long& value)
{
    char* end = nullptr;
    // Cleared so that an ERANGE set by this call can be told apart from an earlier one.
    errno = 0;
    // Base 0 makes "0x1F" 31, "017" 15 and " -5" -5.
    const long v = std::strtol(p, &end, 0);
    // No digits were read, so value is left untouched.
    if (end == p) {
        return nullptr;
    }
    value = v;
    return end;
}

bool ParseString(const std::string& text, long& value)
{
    long v = 0;
    if (ReadLong(text.c_str(), v) == nullptr) {
        return false;
    }
    value = v;
    return true;
}

bool ParseString(const std::string& text, long& first, long& second)
{
    long a = 0;
    const char* p = ReadLong(text.c_str(), a);
    if (p == nullptr) {
        return false;
    }
    // First is written before the comma is checked, so "5" sets first to 5 and still returns
    // false.
    first = a;
    // "1, 2" works because strtol skips leading blanks, but "1 ,2" fails.
    if (*p != ',') {
        return false;
    }
    long b = 0;
    if (ReadLong(p + 1, b) == nullptr) {
        return false;
    }
    second = b;
    return true;
}

bool ParseString(const std::string& text, std::pair<long, long>& value)
{
    return ParseString(text, value.first, value.second);
}

bool ParseString(const std::string& text, GT::CPointT<long>& point)
{
    return ParseString(text, point.x, point.y);
}

bool ParseString(const std::string& text, GT::CSizeT<long>& size)
{
    return ParseString(text, size.width, size.height);
}

bool ParseString(const std::string& text, GT::CRectT<long>& rect)
{
    const char* p = text.c_str();
    // Fields are filled in order, so on failure the earlier ones keep their new values: "0,0,10"
    // sets three and returns false.
    long* fields[4] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*p != ',') {
                return false;
            }
            ++p;
        }
        p = ReadLong(p, *fields[i]);
        if (p == nullptr) {
            return false;
        }
    }
    return true;
}

bool ParseString(const std::string& text, CZulColor& color)
{
    const char* p = text.c_str();
    // Example: "-1,65537,16" gives red 0xFFFF, green 1 and blue 16.
    std::uint16_t* fields[3] = {&color.mRed, &color.mGreen, &color.mBlue};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (*p != ',') {
                return false;
            }
            ++p;
        }
        long v = 0;
        p = ReadLong(p, v);
        if (p == nullptr) {
            return false;
        }
        // "%hi" keeps the low 16 bits.
        *fields[i] = static_cast<std::uint16_t>(static_cast<unsigned long>(v) & 0xFFFF);
    }
    return true;
}

bool ParseString(const std::string& text, std::vector<long>& values)
{
    // The text ends at a zero byte, as the stream reader of the script sees it.
    const std::string s(text.c_str());
    std::string::size_type pos = 0;
    for (;;) {
        std::string::size_type comma = s.find(',', pos);
        const bool last = comma == std::string::npos;
        if (last) {
            comma = s.size();
        }
        const std::string item = s.substr(pos, comma - pos);
        // "1,,2" fails at the empty item after pushing 1. A trailing comma and an empty text fail
        // too, as does any item longer than 1023 bytes.
        if (item.empty() || item.size() > 1023) {
            return false;
        }
        long v = 0;
        if (!ParseString(item, v)) {
            return false;
        }
        values.push_back(v);
        if (last) {
            return true;
        }
        pos = comma + 1;
    }
}

// Each token takes at most two characters, and a third starts a new byte: "ABC" gives 0xAB then
// 0x0C, and "F" gives 15.
bool ParseString(const std::string& text, std::vector<unsigned char>& bytes)
{
    const char* p = text.c_str();
    while (*p != '\0') {
        if (*p == ' ') {
            ++p;
            continue;
        }
        unsigned char value = ConvertHex(*p);
        ++p;
        if (*p != '\0' && *p != ' ') {
            value = static_cast<unsigned char>(value * 16 + ConvertHex(*p));
            ++p;
        }
        bytes.push_back(value);
    }
    return true;
}

namespace {

// Leading blanks are skipped, the item runs to the next comma, and trailing blanks are cut. Empty
// items are dropped: " a , ,b " gives "a" and "b". Escapes are resolved after splitting, which is
// how "\c" puts a comma inside an item. A backslash before any other character, or at the end, is
// kept as it is.
void ParseItems(const std::string& text, std::vector<std::string>& items, bool escape)
{
    const std::string::size_type n = text.size();
    std::string::size_type pos = 0;
    while (true) {
        while (pos < n && IsZulBlank(text[pos])) {
            ++pos;
        }
        if (pos >= n) {
            return;
        }
        std::string::size_type comma = text.find(',', pos);
        if (comma == std::string::npos) {
            comma = n;
        }
        std::string item = text.substr(pos, comma - pos);
        // After a comma at the very end, pos passes n and the next round returns.
        pos = comma + 1;
        while (!item.empty() && IsZulBlank(item.back())) {
            item.pop_back();
        }
        if (item.empty()) {
            continue;
        }
        if (escape) {
            std::string resolved;
            resolved.reserve(item.size());
            for (std::string::size_type i = 0; i < item.size(); ++i) {
                if (item[i] == '\\' && i + 1 < item.size()) {
                    const char next = item[i + 1];
                    if (next == 'c') {
                        resolved += ',';
                        ++i;
                        continue;
                    }
                    if (next == 's') {
                        resolved += ' ';
                        ++i;
                        continue;
                    }
                    if (next == '\\') {
                        resolved += '\\';
                        ++i;
                        continue;
                    }
                }
                resolved += item[i];
            }
            item.swap(resolved);
        }
        items.push_back(item);
    }
}

} // namespace

bool ParseString(const std::string& text, std::vector<std::string>& items)
{
    ParseItems(text, items, false);
    return true;
}

bool ParseStringWithEscape(const std::string& text, std::vector<std::string>& items)
{
    ParseItems(text, items, true);
    return true;
}

bool ExtractIndexString(const std::string& text, std::string::size_type& begin,
                        std::string::size_type& end)
{
    // Only the outermost pair counts, and nested brackets stay inside: for "a[b[1]]" from 0, begin
    // becomes 2 and end 6.
    int depth = 0;
    std::string::size_type first = begin;
    for (std::string::size_type i = begin; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[') {
            // A '[' as the last character fails at once, since nothing can follow it.
            if (i + 1 == text.size()) {
                return false;
            }
            if (depth == 0) {
                first = i + 1;
            }
            ++depth;
        } else if (c == ']') {
            --depth;
            if (depth == 0) {
                begin = first;
                end = i;
                return true;
            }
        }
    }
    return false;
}

bool TrimString(const std::string& source, std::string& result)
{
    // Carriage returns are not in the set, so they count as content.
    static const char* const kBlanks = " \t\n";
    const std::string::size_type first = source.find_first_not_of(kBlanks);
    if (first == std::string::npos) {
        return false;
    }
    const std::string::size_type last = source.find_last_not_of(kBlanks);
    result = source.substr(first, last - first + 1);
    return true;
}

std::string ToUpperString(const std::string& text)
{
    std::string result(text);
    for (char& c : result) {
        // The unsigned char cast keeps bytes from 0x80 up out of the negative range. In the
        // default C locale those bytes stay unchanged.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

std::string ToLowerString(const std::string& text)
{
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

bool ReplaceString(const std::string& source, const std::string& from, const std::string& to,
                   std::string& result)
{
    // An empty pattern would match everywhere, so the source is copied unchanged and false is
    // returned.
    if (from.empty()) {
        result = source;
        return false;
    }
    std::string out;
    bool replaced = false;
    std::string::size_type pos = 0;
    for (;;) {
        const std::string::size_type hit = source.find(from, pos);
        if (hit == std::string::npos) {
            break;
        }
        out.append(source, pos, hit - pos);
        out += to;
        // The search resumes after the inserted text, so results are never rescanned: "aaa" with
        // "aa" to "b" gives "ba".
        pos = hit + from.size();
        replaced = true;
    }
    out.append(source, pos, std::string::npos);
    result = out;
    return replaced;
}

// Each '"' gets a backslash before it, while backslashes pass unchanged. Quotes are added when
// always is set or when a blank, tab, CR or LF is present: a b becomes "a b", and ab stays ab.
std::string QuoteString(const std::string& text, bool always)
{
    std::string escaped;
    for (char c : text) {
        if (c == '"') {
            escaped += '\\';
        }
        escaped += c;
    }
    if (always || escaped.find_first_of(" \t\r\n") != std::string::npos) {
        return '"' + escaped + '"';
    }
    return escaped;
}

// Turns \" into " and drops every other double quote.
std::string UnquoteString(const std::string& text)
{
    std::string result;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            result += '"';
            ++i;
        } else if (c != '"') {
            result += c;
        }
    }
    return result;
}

// At t = 0 this gives this color and at t = 1 the other. Values are truncated: 0 and 255 at t =
// 0.5 give 127.
CZulColor CZulColor::Interpolate(const CZulColor& other, double t) const
{
    auto mix = [t](std::uint16_t a, std::uint16_t b) {
        const double v = (1.0 - t) * a + t * b;
        return static_cast<std::uint16_t>(static_cast<long>(v));
    };
    return CZulColor(mix(mRed, other.mRed), mix(mGreen, other.mGreen), mix(mBlue, other.mBlue));
}
