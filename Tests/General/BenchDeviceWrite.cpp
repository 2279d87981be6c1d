// A pattern slot written into a song folder in memory (/dev/shm, a tmpfs), as the editor writes
// one onto the card: the file read, its new image built, written whole beside it, flushed, read
// back and renamed over it. With no device under it, the figure is the file layer's own work:
// the calls it makes and the bytes it moves, each write twice the file's size.

#include "General/Com/Pattern.h"
#include "General/Verso/QXWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The fixture tool's song folder in /dev/shm, made once per run and removed at its end.
class CSongInMemory {
public:
    CSongInMemory()
    {
        std::string base = "/dev/shm/qx-bench-XXXXXX";
        if (::mkdtemp(base.data()) == nullptr) {
            return;
        }
        mBase = base;
        const std::string command = "python3 '" QX_SOURCE_DIR "/Tests/General/Tools/make_device_folder.py' '" + mBase + "'";
        if (std::system(command.c_str()) == 0) {
            mPatternFile = mBase + "/CORVAN/QX0/SONG0001.QX0/PATTERN.QX0";
        }
    }
    ~CSongInMemory()
    {
        if (!mBase.empty()) {
            std::error_code ignored;
            fs::remove_all(mBase, ignored);
        }
    }
    const std::string& PatternFile() const { return mPatternFile; }

private:
    std::string mBase;
    std::string mPatternFile;
};

CPattern PatternOf(long notes)
{
    CPattern pattern;
    pattern.SetName("BENCH   ");
    for (long i = 0; i < notes; ++i) {
        pattern.GetNotes().push_back(SEQNote{static_cast<std::uint32_t>(i * 24), 10, 36, 100});
    }
    return pattern;
}

// Two patterns in turn, so that every write changes the file.
void BM_WritePatternSlotInMemory(benchmark::State& state)
{
    const CSongInMemory song;
    if (song.PatternFile().empty()) {
        state.SkipWithError("no song folder in /dev/shm");
        return;
    }
    const CPattern patterns[] = {PatternOf(16), PatternOf(32)};
    std::size_t turn = 0;
    for (auto _ : state) {
        if (!CQXWriter::RewriteSongPattern(song.PatternFile(), 3, patterns[turn])) {
            state.SkipWithError("the write failed");
            return;
        }
        turn ^= 1;
    }
}
BENCHMARK(BM_WritePatternSlotInMemory)->Unit(benchmark::kMicrosecond);

} // namespace
