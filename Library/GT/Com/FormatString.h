#pragma once
// The toolkit's text library: printf-style formatting, reading numbers and
// lists from text, and cutting, trimming, comparing, quoting and escaping.
//
// Text is a sequence of 8-bit characters with no notion of encoding. Each
// function taking a const std::string& has a const char* twin; a null pointer
// gives the empty string, false (outputs untouched) or 0. Readers report bad
// text through their result, never by exception.

#include "Library/GT/Com/Geometry.h"

#include <cstdarg>
#include <string>
#include <utility>
#include <vector>

namespace GT {

enum EStringFormat {
    StringFormatDec = 0,
    StringFormatHex = 1,       // "0x" and upper-case digits; a negative value as its 32-bit two's complement
    StringFormatSignedHex = 2, // "0x" digits, a negative value as "-0x" and its magnitude
    StringFormatCount = 3
};

// Flags for ToString of a double; they combine by bitwise or.
enum EStringTruncateZero {
    StringTruncateZeroNone = 0,
    StringTruncateZeroText = 1, // drop trailing zeros of the fraction, and a bare point
    StringTruncateZeroInt = 2,  // an integral value gets no decimals (one with StringTruncateZero1)
    StringTruncateZero1 = 4,    // where the whole fraction would go, keep ".0"
    StringTruncateZeroText1 = 5,
    StringTruncateZeroInt1 = 6
};

// --- Reading numbers ---------------------------------------------------------
// ToLong/ToInt/ToShort: leading white space, an optional '-', then what the C
// conversion "%li" ("%i") reads; the product with the sign is a 32-bit value
// (ToShort keeps its low 16 bits). The out pointer may be null.
bool ToLong(const char* text, long* value);
bool ToLong(const std::string& text, long* value);
long ToLong(const char* text);
long ToLong(const std::string& text);

bool ToInt(const char* text, int* value);
bool ToInt(const std::string& text, int* value);
int ToInt(const char* text);
int ToInt(const std::string& text);

bool ToShort(const char* text, short* value);
bool ToShort(const std::string& text, short* value);
short ToShort(const char* text);
short ToShort(const std::string& text);

// Decimal ("%lf") or "0x" hexadecimal with an optional fraction of up to seven
// hexadecimal digits: "0x1.8" is 1.5.
bool ToDouble(const char* text, double* value);
bool ToDouble(const std::string& text, double* value);
double ToDouble(const char* text);
double ToDouble(const std::string& text);

// One integer as "%li" reads it (decimal, 0x hexadecimal, leading-0 octal).
bool ParseString(const std::string& text, long& value);
bool ParseString(const char* text, long& value);
// One decimal integer ("%ld").
bool ParseStringD(const std::string& text, long& value);
bool ParseStringD(const char* text, long& value);
// "a,b" and friends; items read before a failure stay stored.
bool ParseString(const std::string& text, long& first, long& second);
bool ParseString(const char* text, long& first, long& second);
bool ParseString(const std::string& text, std::pair<long, long>& value);
bool ParseString(const char* text, std::pair<long, long>& value);
bool ParseString(const std::string& text, CPointT<long>& value);
bool ParseString(const char* text, CPointT<long>& value);
bool ParseString(const std::string& text, CSizeT<long>& value);
bool ParseString(const char* text, CSizeT<long>& value);
bool ParseString(const std::string& text, CRectT<long>& value);
bool ParseString(const char* text, CRectT<long>& value);
// Comma-separated integers, appended; an empty item fails ("1,,2" keeps 1).
bool ParseString(const std::string& text, std::vector<long>& values);
bool ParseString(const char* text, std::vector<long>& values);
// Blank-separated hexadecimal bytes of one or two digits ("0A 1 ff"), appended.
bool ParseString(const std::string& text, std::vector<unsigned char>& bytes);
bool ParseString(const char* text, std::vector<unsigned char>& bytes);
// Comma-separated items, each trimmed of bytes that are blanks or controls or
// above 0x7F; empty items dropped; appended. Always true for a non-null text.
bool ParseString(const std::string& text, std::vector<std::string>& items);
bool ParseString(const char* text, std::vector<std::string>& items);
// The same, then "\c" gives ',', "\s" gives ' ' and "\\" gives '\' in each item.
bool ParseStringE(const std::string& text, std::vector<std::string>& items);
bool ParseStringE(const char* text, std::vector<std::string>& items);

// --- Formatting --------------------------------------------------------------
// printf-style into a new string of any length; a null format gives "".
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

std::string ToString(long value, EStringFormat format = StringFormatDec);
std::string ToString(short value, EStringFormat format = StringFormatDec);
std::string ToString(int value, EStringFormat format = StringFormatDec);
// decimals <= 0 in hexadecimal shows no fraction; in decimal a negative count
// gives printf's six.
std::string ToString(double value, EStringFormat format, int decimals,
                     EStringTruncateZero truncate = StringTruncateZeroNone);
inline std::string ToString(double value, EStringFormat format, int decimals, int truncate) {
    return ToString(value, format, decimals, static_cast<EStringTruncateZero>(truncate));
}

// --- Transformations ---------------------------------------------------------
std::string ToLowerString(const std::string& s);
std::string ToLowerString(const char* s);
std::string ToUpperString(const std::string& s);
std::string ToUpperString(const char* s);

// From Clip(start, 0, size) to Clip(start + count, 0, size); a negative count
// takes everything from start on.
std::string MidString(const std::string& s, long start, long count);
std::string MidString(const char* s, long start, long count);
std::string LeftString(const std::string& s, long count);
std::string LeftString(const char* s, long count);
std::string RightString(const std::string& s, long count);
std::string RightString(const char* s, long count);

// Trims exactly " \t\n" (a carriage return stays); false when nothing is left.
bool TrimString(const std::string& in, std::string& out);
bool TrimString(const char* in, std::string& out);
std::string TrimString(const std::string& in);
std::string TrimString(const char* in);

// -1, 0 or 1 by byte-wise comparison.
int CompareString(const std::string& a, const std::string& b);
int CompareString(const char* a, const char* b);
// Case-insensitive order; texts equal up to case are ordered byte-wise, so 0
// only for identical texts.
int CompareStringN(const std::string& a, const std::string& b);
int CompareStringN(const char* a, const char* b);

// Every occurrence of from replaced by to, left to right, never searching
// inside a replacement. True when something was replaced. An empty from
// replaces nothing.
bool ReplaceString(const std::string& src, const std::string& from, const std::string& to,
                   std::string& out);
bool ReplaceString(const char* src, const std::string& from, const std::string& to,
                   std::string& out);
std::string ReplaceString(const std::string& src, const std::string& from, const std::string& to);
std::string ReplaceString(const char* src, const std::string& from, const std::string& to);

// Line ends (CR LF, lone CR, lone LF) made uniform.
std::string ReplaceToCR(const std::string& s);
std::string ReplaceToCR(const char* s);
std::string ReplaceToNL(const std::string& s);
std::string ReplaceToNL(const char* s);
std::string ReplaceToCRLF(const std::string& s);
std::string ReplaceToCRLF(const char* s);

// '"' becomes '\"' and '\' becomes '\\'; UnescapeQuote undoes it.
std::string EscapeQuote(const std::string& s);
std::string EscapeQuote(const char* s);
std::string UnescapeQuote(const std::string& s);
std::string UnescapeQuote(const char* s);

// Encloses in double quotes when always is set or the text holds a blank,
// tab, CR or LF; escapes first when escape is set.
std::string QuoteString(const std::string& s, bool always, bool escape);
std::string QuoteString(const char* s, bool always, bool escape);
std::string QuoteStringA(const std::string& s, bool escape);
std::string QuoteStringA(const char* s, bool escape);
// Removes one leading and one trailing double quote, each when present.
std::string UnquoteString(const std::string& s, bool unescape);
std::string UnquoteString(const char* s, bool unescape);

// The five XML characters and their entities; "&amp;" is resolved last and
// produced first, so nothing is replaced twice.
std::string ReplaceTextToXml(const std::string& s);
std::string ReplaceTextToXml(const char* s);
std::string ReplaceXmlToText(const std::string& s);
std::string ReplaceXmlToText(const char* s);
bool ReplaceTextToXml(const std::string& in, std::string& out);
bool ReplaceXmlToText(const std::string& in, std::string& out);

} // namespace GT
