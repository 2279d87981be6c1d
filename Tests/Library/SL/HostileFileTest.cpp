// Files that lie: huge declared sizes and counts, no channels, a NaN or zero
// rate, bodies cut short. Every reader answers a clear failure (or the part
// that is really there), never crashes, and never allocates more than the
// file could fill. The fuzz target's seeds and their mutations run here too.

#include "Library/SL/Com/FileSampleIterator.h"
#include "Library/SL/Com/WaveFileIo.h"

#include "Tests/Library/SL/SampleFileBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>

// Called directly with whole inputs, so the seeds and their mutations go through the same entry
// point a libFuzzer run would use.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

using namespace SLTest;
using SL::CBitDepth;

// The largest single allocation while a measurement runs. Plain malloc and
// free underneath, so the sanitizers keep watching.
namespace {
// Sizes are recorded only while this is true, so allocations made by gtest and the case setup fall
// outside a measurement.
std::atomic<bool> gMeasuring{false};
// Peak request size since the last CMeasure started; only ever raised while measuring.
std::atomic<std::size_t> gLargest{0};

void* Allocate(std::size_t n)
{
    if (gMeasuring.load(std::memory_order_relaxed)) {
        std::size_t seen = gLargest.load(std::memory_order_relaxed);
        // On failure compare_exchange_weak reloads seen with the current peak, so the loop ends
        // once the stored value is at least n or n has been stored.
        while (n > seen && !gLargest.compare_exchange_weak(seen, n)) {
        }
    }
    // A zero-byte request becomes one byte, because malloc(0) may return null and operator new
    // must return a usable pointer or throw.
    if (void* p = std::malloc(n ? n : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
} // namespace

// Replacing the global forms routes every new in the binary through Allocate; every delete form
// goes to free to match the malloc underneath.
void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// One measurement per scope: the constructor resets the peak and then enables recording, and the
// destructor disables it. Because both globals are shared, two live CMeasure objects would reset
// each other's peak.
class CMeasure {
public:
    CMeasure()
    {
        gLargest = 0;
        gMeasuring = true;
    }
    ~CMeasure() { gMeasuring = false; }
    std::size_t Largest() const { return gLargest; }
};

// Writes v as four bytes at at, most significant first when big is set. For 0x11223344, big gives
// 11 22 33 44 and little gives 44 33 22 11. Nothing checks the range, so the caller needs at + 4
// <= size.
void Put32(Bytes& b, std::size_t at, std::uint32_t v, bool big)
{
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<unsigned char>(big ? v >> (24 - 8 * i) : v >> (8 * i));
    }
}

// A valid 240-byte stereo 16-bit WAV: 12-byte RIFF header, fmt body at 20, a 60-byte sampler body
// at 44 declaring one loop in its eighth word, and 128 data bytes whose size field sits at 108.
Bytes GoodWav()
{
    CByteWriter data = Le();
    for (int i = 0; i < 64; ++i) {
        data.U16(static_cast<std::uint16_t>(i * 500));
    }
    const Bytes smpl = Le().U32(0).U32(0).U32(0).U32(60).U32(0).U32(0).U32(0).U32(1).U32(0)
                           .U32(0).U32(0).U32(4).U32(20).U32(0).U32(0).Get();
    return Riff(Le().Chunk("fmt ", FmtBody(1, 2, 44100, 16)).Chunk("smpl", smpl).Chunk("data", data.Get()).Get());
}

// A valid 260-byte AIFF with one marker, an empty instrument, one comment, a one-byte name padded
// to two, and 128 sound bytes behind an 8-byte SSND header, so the SSND offset field is at 260 -
// 128 - 8 = 124.
Bytes GoodAiff()
{
    CByteWriter data = Be();
    for (int i = 0; i < 64; ++i) {
        data.U16(static_cast<std::uint16_t>(i * 500));
    }
    return Form(Be()
                    .Chunk("COMM", CommBody(2, 32, 16, 44100))
                    .Chunk("MARK", Be().U16(1).U16(1).U32(4).U8(1).Text("a").Get())
                    .Chunk("INST", Bytes(20, 0))
                    .Chunk("COMT", Be().U16(1).U32(0).U16(1).U16(3).Text("abc").U8(0).Get())
                    .Chunk("NAME", Be().Text("x").Get())
                    .Chunk("SSND", Be().U32(0).U32(0).Raw(data.Get()).Get())
                    .Get());
}

} // namespace

TEST(HostileFile, LiesFailCleanlyWithinTheFileSize)
{
    struct Case {
        const char* name;
        Bytes file;
        bool loads;
    };
    auto wav = [](auto change) {
        Bytes b = GoodWav();
        change(b);
        return b;
    };
    auto aiff = [](auto change) {
        Bytes b = GoodAiff();
        change(b);
        return b;
    };
    // Offsets into GoodWav: fmt body at 20, smpl body at 44, data size at 108.
    // Into GoodAiff: COMM body at 20, MARK body at 46, COMT body at 92, NAME size at 110, SSND offset at 124.
    const Case cases[] = {
        {"good wav", GoodWav(), true},
        {"good aiff", GoodAiff(), true},
        {"RIFF size 2 GB", wav([](Bytes& b) { Put32(b, 4, 0x7FFFFFF0u, false); }), true},
        {"data size 2 GB, container too", wav([](Bytes& b) {
             // The container is enlarged as well, so the data chunk's 2 GB claim fits inside it
             // and has to be refused on its own terms.
             Put32(b, 4, 0x7FFFFFF0u, false);
             Put32(b, 108, 0x7FFFFF00u, false);
         }),
         false},
        {"data size 0xFFFFFFFF", wav([](Bytes& b) { Put32(b, 108, 0xFFFFFFFFu, false); }), true},
        {"smpl loop count 0xFFFFFFFF", wav([](Bytes& b) { Put32(b, 44 + 28, 0xFFFFFFFFu, false); }), false},
        {"smpl data size 1 GB", wav([](Bytes& b) { Put32(b, 44 + 32, 0x40000000u, false); }), false},
        {"zero channels", wav([](Bytes& b) { b[22] = 0; b[23] = 0; }), false},
        {"65535 channels", wav([](Bytes& b) { b[22] = 0xFF; b[23] = 0xFF; }), false},
        {"1024 channels", wav([](Bytes& b) { b[22] = 0x00; b[23] = 0x04; }), true},
        {"zero rate", wav([](Bytes& b) { Put32(b, 24, 0, false); }), false},
        {"zero bits", wav([](Bytes& b) { b[34] = 0; b[35] = 0; }), false},
        // Loading needs the whole sample data; streaming takes what is there.
        {"truncated in data", wav([](Bytes& b) { b.resize(b.size() - 61); }), false},
        {"truncated in header", wav([](Bytes& b) { b.resize(30); }), false},
        {"aiff NaN rate", aiff([](Bytes& b) { b[28] = 0x7F; b[29] = 0xFF; b[30] = 0xC0; }), false},
        {"aiff zero rate", aiff([](Bytes& b) { std::memset(b.data() + 28, 0, 10); }), false},
        {"aiff negative channels", aiff([](Bytes& b) { b[20] = 0xFF; b[21] = 0xFE; }), false},
        {"aiff marker count 65535", aiff([](Bytes& b) { b[46] = 0xFF; b[47] = 0xFF; }), false},
        {"aiff comment text 65535", aiff([](Bytes& b) { b[100] = 0xFF; b[101] = 0xFF; }), false},
        {"aiff SSND offset beyond data", aiff([](Bytes& b) { Put32(b, b.size() - 128 - 8, 0x10000000u, true); }), false},
        {"aiff 1 GB name", aiff([](Bytes& b) {
             // The FORM size is raised too, so the 1 GB NAME chunk lies inside a container that
             // claims room for it.
             Put32(b, 4, 0x7FFFFFF0u, true);
             Put32(b, 110, 0x40000000u, true);
         }),
         false},
        {"empty file", {}, false},
        {"RIFF alone", Le().Id("RIFF").Get(), false},
    };
    // Every case is written to the same file name, so each one replaces the previous file.
    CTempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Write("hostile.bin", c.file);
        // For the 240-byte WAV the floor wins: 8 × 240 = 1920 is below 65536. Any reader that
        // trusts a lying size of a gigabyte or more exceeds the bound.
        const std::size_t bound = std::max<std::size_t>(64 * 1024, 8 * c.file.size());
        // The measurement covers all three readers below and ends when the loop iteration ends.
        CMeasure measure;
        auto wave = SL::CWaveFileIo(true).Load(path, true, CBitDepth::Float64);
        EXPECT_EQ(wave != nullptr, c.loads);
        if (wave) {
            // A loaded wave must not report a negative start.
            EXPECT_GE(wave->GetLocation().begin, 0);
        }
        // Read without its sample bytes, the wave is no longer than the file could hold.
        if (auto header = SL::CWaveFileIo(false).Load(path, false, CBitDepth::Float64)) {
            EXPECT_LE(std::size_t(header->GetLocation().end), c.file.size());
        }
        // The streaming reader may open files the loader rejects; its frame count still has to lie
        // between zero and the file's byte count. The 1000-step cap keeps a lying count from
        // making the loop run long.
        if (auto it = SL::CFileSampleIteratorFactory().Create(path)) {
            EXPECT_GE(it->GetAttribute().mFrameCount, 0);
            EXPECT_LE(std::size_t(it->GetAttribute().mFrameCount), c.file.size());
            for (int i = 0; i < 1000 && it->HasNext(); ++i) {
                it->Next();
            }
        }
        EXPECT_LE(measure.Largest(), bound);
    }
}

