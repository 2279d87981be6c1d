// Every test program enters a mount namespace of its own as it starts
// (Tests/Support/OwnMountNamespace.cpp). One that may not, in a run that promised every need,
// fails and says why, where by hand it goes on; a program that its test started is inside that
// test's namespace already, and goes on wherever it is refused one.

#include "Tests/General/RunCommand.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Runs this program under the environment given (`env` arguments) without the right to make a
// mount namespace: CAP_SYS_ADMIN dropped from the capabilities it may have.
int RunRefusedANamespace(const std::string& environment, const std::string& arguments, std::string* output)
{
    return QxTest::RunCommand("env " + environment + " setpriv --bounding-set=-sys_admin /proc/"
                                  + std::to_string(::getpid()) + "/exe " + arguments,
                              output);
}

// A child's output to show in a failure: ctest takes a test whose output holds gtest's mark of a
// skipped test for one that did not run, whatever its status.
std::string Shown(std::string output)
{
    for (std::size_t at; (at = output.find("[  SKIPPED ]")) != std::string::npos;) {
        output.replace(at, 12, "[ skipped ]");
    }
    return output;
}

} // namespace

TEST(OwnMountNamespace, AProgramRefusedOneFailsSayingWhyOnlyInARunThatPromisedEveryNeed)
{
    QX_NEED_TOOLS("setpriv");
    std::string output;
    if (QxTest::RunCommand("setpriv --bounding-set=-sys_admin true", &output) != 0) {
        QX_NEED_MISSING("setpriv cannot take CAP_SYS_ADMIN from a program here, which needs root: " << output);
    }
    struct Case {
        const char* name;
        const char* environment;
        bool fails;
    };
    const Case cases[] = {
        // As ctest starts a test program under run-tests.sh.
        {"a test program in a run that promised every need", "-u QX_TEST_MOUNT_NAMESPACE QX_TESTS_MUST_RUN=1", true},
        {"a test program run by hand", "-u QX_TEST_MOUNT_NAMESPACE -u QX_TESTS_MUST_RUN", false},
        // As this test starts it: inside this test's namespace, whose QX_TEST_MOUNT_NAMESPACE it inherits.
        {"a program started by its test, in a run that promised every need", "QX_TESTS_MUST_RUN=1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        output.clear();
        const int status =
            RunRefusedANamespace(c.environment, "--gtest_filter=Build.FixedWidthFieldsHaveTheirSizes", &output);
        if (c.fails) {
            EXPECT_NE(status, 0) << Shown(output);
            EXPECT_NE(output.find("missing in a run that has every need of the tests (QX_TESTS_MUST_RUN): this test "
                                  "program cannot enter a mount namespace of its own (unshare(CLONE_NEWNS): "
                                  "Operation not permitted)"),
                      std::string::npos)
                << Shown(output);
            // A failure, which ctest counts as one.
            EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << Shown(output);
        } else {
            EXPECT_EQ(status, 0) << Shown(output);
            EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << Shown(output);
        }
    }
    // The listing that ctest finds the tests by works whatever the namespace.
    output.clear();
    EXPECT_EQ(RunRefusedANamespace("-u QX_TEST_MOUNT_NAMESPACE QX_TESTS_MUST_RUN=1", "--gtest_list_tests", &output), 0)
        << Shown(output);
    EXPECT_NE(output.find("FixedWidthFieldsHaveTheirSizes"), std::string::npos) << Shown(output);
}

// The tests' folder (QX_TEST_TMPDIR) is covered only where it is an empty folder; a program given
// one it cannot cover fails in a run that promised every need, saying why: what the folder holds,
// or the error that listing it met.
TEST(OwnMountNamespace, AProgramThatCannotCoverTheTestsFolderFailsSayingWhy)
{
    std::string output;
    if (QxTest::RunCommand("unshare --mount true", &output) != 0) {
        QX_NEED_MISSING("this test needs the right to make a mount namespace: " << output);
    }
    namespace fs = std::filesystem;
    std::string made = (fs::temp_directory_path() / "qx-tests-folder.XXXXXX").string();
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    const fs::path run = made;
    fs::create_directory(run / "empty");
    fs::create_directory(run / "holding");
    std::ofstream(run / "holding" / "left") << "a test's leftover";
    std::ofstream(run / "file") << "no folder";
    struct Case {
        const char* name;
        fs::path folder;
        const char* why; // empty where the program goes on
    };
    const Case cases[] = {
        {"an empty folder", run / "empty", ""},
        {"a folder that holds something", run / "holding", "it is no empty folder, which a tmpfs would hide"},
        {"no such folder", run / "missing", "No such file or directory"},
        {"a file", run / "file", "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        output.clear();
        // As ctest starts a test program under run-tests.sh.
        const int status = QxTest::RunCommand("env -u QX_TEST_MOUNT_NAMESPACE QX_TESTS_MUST_RUN=1 QX_TEST_TMPDIR='"
                                                  + c.folder.string() + "' /proc/" + std::to_string(::getpid())
                                                  + "/exe --gtest_filter=Build.FixedWidthFieldsHaveTheirSizes",
                                              &output);
        if (*c.why == '\0') {
            EXPECT_EQ(status, 0) << Shown(output);
            EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << Shown(output);
            continue;
        }
        EXPECT_NE(status, 0) << Shown(output);
        const std::string said = "missing in a run that has every need of the tests (QX_TESTS_MUST_RUN): QX_TEST_TMPDIR="
            + c.folder.string() + ": ";
        const std::size_t at = output.find(said);
        ASSERT_NE(at, std::string::npos) << Shown(output);
        const std::string line = output.substr(at, output.find('\n', at) - at);
        EXPECT_NE(line.find(c.why), std::string::npos) << line;
    }
    std::error_code ignored;
    fs::remove_all(run, ignored);
}
