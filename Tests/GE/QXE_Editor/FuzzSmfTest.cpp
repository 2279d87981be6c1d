// Every build drives the SMF fuzz entry over the fixture files and random damage to them:
// truncations, flipped bytes and inserted bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

// Defined in FuzzSmf.cpp and called here directly, without libFuzzer, so this test program can
// feed it chosen inputs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(FuzzSmf, FixturesAndTheirMutationsAreSurvived)
{
    std::vector<Bytes> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QX_FIXTURES_DIR) + "/SmfImport")) {
        if (entry.path().extension() == ".mid") {
            std::ifstream in(entry.path(), std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // An empty fixture folder would otherwise let the test pass without running anything.
    ASSERT_FALSE(seeds.empty());
    // The seed is fixed, so each run makes the same mutations and any failure comes back on a
    // rerun.
    std::mt19937 random(112);
    for (const Bytes& seed : seeds) {
        EXPECT_EQ(LLVMFuzzerTestOneInput(seed.data(), seed.size()), 0);
        for (int round = 0; round < 60; ++round) {
            Bytes mutated = seed;
            const int edits = 1 + static_cast<int>(random() % 4);
            // A truncation can empty the buffer, and random() % 0 would divide by zero, so the
            // edits stop there.
            for (int e = 0; e < edits && !mutated.empty(); ++e) {
                const std::size_t at = random() % mutated.size();
                switch (random() % 3) {
                case 0:
                    // This cuts the buffer at the position: a 100-byte seed cut at 40 keeps bytes
                    // 0 to 39.
                    mutated.resize(at);
                    break;
                case 1:
                    mutated[at] = static_cast<std::uint8_t>(random());
                    break;
                default:
                    // This inserts one random byte before the position, so the buffer grows by
                    // one.
                    mutated.insert(mutated.begin() + static_cast<long>(at), static_cast<std::uint8_t>(random()));
                    break;
                }
            }
            EXPECT_EQ(LLVMFuzzerTestOneInput(mutated.data(), mutated.size()), 0);
        }
    }
}

} // namespace