TEST(HostileFile, FuzzTargetSurvivesMutatedSeeds)
{
    // A fixed seed makes the 600 rounds the same on every run.
    std::mt19937 random(4410);
    std::vector<Bytes> seeds{GoodWav(), GoodAiff()};
    // The fuzzer's seed files, made by sox and sndfile-convert.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QX_FIXTURES_DIR) + "/Wave")) {
        const auto extension = entry.path().extension();
        if (extension == ".wav" || extension == ".aif") {
            seeds.push_back(ReadFile(entry.path().string()));
        }
    }
    // At least six fixture files must be found beside the two built seeds, so an empty fixture
    // folder fails the test instead of passing quietly.
    ASSERT_GE(seeds.size(), 8u);
    // Each seed first goes through the target unchanged before any mutation.
    for (const Bytes& seed : seeds) {
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
    }
    // Boundary values: the first seven fit in a byte; the last three only make sense as 32-bit
    // words.
    const std::uint32_t interesting[] = {0, 1, 7, 8, 0x7F, 0x80, 0xFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    for (int round = 0; round < 600; ++round) {
        Bytes b = seeds[round % seeds.size()];
        // Each round applies one to four edits to a copy of a seed, taking the seeds in turn.
        const int edits = 1 + static_cast<int>(random() % 4);
        // Stops early once a truncation has emptied the buffer, because random() % 0 would be
        // undefined.
        for (int e = 0; e < edits && !b.empty(); ++e) {
            const std::size_t at = random() % b.size();
            switch (random() % 4) {
            case 0: b[at] ^= static_cast<unsigned char>(1u << (random() % 8)); break;
            // The index is taken modulo 7, so only the values that fit in a byte are written here.
            case 1: b[at] = static_cast<unsigned char>(interesting[random() % 7]); break;
            case 2:
                // A word is written only when four bytes remain from at, with a random choice of
                // byte order.
                if (at + 4 <= b.size()) {
                    Put32(b, at, interesting[random() % std::size(interesting)], random() % 2 == 0);
                }
                break;
            // Because at is less than the size, truncation always removes at least the byte at at.
            default: b.resize(at); break;
            }
        }
        LLVMFuzzerTestOneInput(b.data(), b.size());
    }
}
