// Mutations of the seed BMP files never crash the reader (the sanitizer build checks
// every access); the libFuzzer target explores further when clang is at hand.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "Tests/Library/UL/ImageTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(BitmapLoaderFuzzTest, MutatedSeedsNeverCrash)
{
    const std::filesystem::path seeds = std::filesystem::path(QX_FIXTURES_DIR) / "Images" / "BmpSeeds";
    std::vector<std::vector<std::uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(seeds))
        files.push_back(ImageTest::ReadBytes(entry.path().string()));
    ASSERT_GE(files.size(), 5u);

    std::mt19937 random(20261212);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> bytes = files[round % files.size()];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            switch (random() % 4) {
            case 0:  // one byte anywhere, most often in the headers
                if (!bytes.empty())
                    bytes[random() % std::min<std::size_t>(bytes.size(), random() % 2 ? 64 : bytes.size())] =
                        static_cast<std::uint8_t>(random());
                break;
            case 1:  // a header field set to an extreme
                if (bytes.size() >= 54) {
                    const std::size_t at = 2 + 4 * (random() % 13);
                    const std::uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x10000};
                    ImageTest::Put32(bytes, at, extremes[random() % 7]);
                }
                break;
            case 2:  // cut short
                bytes.resize(random() % (bytes.size() + 1));
                break;
            default:  // grown with junk
                bytes.resize(bytes.size() + random() % 64, static_cast<std::uint8_t>(random()));
                break;
            }
        }
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    for (const auto& file : files)
        LLVMFuzzerTestOneInput(file.data(), file.size());
    LLVMFuzzerTestOneInput(nullptr, 0);
}
