#!/usr/bin/env python3
"""Runs a test that is not a test program (a Python or shell test: the card tests, the fuzzers) as
every test program starts (OwnMountNamespace.cpp): in a mount namespace of its own, whose mounts
propagate nowhere, with the tests' folder QX_TEST_TMPDIR covered there by a tmpfs of its own and
taken for its TMPDIR. The command replaces this process, so the test and every program it starts
(the card tests' kernel among them) share the namespace; what they keep in their temporary folder
(card images, the kernel's run folders) goes with the last of them however the test ends, a kill
at ctest's timeout included, and no other test sees it. The folder is covered only while empty:
a tmpfs over /tmp would hide the sockets of the display and the sound server.

Where the namespace or the tmpfs is refused, the command runs as it was started, except in a run
that promised every need (QX_TESTS_MUST_RUN): there it fails, saying why, for what it leaves would
outlive it.

Usage: own_namespace.py COMMAND [ARGS...]
"""

import ctypes
import os
import sys

CLONE_NEWNS = 0x00020000
MS_REC = 0x4000
MS_PRIVATE = 0x40000
TEST_NAMESPACE = "QX_TEST_MOUNT_NAMESPACE"
TESTS_FOLDER = "QX_TEST_TMPDIR"

libc = ctypes.CDLL(None, use_errno=True)
libc.mount.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulong, ctypes.c_char_p]


def refused(what):
    return "%s: %s" % (what, os.strerror(ctypes.get_errno()))


def enter_namespace():
    """None once in a namespace of its own whose mounts are private, else why not."""
    given = os.open("/proc/self/ns/mnt", os.O_RDONLY | os.O_CLOEXEC)
    try:
        if libc.unshare(CLONE_NEWNS) != 0:
            return refused("unshare(CLONE_NEWNS)")
        # A new namespace keeps the propagation of the mounts it copied: under a shared "/" the
        # tmpfs below would show in the machine's namespace too.
        if libc.mount(None, b"/", None, MS_REC | MS_PRIVATE, None) != 0:
            why = refused("making its mounts private")
            libc.setns(given, CLONE_NEWNS)
            return why
        return None
    finally:
        os.close(given)


def cover(folder):
    """None once the folder is covered by a tmpfs and is TMPDIR, else why not."""
    named = "%s=%s" % (TESTS_FOLDER, folder)
    try:
        if os.listdir(folder):
            return named + " is no empty folder, which a tmpfs would hide"
    except OSError as error:
        return "%s cannot be listed: %s" % (named, error.strerror)
    # Open to all, as /tmp is: a test may run a program as another user.
    if libc.mount(b"tmpfs", os.fsencode(folder), b"tmpfs", 0, b"mode=1777") != 0:
        return refused("mounting a tmpfs on " + named)
    os.environ["TMPDIR"] = folder
    return None


def main():
    command = sys.argv[1:]
    if not command:
        sys.exit(__doc__)
    # Started by a test, inside its namespace already: its folder stays as the test covered it.
    if not os.environ.get(TEST_NAMESPACE):
        why = enter_namespace()
        if why is None:
            os.environ[TEST_NAMESPACE] = os.readlink("/proc/self/ns/mnt")
            folder = os.environ.get(TESTS_FOLDER)
            if folder:
                why = cover(folder)
        else:
            why = ("the test cannot enter a mount namespace of its own (%s), without which what it leaves "
                   "in its temporary folder would outlive it; run it as root, or through run-tests.sh" % why)
        if why is not None and os.environ.get("QX_TESTS_MUST_RUN"):
            print("missing in a run that has every need of the tests (QX_TESTS_MUST_RUN): " + why)
            return 1
    sys.stdout.flush()
    os.execvp(command[0], command)


if __name__ == "__main__":
    sys.exit(main())
