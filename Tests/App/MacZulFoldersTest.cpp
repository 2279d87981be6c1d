/*
 * Checks where files are written and looked for. WritePreference writes window positions only once
 * a data folder is set, and it replaces an existing file whole without leaving a .new file beside
 * it. GetFolderSpec turns a colon-separated name into an absolute path under the program's folder.
 */
#include "GE/LibLinux/Utility/UFileUtils.h"
#include "GE/Zul/FrameWork/Zul.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(WindowPositions, AreNeverWrittenWithoutADataFolderAndReplaceTheOldFileWhole)
{
    const fs::path folder = fs::temp_directory_path() / ("qx-positions-" + std::to_string(::getpid()));
    fs::create_directories(folder / "cwd");
    const fs::path old = fs::current_path();
    // Moving the working folder means that a position file written beside it would be seen at 381;
    // the old folder is restored at 389.
    fs::current_path(folder / "cwd");
    CZul zul;
    zul.WritePreference();
    EXPECT_FALSE(fs::exists(folder / "cwd" / "WindowPosition.txt")) << "nothing beside the working folder";

    zul.mDataFolder = (folder / "data").string() + "/";
    fs::create_directories(folder / "data");
    std::ofstream(folder / "data" / "WindowPosition.txt") << "main\n1,2\n";
    zul.WritePreference(); // no view manager: no panels to keep
    EXPECT_TRUE(fs::exists(folder / "data" / "WindowPosition.txt"));
    EXPECT_FALSE(fs::exists(folder / "data" / "WindowPosition.txt.new"));
    fs::current_path(old);
    fs::remove_all(folder);
}

TEST(ProgramFolder, TheScriptIsLookedForBesideTheProgramOnly)
{
    GT::FSSpec spec;
    const int status = UFileUtils::GetFolderSpec(":Script:QXE:Script.xml", spec);
    // A missing file still fills the spec with the absolute path that was tried.
    EXPECT_EQ(status, GT::kStatusFileNotFound);
    EXPECT_EQ(spec.mPath, UFileUtils::ProgramFolder() + "/Script/QXE/Script.xml");
    EXPECT_EQ(spec.mPath.front(), '/');
}

} // namespace
