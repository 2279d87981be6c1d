// Fuzz entries for the files the framework reads besides its script: the parameter MIDI file
// (read into a parameter tree with a MIDI input) and "WindowPosition.txt" (its lines and
// coordinate pairs; no panels to place). The libFuzzer programs run them over generated inputs; the test program over
// the fixtures and their damage.

#include "Tests/GE/Zul/FrameWork/ZulTestSupport.h"

#include "GE/Zul/FrameWork/ZulDataSmf.h"
#include "GE/Zul/FrameWork/ZulMidiMan.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// One scratch data folder per process, removed when the process ends.
class CScratchFolder {
public:
    CScratchFolder()
        : mPath(std::filesystem::temp_directory_path() / ("qx-zul-files-fuzz-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(mPath);
    }
    ~CScratchFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(mPath, error);
    }
    std::string Folder() const { return mPath.string() + "/"; }

private:
    std::filesystem::path mPath;
};

CTestFramework& ParamFramework()
{
    static CTestFramework* framework = [] {
        auto* built = new CTestFramework;
        InstallZulMidi(*built->mZul);
        built->Build(kParamScript);
        return built;
    }();
    return *framework;
}

} // namespace

int QxFuzzParamSmf(const std::uint8_t* data, std::size_t size)
{
    ParamFramework();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    CZulDataSmfReader reader;
    reader.ReadSmf(in, "p.a");
    return 0;
}

int QxFuzzWindowPosition(const std::uint8_t* data, std::size_t size)
{
    static const CScratchFolder scratch;
    static CTestFramework* framework = [] {
        auto* built = new CTestFramework;
        built->mZul->mDataFolder = scratch.Folder();
        return built;
    }();
    {
        std::ofstream out(framework->mZul->WindowPositionFileName(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    framework->mZul->ReadPreference();
    return 0;
}
