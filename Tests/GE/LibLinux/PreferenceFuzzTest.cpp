// Every build drives the settings file's fuzz entry over the fixtures and random damage to
// them: truncations, flipped bytes and inserted bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

int QxFuzzPreference(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> Seeds()
{
    std::vector<Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QX_FIXTURES_DIR) + "/Preferences")) {
        if (entry.path().extension() == ".txt") {
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

} // namespace

TEST(PreferenceFuzz, FixturesAndTheirDamageAreSurvived)
{
    const std::vector<Bytes> seeds = Seeds();
    ASSERT_FALSE(seeds.empty());
    std::mt19937 random(2512);
    for (const Bytes& seed : seeds) {
        EXPECT_EQ(QxFuzzPreference(seed.data(), seed.size()), 0);
        for (int round = 0; round < 60; ++round) {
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
            EXPECT_EQ(QxFuzzPreference(damaged.data(), damaged.size()), 0);
        }
    }
    EXPECT_EQ(QxFuzzPreference(nullptr, 0), 0);
}
