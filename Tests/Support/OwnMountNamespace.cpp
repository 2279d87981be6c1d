// Compiled into every test program (qx_test): the program enters a mount namespace of its own as
// it starts, before any test runs, with nothing mounted in it propagating anywhere else. The small
// volumes a test mounts as cards then live and die with its process: a test that fails, crashes
// or is killed at its timeout by ctest leaves none behind, and no test running beside it or after
// it ever finds them among its own cards (the editor takes any device folder mounted on the
// machine for a card). ctest runs each test case as a process of its own, and the programs a test
// starts (the editor, the fixture tools, this program again) are its children, which share its
// namespace and see its cards.
//
// Where the process may not make a namespace (a test run by hand without privileges) it runs on
// in the one it was given: the tests that mount then skip for want of the right to mount. In a
// run that promised every need (QX_TESTS_MUST_RUN) the program fails instead, saying why, as its
// tests start: they would mount their cards where every other test finds them. This program
// started again by a test (as another user, or inside the card tests' kernel) is inside that
// test's namespace already, which QX_TEST_MOUNT_NAMESPACE tells it: it makes one of its own where
// it may, and goes on in its test's where it may not.
//
// QX_TEST_TMPDIR names a folder of the tests' own (run-tests.sh makes one). The program covers it
// in its namespace with a tmpfs of its own and takes it for its TMPDIR, so that what its tests
// leave there (a card image, a copy of the editor) goes with the namespace too, a kill at ctest's
// timeout included. Only that folder, and only while it is empty: a tmpfs over /tmp or
// XDG_RUNTIME_DIR would hide the sockets of the display and the sound server, which run outside
// the test. This program started again by a test leaves the folder as its test covered it.

#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr char kTestNamespace[] = "QX_TEST_MOUNT_NAMESPACE";
constexpr char kTestsFolder[] = "QX_TEST_TMPDIR";

std::string Refused(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// Empty when the program entered a namespace of its own, else why not.
std::string EnterMountNamespaceOfItsOwn()
{
    // The namespace the program was started in, to go back to should the new one stay joined to it.
    const int given = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (given < 0) {
        return Refused("opening /proc/self/ns/mnt");
    }
    std::string why;
    if (::unshare(CLONE_NEWNS) != 0) {
        why = Refused("unshare(CLONE_NEWNS)");
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        // A new namespace keeps the propagation of the mounts it copied: under a shared "/" (a
        // test run by hand as root) a card mounted here would show in the machine's namespace too.
        why = Refused("making its mounts private");
        (void)::setns(given, CLONE_NEWNS);
    }
    ::close(given);
    return why;
}

// Empty when the folder is an empty one, else why not: what it holds, or why it could not be
// listed (a folder missing or refused is no folder a tmpfs may cover either, but says so).
std::string WhyNoEmptyFolder(const char* path)
{
    DIR* folder = ::opendir(path);
    if (folder == nullptr) {
        return Refused(std::string("opening ") + path);
    }
    int entries = 0;
    errno = 0;
    while (::readdir(folder) != nullptr) {
        ++entries;
    }
    const int listed = errno;
    ::closedir(folder);
    if (listed != 0) {
        errno = listed;
        return Refused(std::string("listing ") + path);
    }
    return entries == 2 ? "" : "it is no empty folder, which a tmpfs would hide"; // "." and ".."
}

// Empty when the tests' folder is covered and is the program's TMPDIR, else why not.
std::string CoverTheTestsFolder(const char* folder)
{
    const std::string named = std::string(kTestsFolder) + "=" + folder;
    const std::string notEmpty = WhyNoEmptyFolder(folder);
    if (!notEmpty.empty()) {
        return named + ": " + notEmpty;
    }
    // Open to all, as /tmp is: a test may start a program as another user.
    if (::mount("tmpfs", folder, "tmpfs", 0, "mode=1777") != 0) {
        return Refused("mounting a tmpfs on " + named);
    }
    ::setenv("TMPDIR", folder, 1);
    return "";
}

class CNotWhereATestRuns : public ::testing::Environment {
public:
    explicit CNotWhereATestRuns(std::string why)
        : mWhy(std::move(why))
    {
    }
    // Not a fatal failure, after which the tests would only be reported as skipped, and ctest would
    // count the program among those that did not run. A listing of the tests still works.
    void SetUp() override
    {
        ADD_FAILURE() << "missing in a run that has every need of the tests (QX_TESTS_MUST_RUN): " << mWhy;
    }

private:
    std::string mWhy;
};

bool StartWhereATestRuns()
{
    const bool insideItsTest = std::getenv(kTestNamespace) != nullptr;
    std::string why = EnterMountNamespaceOfItsOwn();
    if (insideItsTest) {
        return why.empty();
    }
    if (!why.empty()) {
        why = "this test program cannot enter a mount namespace of its own (" + why
            + "), without which its tests' cards would outlive them and show to every other test; "
              "run it as root, or through run-tests.sh";
    } else {
        char name[64] = {};
        (void)::readlink("/proc/self/ns/mnt", name, sizeof name - 1);
        ::setenv(kTestNamespace, name, 1);
        const char* folder = std::getenv(kTestsFolder);
        if (folder != nullptr && *folder != '\0') {
            why = CoverTheTestsFolder(folder);
        }
    }
    if (!why.empty() && QxTest::MustRun()) {
        ::testing::AddGlobalTestEnvironment(new CNotWhereATestRuns(why));
    }
    return why.empty();
}

// Made while static objects are, so while the program has its one thread: unshare gives only the
// calling thread the new namespace.
[[maybe_unused]] const bool sStartedWhereATestRuns = StartWhereATestRuns();

} // namespace
