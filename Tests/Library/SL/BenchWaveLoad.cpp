// Loading a 60-second 16-bit stereo WAV file into a FLOAT64 wave, as the tone
// importer does, and (when the benchmark is built with libsndfile) the same file read
// into doubles by libsndfile as the yardstick.

#include "Library/SL/Com/WaveFileIo.h"

#include <benchmark/benchmark.h>

#if defined(QX_BENCH_SNDFILE)
#include <sndfile.h>
#endif

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Writes the low `bytes` bytes of v, lowest first, which is the little-endian order that RIFF
// fields use.
void Put(std::ofstream& os, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        os.put(static_cast<char>(v >> (8 * i)));
    }
}

std::string MakeFile()
{
    // The process id in the name keeps concurrent benchmark runs from writing over each other's
    // file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qx-bench-" + std::to_string(::getpid()) + ".wav")).string();
    const std::uint32_t rate = 44100;
    // 44100 * 60 = 2,646,000 frames of 4 bytes (two 16-bit channels) gives 10,584,000 data bytes.
    const std::uint32_t frames = rate * 60;
    const std::uint32_t dataBytes = frames * 4;
    std::ofstream os(path, std::ios::binary);
    os.write("RIFF", 4);
    // The RIFF size counts everything after this field: the 36 bytes of WAVE tag, fmt chunk and
    // data header plus the samples.
    Put(os, 36 + dataBytes, 4);
    os.write("WAVEfmt ", 8);
    Put(os, 16, 4);
    // fmt fields in order: PCM tag 1, 2 channels, sample rate, byte rate (rate * 4), block align
    // 4, and 16 bits per sample.
    Put(os, 1, 2);
    Put(os, 2, 2);
    Put(os, rate, 4);
    Put(os, rate * 4, 4);
    Put(os, 4, 2);
    Put(os, 16, 2);
    os.write("data", 4);
    Put(os, dataBytes, 4);
    std::vector<char> block(dataBytes);
    for (std::uint32_t f = 0; f < frames; ++f) {
        // An amplitude of 20000 keeps the sine inside the int16 range. The two channels use
        // different step sizes so they differ.
        const auto left = static_cast<std::int16_t>(20000 * std::sin(f * 0.0427));
        const auto right = static_cast<std::int16_t>(20000 * std::sin(f * 0.0311));
        block[4 * f] = static_cast<char>(left);
        block[4 * f + 1] = static_cast<char>(left >> 8);
        block[4 * f + 2] = static_cast<char>(right);
        block[4 * f + 3] = static_cast<char>(right >> 8);
    }
    os.write(block.data(), static_cast<std::streamsize>(block.size()));
    return path;
}

// One file for every benchmark of the run, removed at exit.
const std::string& SharedFile()
{
    // A function-local static is built on first use only, and its destructor deletes the file when
    // the program exits.
    static const struct SFile {
        std::string mPath = MakeFile();
        ~SFile() { std::filesystem::remove(mPath); }
    } file;
    return file.mPath;
}

void BM_LoadSixtySecondStereoWavAsFloat64(benchmark::State& state)
{
    const std::string& path = SharedFile();
    for (auto _ : state) {
        SL::CWaveFileIo io(true);
        auto wave = io.Load(path, true, SL::CBitDepth::Float64);
        // A null result ends the benchmark with an error instead of timing a failed load.
        if (!wave) {
            state.SkipWithError("the file did not load");
            break;
        }
        benchmark::DoNotOptimize(wave.get());
    }
    // Throughput counts the source PCM bytes per load (10,584,000), so both benchmarks report on
    // the same basis.
    state.SetBytesProcessed(state.iterations() * std::int64_t(44100) * 60 * 4);
}

#if defined(QX_BENCH_SNDFILE)
void BM_LoadSixtySecondStereoWavWithSndfile(benchmark::State& state)
{
    const std::string& path = SharedFile();
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (file == nullptr) {
            state.SkipWithError("libsndfile did not open the file");
            break;
        }
        // libsndfile reads interleaved samples, so the buffer holds frames * channels doubles.
        std::vector<double> samples(static_cast<std::size_t>(info.frames * info.channels));
        const sf_count_t read = sf_readf_double(file, samples.data(), info.frames);
        sf_close(file);
        // A short read is treated as a failure so that a partial load is not timed as a full one.
        if (read != info.frames) {
            state.SkipWithError("libsndfile did not read every frame");
            break;
        }
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(44100) * 60 * 4);
}
#endif

} // namespace

BENCHMARK(BM_LoadSixtySecondStereoWavAsFloat64)->Unit(benchmark::kMillisecond);
#if defined(QX_BENCH_SNDFILE)
BENCHMARK(BM_LoadSixtySecondStereoWavWithSndfile)->Unit(benchmark::kMillisecond);
#endif
