// The data folder's single-copy lock on the whole program: a copy uses the data folder only while
// it holds the lock, and a second copy beside it either ends at once or leaves the folder alone.

#include "Tests/App/ProgramRun.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ProgramRun::kMainTitle;
using ProgramRun::ReadBytes;
using ProgramRun::Shell;
using ProgramRun::WaitUntil;

int VisibleMainWindows()
{
    int count = 0;
    const std::string ids = Shell("xdotool search --onlyvisible --name '" + std::string(kMainTitle) + "'");
    for (char c : ids)
        count += c == '\n';
    return count;
}

// A launcher under which file modes hold for this process too: root writes a read-only file
// anyway, but not from a user namespace of its own. Empty when no launcher is needed.
bool ModesHold(std::vector<std::string>& launcher)
{
    launcher.clear();
    if (::geteuid() != 0)
        return true;
    if (Shell("unshare --user true && echo yes") != "yes\n")
        return false;
    launcher = {"unshare", "--user"};
    return true;
}

TEST(DataFolderLock, ACopyUsesTheDataFolderOnlyWhileItHoldsTheLock)
{
    QX_NEED_DISPLAY_FOR_PROGRAMS();
    std::vector<std::string> launcher;
    if (!ModesHold(launcher))
        QX_NEED_MISSING("running as root without user namespaces: a read-only file is writable");
    const auto readOnlyFile = [](const fs::path& lock) {
        std::ofstream(lock).flush();
        fs::permissions(lock, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    };
    // A volume that grants an exclusive lock only on a file open for writing, as NFS does.
    // A sanitizer build's runtime would otherwise insist on coming before the preloaded shim.
    const std::vector<std::string> network = {"LD_PRELOAD=" QX_REFUSING_VOLUME_SHIM, "QX_REFUSE=lock-readonly",
                                              "QX_REFUSE_TELL=1", "ASAN_OPTIONS=verify_asan_link_order=0"};
    struct Case {
        const char* what;
        std::function<void(const fs::path& lock, const fs::path& outside)> make;
        std::vector<std::string> environment;
        // The lock is taken, so the second copy ends at once; otherwise what the copies say of
        // the lock file.
        bool usable;
        std::string said;
    };
    const Case cases[] = {
        {"a read-only lock file", [&](const fs::path& lock, const fs::path&) { readOnlyFile(lock); }, {}, true, ""},
        {"a network volume", [](const fs::path&, const fs::path&) {}, network, true, ""},
        {"a read-only lock file on a network volume",
         [&](const fs::path& lock, const fs::path&) { readOnlyFile(lock); }, network, false,
         "is read-only and cannot be locked"},
        {"a folder where the lock file goes", [](const fs::path& lock, const fs::path&) { fs::create_directories(lock); },
         {}, false, "is a folder, not a regular file"},
        {"a named pipe where the lock file goes",
         [](const fs::path& lock, const fs::path&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, {}, false,
         "is a named pipe (FIFO), not a regular file"},
        {"a link to nothing where the lock file goes",
         [](const fs::path& lock, const fs::path& outside) { fs::create_symlink(outside, lock); }, {}, false,
         "is a symbolic link to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun::CProgram program("DataFolderLock", QX_HOST_PROGRAM, fs::path(QX_FIXTURES_DIR) / "Script" / "App",
                                     {"Script.xml", "main.bmp"});
        fs::create_directories(program.DataFolder());
        const fs::path outside = program.Root() / "outside";
        c.make(program.DataFolder() / "qx410tr-editor.lock", outside);

        const pid_t first = program.Start(c.environment, launcher);
        ASSERT_FALSE(program.WaitForWindow(kMainTitle).empty()) << "the first copy runs";
        const std::string firstSaid = program.LastLog();
        const pid_t second = program.Start(c.environment, launcher);
        const std::string without = "running without the data folder " + program.DataFolder().string() + "/: ";
        if (c.usable) {
            EXPECT_EQ(program.Wait(second, 30.0), 0) << "the second copy ends by itself";
            EXPECT_NE(program.LastLog().find("already running"), std::string::npos) << program.LastLog();
            EXPECT_EQ(firstSaid.find(without), std::string::npos) << firstSaid;
        } else {
            // Neither copy can tell whether the other runs: neither touches the folder.
            EXPECT_TRUE(WaitUntil([] { return VisibleMainWindows() == 2; })) << "the second copy runs beside it";
            const std::string told = without + "qx410tr-editor.lock " + c.said;
            EXPECT_NE(firstSaid.find(told), std::string::npos) << firstSaid;
            EXPECT_TRUE(WaitUntil([&] { return program.LastLog().find(told) != std::string::npos; }))
                << program.LastLog();
            ::kill(second, SIGTERM);
            EXPECT_EQ(program.Wait(second), 0);
        }
        ::kill(first, SIGTERM);
        EXPECT_EQ(program.Wait(first), 0);
        // The window positions are written at the quit only by the lock's holder.
        const fs::path positions = program.DataFolder() / "WindowPosition.txt";
        if (c.usable)
            EXPECT_EQ(ReadBytes(positions), "main\n100,80\n");
        else
            EXPECT_FALSE(fs::exists(positions));
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << "nothing is made outside the data folder";
        if (HasFailure())
            program.PrintLogs();
    }
}

} // namespace
