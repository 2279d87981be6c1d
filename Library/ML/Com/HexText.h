#pragma once

#include <string>

namespace ML::Implement {

// Two upper-case hex digits, as the dump listings print every byte.
inline std::string HexByte(unsigned char byte)
{
	static const char kDigits[] = "0123456789ABCDEF";
	return std::string{kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

} // namespace ML::Implement
