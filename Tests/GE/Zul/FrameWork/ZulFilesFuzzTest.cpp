// Every build drives the parameter MIDI file's and "WindowPosition.txt"'s fuzz entries over the
// fixtures and random damage to them: truncations, flipped bytes and inserted bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

int QxFuzzParamSmf(const std::uint8_t* data, std::size_t size);
int QxFuzzWindowPosition(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> Fixtures(const std::string& folder, const std::string& extension)
{
    std::vector<Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QX_FIXTURES_DIR) + "/" + folder)) {
        if (entry.path().extension() == extension) {
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

} // namespace

TEST(ZulFilesFuzz, FixturesAndTheirDamageAreSurvived)
{
    struct Case {
        const char* folder;
        const char* extension;
        int (*entry)(const std::uint8_t*, std::size_t);
    };
    for (const auto& c : {Case{"Smf", ".mid", &QxFuzzParamSmf}, Case{"WindowPosition", ".txt", &QxFuzzWindowPosition}}) {
        const std::vector<Bytes> seeds = Fixtures(c.folder, c.extension);
        ASSERT_FALSE(seeds.empty()) << c.folder;
        std::mt19937 random(1214);
        for (const Bytes& seed : seeds) {
            EXPECT_EQ(c.entry(seed.data(), seed.size()), 0);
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
                EXPECT_EQ(c.entry(damaged.data(), damaged.size()), 0) << c.folder;
            }
        }
        EXPECT_EQ(c.entry(nullptr, 0), 0) << c.folder;
    }
}
