// Damage to ImageMagick's JPEG and PNG files never crashes the readers (the sanitizer build
// checks every access); the libFuzzer program explores further.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "Tests/Library/UL/ImageTestSupport.h"

int QxFuzzImages(const std::uint8_t* data, std::size_t size);

TEST(ImagesFuzzTest, DamagedSeedsNeverCrash)
{
    const ImageTest::CTempDir temp;
    const std::string seeds = temp / "seeds";
    ASSERT_TRUE(ImageTest::Shell("'" + std::string(QX_FIXTURES_DIR) + "/Images/make_image_seeds.sh' '" + seeds + "'"));
    std::vector<std::vector<std::uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(seeds))
        files.push_back(ImageTest::ReadBytes(entry.path().string()));
    ASSERT_GE(files.size(), 8u);

    std::mt19937 random(1213);
    for (int round = 0; round < 800; ++round) {
        std::vector<std::uint8_t> bytes = files[round % files.size()];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            switch (random() % 3) {
            case 0:  // one byte anywhere, most often in the headers
                bytes[random() % std::min<std::size_t>(bytes.size(), random() % 2 ? 64 : bytes.size())] =
                    static_cast<std::uint8_t>(random());
                break;
            case 1:  // cut short
                bytes.resize(random() % (bytes.size() + 1));
                break;
            default:  // grown with junk
                bytes.resize(bytes.size() + random() % 64, static_cast<std::uint8_t>(random()));
                break;
            }
        }
        EXPECT_EQ(QxFuzzImages(bytes.data(), bytes.size()), 0);
    }
    for (const auto& file : files)
        EXPECT_EQ(QxFuzzImages(file.data(), file.size()), 0);
    EXPECT_EQ(QxFuzzImages(nullptr, 0), 0);
}
