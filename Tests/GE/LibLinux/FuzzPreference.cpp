// Fuzz entry for the settings file: loads the bytes as the file, reads and edits it as the
// application does, saves it and loads it again. The libFuzzer program runs it over generated
// inputs; the test program over the fixtures and their damage.

#include "GE/LibLinux/Utility/UPreference.h"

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
        : mPath(std::filesystem::temp_directory_path() / ("qx-preference-fuzz-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(mPath);
    }
    ~CScratchFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(mPath, error);
    }
    GT::FSSpec File(const char* name) const { return GT::FSSpec{(mPath / name).string()}; }

private:
    std::filesystem::path mPath;
};

// A broken promise of the settings file: stops the fuzzer with the input that showed it.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void ReadAsTheApplicationDoes()
{
    for (const char* tag : {"Default Location SMF", "Default Location Song", "General Settings", ""}) {
        if (!UPreference::SeekTag(tag, false))
            continue;
        if (UPreference::SeekParam("Path", false))
            UPreference::GetLine(nullptr);
        UPreference::GetParamValue("Preference Version", 0, 0);
        UPreference::GetParamString("Name", nullptr, 1);
        std::string text;
        UPreference::GetParamPString("Name", text, nullptr, 0, 0);
        UPreference::GetParamPString("Name", text, nullptr, 32, 2);
        UPreference::SPoint point;
        UPreference::GetParamPoint("VRefNum", point, nullptr, 0);
        UPreference::SRect rect;
        UPreference::GetParamRect("ParID", rect, nullptr, 1);
    }
}

} // namespace

int QxFuzzPreference(const std::uint8_t* data, std::size_t size)
{
    static const CScratchFolder scratch;
    const GT::FSSpec in = scratch.File("in");
    const GT::FSSpec out = scratch.File("out");
    {
        std::ofstream file(in.mPath, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    UPreference::CleanUp();
    if (UPreference::LoadFile(in) != UPreference::kNoError)
        return 0;
    ReadAsTheApplicationDoes();

    // The edits the application makes, and a few more of its kinds.
    const bool version = UPreference::SeekTag("General Settings", true) &&
                         UPreference::SetParamValue("Preference Version", 1, 0);
    if (UPreference::SeekTag("Default Location SMF", true) && UPreference::SeekParam("Path", true))
        UPreference::SetLine("/home/user/songs");
    if (UPreference::SeekTag("Window", true)) {
        UPreference::SetParamRect("Bounds", UPreference::SRect{40, 20, 480, 640}, 1);
        UPreference::DeleteValue(2);
    }
    UPreference::DeleteParam("ParID");
    UPreference::DeleteTag("Obsolete");
    ReadAsTheApplicationDoes();

    // What was saved loads as the same text, with the value just set.
    const std::string edited = UPreference::Data();
    Require(UPreference::SaveFile(out, 0, 0) == UPreference::kNoError);
    UPreference::CleanUp();
    Require(UPreference::LoadFile(out) == UPreference::kNoError);
    Require(UPreference::Data() == edited);
    if (version)
        Require(UPreference::SeekTag("General Settings", false) &&
                UPreference::GetParamValue("Preference Version", 0, 0) == 1);
    UPreference::CleanUp();
    return 0;
}
