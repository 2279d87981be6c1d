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
// in the one it was given: the tests that mount then skip, or fail under QX_TESTS_MUST_RUN, for
// want of the right to mount, as they would anyway.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

bool EnterMountNamespaceOfItsOwn()
{
    // The namespace the program was started in, to go back to should the new one stay joined to it.
    const int given = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (given < 0) {
        return false;
    }
    bool entered = false;
    if (::unshare(CLONE_NEWNS) == 0) {
        // A new namespace keeps the propagation of the mounts it copied: under a shared "/" (a
        // test run by hand as root) a card mounted here would show in the machine's namespace too.
        entered = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!entered) {
            (void)::setns(given, CLONE_NEWNS);
        }
    }
    ::close(given);
    return entered;
}

// Made while static objects are, so while the program has its one thread: unshare gives only the
// calling thread the new namespace.
[[maybe_unused]] const bool sInMountNamespaceOfItsOwn = EnterMountNamespaceOfItsOwn();

} // namespace
