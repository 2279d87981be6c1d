#pragma once
// Whether the running kernel gives each mount an id that it never gives again (Linux 6.8 on),
// asked of the kernel itself. The swapped-card tests decide their skip with this and not with the
// ids the program reads: a program that fell back to ids the kernel reuses would otherwise make
// those tests skip "for the kernel's limit" on a kernel that has no such limit, and pass unseen.

#include <fcntl.h>
#include <sys/stat.h>

namespace QxTest {

inline bool KernelNeverReusesMountIds()
{
    // The C library's headers may be older than the kernel that answers.
#ifdef STATX_MNT_ID_UNIQUE
    constexpr unsigned int kUnique = STATX_MNT_ID_UNIQUE;
#else
    constexpr unsigned int kUnique = 0x4000U;
#endif
    // An older kernel ignores the bit it does not know and leaves it out of the answer's mask.
    struct statx info {};
    return ::statx(AT_FDCWD, "/", AT_NO_AUTOMOUNT, kUnique, &info) == 0 && (info.stx_mask & kUnique) != 0;
}

} // namespace QxTest

// Ends a swapped-card test on a kernel that gives a freed mount id to the next mount, where a card
// swapped at the same place cannot be told apart. Not a missing need but the kernel's own limit,
// which the README states: a skip everywhere.
#define QX_SKIP_WITHOUT_NEVER_REUSED_MOUNT_IDS()                                                                       \
    do {                                                                                                               \
        if (!::QxTest::KernelNeverReusesMountIds())                                                                    \
            GTEST_SKIP() << "this kernel gives a freed mount id to the next mount (ids never given twice came with "   \
                            "6.8)";                                                                                    \
    } while (false)
