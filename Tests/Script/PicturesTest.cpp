// The picture tool draws the same bytes on every run, so a build made anywhere ships the
// pictures the script was laid out against.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<char> ReadBytes(const fs::path& path)
{
    // Reads the whole file as bytes. A file missing from the build reads as empty, so it fails the
    // comparison unless the fresh file is empty too.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PictureTool, DrawsTheSameBytesAsTheBuildDid)
{
    const fs::path built = fs::path(QX_BINARY_DIR) / "Script" / "QXE";
    const fs::path fresh = fs::temp_directory_path() / ("qx-pictures-" + std::to_string(::getpid()));
    fs::remove_all(fresh);
    fs::create_directories(fresh);
    const std::string command = std::string("'") + QX_PICTURE_TOOL + "' '" + fresh.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(fresh)) {
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(built / entry.path().filename()));
        ++compared;
    }
    // Requiring more than 20 compared files keeps a tool that writes nothing from passing with no
    // comparisons at all.
    EXPECT_GT(compared, 20);
    fs::remove_all(fresh);
    // Run with no folder, the tool must exit non-zero; its usage text on stderr is thrown away.
    EXPECT_NE(std::system(("'" + std::string(QX_PICTURE_TOOL) + "' 2> /dev/null").c_str()), 0)
        << "without a folder the tool says how to call it and fails";
}

}  // namespace
