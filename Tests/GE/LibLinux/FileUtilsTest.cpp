/*
 * Checks the file helpers: canonical full paths for existing files and for new files in existing
 * folders, the parent folder of a spec, colon paths resolved beside the program, and extension and
 * property lookups.
 */
#include "GE/LibLinux/Utility/UFileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(FileUtils, FullPathsOfExistingAndMissingItems)
{
    // The folder name carries the process id, so concurrent test runs do not share it.
    const fs::path folder = fs::temp_directory_path() / ("qx-futils-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "a.txt") << "x";
    std::string path;
    UFileUtils::GetFullPathString(GT::FSSpec{(folder / "a.txt").string()}, path, false);
    EXPECT_EQ(path, fs::canonical(folder / "a.txt").string());
    UFileUtils::GetFullPathString(GT::FSSpec{(folder / "new.txt").string()}, path, true);
    EXPECT_EQ(path, fs::canonical(folder).string() + "/new.txt");
    // A missing parent folder gives an empty path even when a new file is allowed.
    UFileUtils::GetFullPathString(GT::FSSpec{(folder / "nofolder" / "x").string()}, path, true);
    EXPECT_EQ(path, "");

    GT::FSSpec spec{(folder / "a.txt").string()};
    EXPECT_EQ(UFileUtils::GetParentFolderSpec(spec), 0);
    EXPECT_EQ(spec.mPath, folder.string());
    fs::remove_all(folder);
}

TEST(FileUtils, PathsBesideTheProgramAndNameChecks)
{
    GT::FSSpec spec;
    EXPECT_EQ(UFileUtils::GetFolderSpec(":No:Such:File.xml", spec), GT::kStatusFileNotFound);
    // A leading colon means the program folder, and each later colon becomes a slash. The spec is
    // filled in even though the file is reported missing.
    EXPECT_EQ(spec.mPath, UFileUtils::ProgramFolder() + "/No/Such/File.xml");
    EXPECT_TRUE(UFileUtils::IsExistFileExtension(".hidden"));
    EXPECT_FALSE(UFileUtils::IsExistFileExtension("plain"));
    // The extension match ignores case.
    EXPECT_TRUE(UFileUtils::CheckFileExtension("SONG.Mid", ".mid"));
    EXPECT_FALSE(UFileUtils::CheckFileExtension("d", ".mid"));
    EXPECT_EQ(UFileUtils::GetAppProperty("NoSuchKey"), "");
}

} // namespace
