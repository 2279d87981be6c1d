// Reading a device folder of 8 songs as the editor does (the song list, then each song's files
// and tones), beside plain reads of the same files' bytes, the floor any reader stands on.
// Each benchmark counts the page faults of its reads, which tell how much of the memory it
// wrote was newly taken from the system.

#include "General/Com/Preset.h"
#include "General/Com/Song.h"
#include "General/Verso/QXReader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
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

// The memory a read frees stays with the process. Each song read takes fresh buffers for its
// tones while the song before still holds its own, and then frees those (2.8 MB for a song of
// this folder). Under glibc's own thresholds whether that memory goes back to the system, and
// must be taken again a page at a time, turns on where small allocations happen to lie: one
// repetition met a few dozen page faults per read of the folder and the next 1,600 or more,
// which on a virtual machine cost several times the reading itself. Held thresholds make every
// repetition measure the same thing; where memory is to be taken anew, a benchmark gives it
// back itself. The song-folder benchmarks are the last of this program, so no other benchmark
// runs under these thresholds.
bool KeepFreedMemory()
{
    return ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024) == 1 && ::mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024) == 1;
}

long MinorFaults()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The page faults of the timed loop, per iteration: taken after it, when the loop has ended.
void CountFaults(benchmark::State& state, long before)
{
    state.counters["faults"] =
        benchmark::Counter(static_cast<double>(MinorFaults() - before), benchmark::Counter::kAvgIterations);
}

// range(0) 0: the memory a read frees stays with the process, as for the floors' buffers, so
// the figure is the reader's own work; 1: all the memory free after each song is given back to
// the system (untimed), so that every song's tones are read into memory taken anew, as in the
// first read of a song; that figure moves with the machine's load.
void BM_ReadDeviceFolder(benchmark::State& state)
{
    const bool takenAnew = state.range(0) != 0;
    if (!KeepFreedMemory()) {
        state.SkipWithError("the allocator's thresholds could not be set");
        return;
    }
    const CDeviceFolder& folder = DeviceFolder();
    CPreset preset;
    if (folder.Root().empty() || !preset.Load(QX_BENCH_BINARY_DIR "/Script/QXE/qx410wavE.dat")) {
        state.SkipWithError("no device folder or preset wave data");
        return;
    }
    CSong song(preset);
    const long faults = MinorFaults();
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
            if (takenAnew) {
                state.PauseTiming();
                ::malloc_trim(0);
                state.ResumeTiming();
            }
        }
    }
    CountFaults(state, faults);
}
BENCHMARK(BM_ReadDeviceFolder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every file of the folder opened, read whole into memory and closed; the list of files is made
// beforehand, so the floor is lower than any reader that lists the folders itself. With
// range(0) set, each tone file's samples are also made into doubles in a buffer allocated for
// the file, as the song's wave buffers hold them: the least any reader of the songs must do.
// The buffer of one file is freed before the next is allocated, so it is the same memory each
// time, never taken anew; the reader's figure to set beside this one is BM_ReadDeviceFolder/0.
void BM_ReadDeviceFolderPlainFloor(benchmark::State& state)
{
    if (!KeepFreedMemory()) {
        state.SkipWithError("the allocator's thresholds could not be set");
        return;
    }
    const CDeviceFolder& folder = DeviceFolder();
    if (folder.Files().empty()) {
        state.SkipWithError("no device folder");
        return;
    }
    const bool decode = state.range(0) != 0;
    std::vector<char> bytes;
    const long faults = MinorFaults();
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
    CountFaults(state, faults);
}
BENCHMARK(BM_ReadDeviceFolderPlainFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
