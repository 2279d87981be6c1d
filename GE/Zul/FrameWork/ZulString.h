#pragma once
// The framework's text kit: readers of the script's value texts and small text edits.
// Texts are byte strings (the script is Shift_JIS); nothing here decodes characters.

#include <cstdarg>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Library/GT/Com/Geometry.h"

class CZulColor;

// Printf-style formatting, complete at any length.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args);

// One integer as "%li" reads it: leading blanks, sign, decimal, "0x" hexadecimal or
// leading-zero octal; characters after the number are ignored.
bool ParseString(const std::string& text, long& value);
// "%li" on a zero-terminated text: position after the number, or null when none was read.
// Out-of-range numbers saturate instead of being undefined.
const char* ReadLong(const char* p, long& value);
bool ParseString(const std::string& text, long& first, long& second);
bool ParseString(const std::string& text, std::pair<long, long>& value);
bool ParseString(const std::string& text, CZulColor& color);
// "%li,%li" and "%li,%li,%li,%li" into the fields in their order.
bool ParseString(const std::string& text, GT::CPointT<long>& point);
bool ParseString(const std::string& text, GT::CSizeT<long>& size);
bool ParseString(const std::string& text, GT::CRectT<long>& rect);
// Comma-separated integers; false at the first empty or non-numeric item (earlier items stay).
bool ParseString(const std::string& text, std::vector<long>& values);
// Blank-separated hexadecimal bytes of one or two digits ("10 00 7F"). Always true.
bool ParseString(const std::string& text, std::vector<unsigned char>& bytes);
// Comma-separated items, trimmed, empty items dropped. Always true.
bool ParseString(const std::string& text, std::vector<std::string>& items);
// As above, then "\c" is a comma, "\s" a blank and "\\" one backslash inside each item.
bool ParseStringWithEscape(const std::string& text, std::vector<std::string>& items);

// Finds the next outermost "[...]" group at or after begin: begin moves to the first
// character inside it and end to its closing "]".
bool ExtractIndexString(const std::string& text, std::string::size_type& begin,
                        std::string::size_type& end);

// Blanks, tabs and line feeds off both ends; false (result untouched) when nothing else is left.
bool TrimString(const std::string& source, std::string& result);
std::string ToUpperString(const std::string& text);
std::string ToLowerString(const std::string& text);
bool ReplaceString(const std::string& source, const std::string& from, const std::string& to,
                   std::string& result);
std::string QuoteString(const std::string& text, bool always);
std::string UnquoteString(const std::string& text);

// A byte that separates or pads items: control characters and the space. Bytes from 0x80 up
// are content, since they are parts of Shift_JIS characters.
inline bool IsZulBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
