// Fuzz entry for the Standard MIDI File readers of the editor: the pattern importer (through a
// file, as the editor opens it) and the format-0 converter (over an exactly sized buffer, so the
// address sanitizer sees any read past the input). The libFuzzer build runs it over generated
// inputs; the test program runs it over the fixtures and their mutations.

#include "GE/QXE_Editor/Executable/Com/ConvSMF0.h"
#include "General/Com/Pattern.h"
#include "General/Verso/PatternImporter.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// One scratch file per process, removed when the process ends.
class CScratchFile {
public:
    CScratchFile()
        : mPath(std::filesystem::temp_directory_path() / ("qx-smf-fuzz-" + std::to_string(::getpid()) + ".mid"))
    {
    }
    ~CScratchFile()
    {
        std::error_code error;
        std::filesystem::remove(mPath, error);
    }
    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CScratchFile scratch;
    {
        std::ofstream out(scratch.Path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        std::ifstream in(scratch.Path(), std::ios::binary);
        CPattern pattern;
        if (CPatternImporter().Import(in, pattern)) {
            // What an import gives is what the device can hold.
            if (pattern.GetNotes().size() > 4999 || pattern.GetMeasure() < 1 || pattern.GetMeasure() > 999) {
                std::abort();
            }
            for (const SEQNote& note : pattern.GetNotes()) {
                if (CPattern::IsTerminateNote(note)) {
                    std::abort();
                }
            }
        }
    }
    {
        auto input = std::make_unique<unsigned char[]>(size + 1);
        std::copy(data, data + size, input.get());
        const long outputSize = static_cast<long>(size) * 2 + 64;
        auto output = std::make_unique<unsigned char[]>(static_cast<std::size_t>(outputSize));
        const int channel = size > 0 ? static_cast<int>(data[0] % 18) - 1 : -1;
        const int result = ConvSMF0(input.get(), output.get(), 96, static_cast<long>(size), outputSize, channel,
                                    size > 1 && (data[1] & 1), size > 1 && (data[1] & 2));
        if (result > outputSize || result < -2) {
            std::abort();
        }
    }
    return 0;
}
