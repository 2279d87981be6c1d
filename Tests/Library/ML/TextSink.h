#pragma once

#include "Library/GT/Com/TextOut.h"

#include <string>
#include <vector>

namespace MLTest {

// Keeps every write apart, so a test sees both the text and how it was written.
class CTextSink : public GT::ITextOut {
public:
	void Write(const std::string& text) override { mWrites.push_back(text); }
	std::vector<std::string> mWrites;
};

} // namespace MLTest
