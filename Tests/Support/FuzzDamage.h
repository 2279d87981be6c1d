#pragma once
// Every build drives each fuzz entry over its fixtures and random damage to them (truncations,
// flipped bytes and inserted bytes), so a reader that breaks is caught without the fuzzer.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace QxTest {

using FuzzEntry = int (*)(const std::uint8_t* data, std::size_t size);

// Each entry must answer 0 for every fixture of the folder (below Tests/Fixtures) with the given
// extension, for `rounds` damaged copies of each, and for no bytes at all.
inline void DriveFuzzEntry(FuzzEntry entry, const std::string& folder, const std::string& extension,
                           unsigned randomSeed, int rounds = 60)
{
    using Bytes = std::vector<std::uint8_t>;
    std::vector<Bytes> seeds;
    for (const auto& file : std::filesystem::directory_iterator(std::string(QX_FIXTURES_DIR) + "/" + folder)) {
        if (file.path().extension() == extension) {
            std::ifstream in(file.path(), std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    ASSERT_FALSE(seeds.empty()) << folder;
    std::mt19937 random(randomSeed);
    for (const Bytes& seed : seeds) {
        EXPECT_EQ(entry(seed.data(), seed.size()), 0) << folder;
        for (int round = 0; round < rounds; ++round) {
            Bytes damaged = seed;
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits && !damaged.empty(); ++e) {
                const std::size_t at = random() % damaged.size();
                switch (random() % 3) {
                case 0:
                    damaged.resize(at);
                    break;
                case 1:
                    damaged[at] = static_cast<std::uint8_t>(random());
                    break;
                default:
                    damaged.insert(damaged.begin() + static_cast<long>(at), static_cast<std::uint8_t>(random()));
                    break;
                }
            }
            EXPECT_EQ(entry(damaged.data(), damaged.size()), 0) << folder;
        }
    }
    EXPECT_EQ(entry(nullptr, 0), 0) << folder;
}

}  // namespace QxTest
