// The install tree: cmake --install of this build into a fresh prefix holds the script folder,
// the icon and, once the program is built, the program beside its data with a link in bin and
// a desktop entry that starts it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(InstallTree, HoldsTheProgramBesideItsDataAndAMenuEntry)
{
    const fs::path prefix = fs::temp_directory_path() / ("qx-install-" + std::to_string(::getpid()));
    fs::remove_all(prefix);
    const std::string command = std::string("'") + QX_CMAKE_COMMAND + "' --install '" + QX_BINARY_DIR + "' --prefix '" +
                                prefix.string() + "' > '" + (prefix.string() + ".log") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(prefix.string() + ".log");

    const fs::path app = prefix / "lib" / "qx410tr-editor";
    const fs::path script = app / "Script" / "QXE";
    EXPECT_TRUE(fs::is_regular_file(script / "Script.xml"));
    EXPECT_TRUE(fs::is_regular_file(script / "mainBack.bmp"));
    EXPECT_TRUE(fs::is_regular_file(script / "qx410wavE.dat"));
    EXPECT_FALSE(fs::exists(script / "qx410tr-editor.png")) << "the icon goes to the icon theme, not the script folder";
    EXPECT_TRUE(fs::is_regular_file(prefix / "share" / "icons" / "hicolor" / "128x128" / "apps" / "qx410tr-editor.png"));

    const fs::path entry = prefix / "share" / "applications" / "qx410tr-editor.desktop";
    if (QX_HAVE_EDITOR) {
        EXPECT_TRUE(fs::is_regular_file(app / "qx410tr-editor"));
        EXPECT_EQ(fs::canonical(prefix / "bin" / "qx410tr-editor"), fs::canonical(app / "qx410tr-editor"));
        const std::string text = ReadText(entry);
        EXPECT_NE(text.find("Exec=" + (app / "qx410tr-editor").string() + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Icon=qx410tr-editor\n"), std::string::npos) << text;
    } else {
        // Without the program there is nothing for a menu entry to start.
        EXPECT_FALSE(fs::exists(entry));
        EXPECT_FALSE(fs::exists(prefix / "bin" / "qx410tr-editor"));
    }
    fs::remove_all(prefix);
    fs::remove(prefix.string() + ".log");
}

}  // namespace
