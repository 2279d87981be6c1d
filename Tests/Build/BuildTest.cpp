// Checks the build's own assumptions about the machine that the file formats rely on.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>

TEST(Build, FixedWidthFieldsHaveTheirSizes)
{
    static_assert(sizeof(std::int32_t) == 4 && sizeof(std::uint16_t) == 2);
    static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
    EXPECT_TRUE(std::filesystem::is_directory(QX_FIXTURES_DIR));
}
