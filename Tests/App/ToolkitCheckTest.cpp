// The program started with a toolkit older than the one it was built against: it says so on
// standard error and ends with status 1 before any window opens, and leaves no settings behind.
// The older toolkit is the real one whose version query a preloaded library answers with 3.0.

#include "Tests/App/ProgramRun.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ProgramRun::FindWindow;
using ProgramRun::Shell;

TEST(ToolkitCheck, AnOlderToolkitEndsTheStartWithAMessageBeforeAnyWindow)
{
    QX_NEED_DISPLAY_FOR_PROGRAMS();
    ProgramRun::CProgram program("ToolkitCheck", QX_HOST_PROGRAM, fs::path(QX_FIXTURES_DIR) / "Script" / "App",
                                 {"Script.xml", "main.bmp"});
    const pid_t pid = program.Start({std::string("LD_PRELOAD=") + QX_OLDER_TOOLKIT,
                                     // A sanitizer build's runtime would otherwise insist on coming first.
                                     "ASAN_OPTIONS=verify_asan_link_order=0"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(program.Wait(pid, 60.0), 1);
    const std::string said = program.LastLog();
    EXPECT_NE(said.find("qx410tr-editor: needs GTK 3."), std::string::npos) << said;
    EXPECT_NE(said.find("this system has GTK 3.0."), std::string::npos) << said;
    EXPECT_TRUE(FindWindow(ProgramRun::kSplashTitle).empty());
    EXPECT_FALSE(fs::exists(program.Prefs())) << "nothing was started that saves settings";

    // The same program with the toolkit as it is starts.
    ASSERT_GT(program.Start(), 0);
    EXPECT_FALSE(program.WaitForWindow(ProgramRun::kSplashTitle).empty()) << program.LastLog();
}

}  // namespace
