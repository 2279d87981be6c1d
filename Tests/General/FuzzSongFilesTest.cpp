// Every build drives the song-file fuzz entries over the fixture tool's seeds and random damage
// to them: truncations, flipped bytes and inserted bytes.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

// Both entries return 0 for any input and abort the process when a check fails, so a finding ends
// the test program rather than failing one expectation.
int QxFuzzSongFiles(const std::uint8_t* data, std::size_t size);
int QxFuzzSongList(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<unsigned char>;

std::vector<Bytes> Seeds(const char* kind)
{
    QxTest::CTempFolder folder;
    std::string output;
    // The folder path is single-quoted on the tool's command line; a tool failure is only an
    // expectation, so the caller's check for an empty seed list is what stops the case.
    EXPECT_EQ(QxTest::RunTool("make_fuzz_seeds.py", std::string(kind) + " '" + folder.Path().string() + "'", &output), 0)
        << output;
    std::vector<Bytes> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        seeds.push_back(QxTest::ReadBytes(entry.path()));
    }
    return seeds;
}

Bytes Damage(Bytes bytes, std::mt19937& random)
{
    // One to four edits, stopping early once a truncation leaves nothing to edit.
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        // Half the positions fall in the first 100 bytes, where the headers lie; every position is
        // below the size, so indexing and insertion stay in range.
        const std::size_t at = random() % (random() % 2 ? std::min<std::size_t>(bytes.size(), 100) : bytes.size());
        switch (random() % 3) {
        case 0:
            bytes.resize(at);
            break;
        case 1:
            // One write in three puts 0xFF, the byte the all-ones terminators of these formats are
            // made of.
            bytes[at] = static_cast<unsigned char>(random() % 3 == 0 ? 0xFF : random());
            break;
        default:
            bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<unsigned char>(random()));
            break;
        }
    }
    return bytes;
}

} // namespace

TEST(FuzzSongFiles, SeedsAndTheirDamageAreSurvived)
{
    struct Case {
        const char* kind;
        int (*entry)(const std::uint8_t*, std::size_t);
        int rounds;
    };
    for (const auto& c : {Case{"songfiles", &QxFuzzSongFiles, 10}, Case{"songlist", &QxFuzzSongList, 100}}) {
        const std::vector<Bytes> seeds = Seeds(c.kind);
        ASSERT_FALSE(seeds.empty()) << c.kind;
        // A fixed seed, reset for each entry, damages the seeds the same way on every run.
        std::mt19937 random(1212);
        for (const Bytes& seed : seeds) {
            EXPECT_EQ(c.entry(seed.data(), seed.size()), 0) << c.kind;
            for (int round = 0; round < c.rounds; ++round) {
                const Bytes damaged = Damage(seed, random);
                EXPECT_EQ(c.entry(damaged.data(), damaged.size()), 0) << c.kind;
            }
        }
        // An empty input given as a null pointer must be taken too.
        EXPECT_EQ(c.entry(nullptr, 0), 0) << c.kind;
    }
}
