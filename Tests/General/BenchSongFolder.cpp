// Reading a device folder of 8 songs as the editor does (the song list, then each song's files
// and tones), beside plain reads of the same files' bytes, the floor any reader stands on.

#include "General/Com/Preset.h"
#include "General/Com/Song.h"
#include "General/Verso/QXReader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The fixture tool's folder of 8 songs, made once per run and removed at its end.
class CDeviceFolder {
public:
    CDeviceFolder()
    {
        std::string base = (fs::temp_directory_path() / "qx-bench-XXXXXX").string();
        if (::mkdtemp(base.data()) == nullptr) {
            return;
        }
        mBase = base;
        const std::string command = "python3 '" QX_SOURCE_DIR "/Tests/General/Tools/make_device_folder.py' '" + mBase
                                  + "' --songs 8";
        if (std::system(command.c_str()) != 0) {
            return;
        }
        mRoot = mBase + "/CORVAN/QX0/";
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(mRoot)) {
            if (entry.is_regular_file()) {
                mFiles.push_back(entry.path().string());
            }
        }
    }
    ~CDeviceFolder()
    {
        if (!mBase.empty()) {
            std::error_code ignored;
            fs::remove_all(mBase, ignored);
        }
    }

    const std::string& Root() const { return mRoot; }
    const std::vector<std::string>& Files() const { return mFiles; }

private:
    std::string mBase;
    std::string mRoot;
    std::vector<std::string> mFiles;
};

const CDeviceFolder& DeviceFolder()
{
    static const CDeviceFolder folder;
    return folder;
}

void BM_ReadDeviceFolder(benchmark::State& state)
{
    const CDeviceFolder& folder = DeviceFolder();
    CPreset preset;
    if (folder.Root().empty() || !preset.Load(QX_BENCH_BINARY_DIR "/Script/QXE/qx410wavE.dat")) {
        state.SkipWithError("no device folder or preset wave data");
        return;
    }
    CSong song(preset);
    for (auto _ : state) {
        CSongInfos infos;
        std::string current;
        if (!CQXReader::ReadSongInfos(folder.Root(), infos, current) || infos.size() != 8) {
            state.SkipWithError("the song list did not read");
            return;
        }
        for (const CSong::CInfo& info : infos) {
            if (!song.Read(info)) {
                state.SkipWithError("a song did not read");
                return;
            }
        }
    }
}
BENCHMARK(BM_ReadDeviceFolder)->Unit(benchmark::kMillisecond);

// Every file of the folder opened, read whole into memory and closed; the list of files is made
// beforehand, so the floor is lower than any reader that lists the folders itself. With
// range(0) set, each tone file's samples are also made into doubles in fresh memory, as the
// song's wave buffers hold them: the least any reader of the songs must do.
void BM_ReadDeviceFolderPlainFloor(benchmark::State& state)
{
    const CDeviceFolder& folder = DeviceFolder();
    if (folder.Files().empty()) {
        state.SkipWithError("no device folder");
        return;
    }
    const bool decode = state.range(0) != 0;
    std::vector<char> bytes;
    for (auto _ : state) {
        std::size_t total = 0;
        for (const std::string& path : folder.Files()) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                state.SkipWithError("a file did not open");
                return;
            }
            const off_t size = ::lseek(fd, 0, SEEK_END);
            ::lseek(fd, 0, SEEK_SET);
            bytes.resize(static_cast<std::size_t>(size));
            ssize_t got = 0;
            for (std::size_t done = 0; done < bytes.size(); done += static_cast<std::size_t>(got)) {
                got = ::read(fd, bytes.data() + done, bytes.size() - done);
                if (got <= 0) {
                    break;
                }
            }
            ::close(fd);
            total += bytes.size();
            if (decode && path.find("/SOUND") != std::string::npos && bytes.size() > 84) {
                std::vector<double> samples((bytes.size() - 84) / 2);
                for (std::size_t i = 0; i < samples.size(); ++i) {
                    const auto low = static_cast<unsigned char>(bytes[84 + 2 * i]);
                    const auto high = static_cast<unsigned char>(bytes[85 + 2 * i]);
                    samples[i] = static_cast<double>(static_cast<std::int16_t>(low | high << 8)) / 32767.0;
                }
                benchmark::DoNotOptimize(samples.data());
            }
            benchmark::DoNotOptimize(bytes.data());
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadDeviceFolderPlainFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
