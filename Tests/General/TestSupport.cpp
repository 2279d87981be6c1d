/*
 * Gives the rhythm-data tests a throwaway folder, whole-file byte reads and writes, little-endian
 * builders for hand-made fixtures, and a way to run the Python checkers under Tests/General/Tools.
 * It also gives pattern makers and readers, and short gtest printers. CTempFolder owns its folder
 * from construction to destruction, so each fixture that holds one gets a fresh folder, and that
 * folder is gone once the fixture is destroyed.
 */
#include "TestSupport.h"

#include "General/Verso/QXReader.h"
#include "Tests/General/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <fstream>
#include <ostream>
#include <random>
#include <stdexcept>

namespace QxTest {

CTempFolder::CTempFolder()
{
    std::random_device device;
    // Each try joins a random number with the try count; create_directory returns false when the
    // name exists, so a clash simply tries again, up to 100 times.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = std::filesystem::temp_directory_path()
                             / ("qx-general-" + std::to_string(device()) + "-" + std::to_string(attempt));
        if (std::filesystem::create_directory(candidate)) {
            mPath = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

CTempFolder::~CTempFolder()
{
    std::error_code ignored;
    // The folder's owner rights are added back before the delete, so a test that removed them
    // still leaves nothing behind; errors are dropped because a destructor must not throw.
    std::filesystem::permissions(mPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(mPath, ignored);
}

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int RunTool(const std::string& tool, const std::string& arguments, std::string* output)
{
    // The tool's path is quoted here, but the arguments are passed as given, so callers quote
    // their own paths.
    return RunCommand(Python() + " '" QX_SOURCE_DIR "/Tests/General/Tools/" + tool + "' " + arguments, output);
}

void Put16(std::vector<unsigned char>& bytes, std::uint32_t value)
{
    // Only the low 16 bits are kept, low byte first; Put32(0x0AC4) gives C4 0A 00 00.
    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void Put32(std::vector<unsigned char>& bytes, std::uint32_t value)
{
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

void PutText(std::vector<unsigned char>& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

std::stringstream Stream(const std::vector<unsigned char>& bytes)
{
    // Opened for both input and output, so one stream serves a reader and an in-place writer.
    return std::stringstream(std::string(bytes.begin(), bytes.end()), std::ios::in | std::ios::out | std::ios::binary);
}

bool ChangeOneByte(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& image)
{
    image = bytes;
    // Flips the lowest bit of byte 100 in a copy, so the input stays unchanged; the result is
    // always true.
    image[100] ^= 0x01;
    return true;
}

CPattern NamedPattern(const std::string& name, long notes)
{
    CPattern pattern;
    pattern.SetName(name);
    for (long i = 0; i < notes; ++i) {
        // Notes sit 24 ticks apart, so three notes fall at ticks 0, 24 and 48.
        pattern.GetNotes().push_back(SEQNote{static_cast<std::uint32_t>(i * 24), 10, 36, 100});
    }
    return pattern;
}

CPatterns PatternsIn(const std::filesystem::path& song)
{
    CPatterns patterns;
    std::ifstream stream(song / "PATTERN.QX0", std::ios::binary);
    // EXPECT rather than ASSERT, so an unreadable file marks the test failed but still returns
    // what was read.
    EXPECT_TRUE(CQXReader::ReadSongPatterns(stream, patterns));
    return patterns;
}

} // namespace QxTest

void PrintTo(const CPattern& pattern, std::ostream* out)
{
    *out << "pattern '" << pattern.GetName() << "' ts " << pattern.GetTimeSignature() << " measures "
         << pattern.GetMeasure() << " notes " << pattern.GetNotes().size();
}

void PrintTo(const CArrange& arrange, std::ostream* out)
{
    *out << "arrangement '" << arrange.GetName() << "' kit " << int(arrange.GetKitGroup()) << "-"
         << int(arrange.GetKitNumber()) << " maps " << arrange.GetMaps().size();
}

void PrintTo(const CDrumKit& kit, std::ostream* out)
{
    *out << "kit '" << kit.GetName() << "' notes " << kit.GetNotes().size();
}
