#pragma once

#include <string>

namespace GT {

// An abstract sink for diagnostic text; the toolkit's dump operations write to it
// and the caller decides where the text goes.
class ITextOut {
public:
	virtual ~ITextOut() = default;
	virtual void Write(const std::string& text) = 0;
};

} // namespace GT
