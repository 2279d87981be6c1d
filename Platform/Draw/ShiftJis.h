#pragma once
// The one converter between the system's texts (Shift_JIS, as the device and the script write
// them, read as Windows code page 932 so that 0x5C stays a backslash and 0x7E a tilde) and the
// UTF-8 the toolkit takes. Paths are never converted: they stay UTF-8 throughout.

#include <cstddef>
#include <string>
#include <string_view>

namespace Draw {

// Every byte sequence converts: a byte that starts no valid character becomes U+FFFD and
// the conversion goes on with the next byte.
std::string ShiftJisToUtf8(std::string_view sjis);

// False when the text holds a character code page 932 lacks, or is not valid UTF-8; `out`
// is then left unchanged.
bool Utf8ToShiftJis(std::string_view utf8, std::string& out);

// True for the first byte of a two-byte character.
bool IsShiftJisLeadByte(unsigned char byte);

// The longest prefix of at most `maxBytes` bytes that does not split a two-byte character.
std::size_t ShiftJisCut(std::string_view sjis, std::size_t maxBytes);

}  // namespace Draw
