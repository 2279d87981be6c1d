// Fuzz entry for the editor's "Pref.$$$": reads the bytes as the file, writes what was read
// and reads that again, which gives the same numbers. The libFuzzer build runs it over
// generated inputs; the test program over the fixtures and their damage.

#include "GE/QXE_Editor/Executable/Com/Preferences.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// One scratch folder per process, removed when the process ends.
class CScratchFolder {
public:
    CScratchFolder()
        : mPath(std::filesystem::temp_directory_path() / ("qx-editor-prefs-fuzz-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(mPath);
    }
    ~CScratchFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(mPath, error);
    }
    std::string File(const char* name) const { return (mPath / name).string(); }

private:
    std::filesystem::path mPath;
};

} // namespace

int QxFuzzEditorPreferences(const std::uint8_t* data, std::size_t size)
{
    static const CScratchFolder scratch;
    const std::string in = scratch.File("Pref.$$$");
    const std::string out = scratch.File("Written.$$$");
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    SPreferences read;
    ReadPreferences(in, read);
    SPreferences again;
    if (!WritePreferences(out, read) || !ReadPreferences(out, again) || again.mVolume != read.mVolume ||
        again.mCellWidth != read.mCellWidth)
        std::abort();
    return 0;
}
