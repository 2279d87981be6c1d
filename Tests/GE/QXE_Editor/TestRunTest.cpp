// A test that ctest kills at its timeout takes its card with it. ctest runs two tests of this
// program from a list of its own: the first mounts a card, makes a device folder on it and hangs
// until its timeout kills it; the second is a start-up on a real card of its own, which connects
// only where its card is the one device volume the program finds. Had the first card stayed
// mounted where the tests run, as it did when a whole run shared one mount namespace, the second
// would find two, and so would every test of the run after it that needs one card on the machine.
// The first also takes with it the temporary folder it filled, where run-tests.sh gives the tests
// a folder of their own for it (QX_TEST_TMPDIR); a folder left by every test so killed would stay
// on the machine after the run.

#include "EditorTestSupport.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

using namespace EditorTest;

namespace {

// The tests ctest runs: this one, made to hang by QX_HANG_ON_CARD, and the one after it.
constexpr char kHangs[] = "TestRun.ATestKilledAtItsTimeoutLeavesNoCardForTheTestsAfterIt";
constexpr char kFollows[] = "Startup.ARealUnmountDisconnectsAndKeepsTheEditedPattern";

// Whether a mount stands at path in this process's mount namespace.
bool IsMountPoint(const std::string& path)
{
    std::istringstream table(ReadText("/proc/self/mountinfo"));
    std::string line;
    while (std::getline(table, line)) {
        // The fifth field is where the mount stands.
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 5 && fields >> field; ++i) {
        }
        if (field == path) {
            return true;
        }
    }
    return false;
}

// A CMake string of any text.
std::string Bracketed(const std::string& text)
{
    return "[==[" + text + "]==]";
}

} // namespace

TEST(TestRun, ATestKilledAtItsTimeoutLeavesNoCardForTheTestsAfterIt)
{
    if (const char* card = std::getenv("QX_HANG_ON_CARD")) {
        // The test that hangs: a device folder on a card mounted at the folder given, and once the
        // card holds it, a file beside the folder to say so; then no end.
        ASSERT_EQ(::mount("tmpfs", card, "tmpfs", 0, "size=8m"), 0) << std::strerror(errno);
        std::string output;
        ASSERT_EQ(RunTool("make_device_folder.py", "'" + std::string(card) + "'", &output), 0) << output;
        // A temporary folder of its own, holding a device folder as the tests' folders do.
        CTempFolder own;
        ASSERT_EQ(RunTool("make_device_folder.py", "'" + own.Path().string() + "'", &output), 0) << output;
        std::ofstream(std::string(card) + ".folder") << own.Path().string();
        std::ofstream(std::string(card) + ".held");
        for (;;) {
            ::pause();
        }
    }
    {
        CTmpfs probe;
        if (!probe.IsMounted()) {
            QX_NEED_MISSING(probe.Why() << "; this test needs root and mount rights");
        }
    }
    CTempFolder run;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path card = run.Path() / "card";
    fs::create_directory(card);
    const fs::path temporary = run.Path() / "tmp";
    fs::create_directory(temporary);
    // Both tests must run: a want of mount rights or of a tool would otherwise pass as a skip, where
    // this program could mount. Their temporary folder is given as run-tests.sh gives it.
    const std::string environment = "QX_TESTS_MUST_RUN=1;QX_TEST_TMPDIR=" + temporary.string();
    // A test started slowly on a busy machine may be killed before it mounts: it is given longer.
    std::string said;
    for (int timeout = 3; !fs::exists(card.string() + ".held"); timeout *= 3) {
        ASSERT_LE(timeout, 81) << "the hanging test never had its card:\n" << said;
        std::ofstream(run.Path() / "CTestTestfile.cmake")
            << "add_test(hangs " << Bracketed(self) << " --gtest_filter=" << kHangs << ")\n"
            << "set_tests_properties(hangs PROPERTIES TIMEOUT " << timeout << " WORKING_DIRECTORY "
            << Bracketed(self.parent_path()) << " ENVIRONMENT "
            << Bracketed(environment + ";QX_HANG_ON_CARD=" + card.string()) << ")\n"
            << "add_test(follows " << Bracketed(self) << " --gtest_filter=" << kFollows << ")\n"
            << "set_tests_properties(follows PROPERTIES WORKING_DIRECTORY " << Bracketed(self.parent_path())
            << " ENVIRONMENT " << Bracketed(environment) << ")\n";
        said.clear();
        // ctest started as run-tests.sh starts it: its tests are tests of their own, not programs
        // this test started.
        EditorTest::Run("env -u QX_TEST_MOUNT_NAMESPACE '" QX_CTEST_COMMAND "' --test-dir '" + run.Path().string()
                            + "' -V 2>&1",
                        &said);
    }
    // Taken away in this namespace too, should it have reached it, so that the folder can go.
    bool left = false;
    while (IsMountPoint(card.string()) && ::umount2(card.c_str(), MNT_DETACH) == 0) {
        left = true;
    }

    EXPECT_FALSE(left) << "the killed test's card " << card << " is still mounted where the tests run";
    const std::string folder = ReadText(card.string() + ".folder");
    ASSERT_FALSE(folder.empty()) << "the hanging test named no temporary folder";
    EXPECT_FALSE(fs::exists(folder)) << "the killed test's temporary folder " << folder << " is still there";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    EXPECT_TRUE(std::regex_search(said, std::regex("Test #1: hangs \\.+\\*\\*\\*Timeout")))
        << "ctest killed the hanging test at its timeout:\n" << said;
    // The second test ran its one case, which passed.
    EXPECT_TRUE(std::regex_search(said, std::regex("Test #2: follows \\.+ +Passed"))) << said;
    EXPECT_NE(said.find("2: [  PASSED  ] 1 test."), std::string::npos) << said;
}
