#pragma once
// Shared helpers of the rhythm-data tests: a temporary folder, whole-file bytes, and the
// independent Python tools that make device folders and check written song files.

#include "General/Com/Arrange.h"
#include "General/Com/DrumKit.h"
#include "General/Com/Pattern.h"

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace QxTest {

// A fresh folder below the system's temporary folder, removed with everything in it.
class CTempFolder {
public:
    CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    ~CTempFolder();
    const std::filesystem::path& Path() const { return mPath; }
    // The path as text with a trailing "/".
    std::string Folder() const { return mPath.string() + "/"; }

private:
    std::filesystem::path mPath;
};

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

// Runs a Python tool of Tests/General/Tools; the result is its exit status, its output is
// appended to output.
int RunTool(const std::string& tool, const std::string& arguments, std::string* output = nullptr);

// Little-endian byte builders for fixtures written out by hand.
void Put16(std::vector<unsigned char>& bytes, std::uint32_t value);
void Put32(std::vector<unsigned char>& bytes, std::uint32_t value);
void PutText(std::vector<unsigned char>& bytes, const std::string& text);

// A read-write binary stream holding the bytes, as a song file opened for a write in place.
std::stringstream Stream(const std::vector<unsigned char>& bytes);

// A build of a song file that changes one byte past its header.
bool ChangeOneByte(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& image);

// A pattern of the name with notes of drum 36 a beat apart, the first at tick 0.
CPattern NamedPattern(const std::string& name, long notes = 1);
// The patterns a song folder's pattern file holds; a file that cannot be read fails the test.
CPatterns PatternsIn(const std::filesystem::path& song);

} // namespace QxTest

// Short descriptions for failure messages instead of raw object bytes.
void PrintTo(const CPattern& pattern, std::ostream* out);
void PrintTo(const CArrange& arrange, std::ostream* out);
void PrintTo(const CDrumKit& kit, std::ostream* out);
