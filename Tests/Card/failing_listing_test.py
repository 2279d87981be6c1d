#!/usr/bin/env python3
"""A write looks through the whole song folder for what a pulled card left before it changes
anything; where the kernel fails a listing of the folder part of the way, what it has not seen may
be a short name of ours on a song file's clusters, beside which nothing may change until the card
is checked, so the write fails with that error and changes nothing.

The card: a FAT16 image of the rich song folder made by mkfs.vfat and mtools, with QX-COP~1, a
short entry without a long name, made the entry of PATTERN.QX0 (its first cluster, size and times)
as a pull inside a rename leaves it, beside the empty QX-GON~3 and QX1B14~1 and QX-GON~4 holding
bytes of the musician's (leftover_as_user_test.py's shared-and-strays card). Two copies of it are
mounted in one job in user-mode Linux, as a desktop mounts a card; a pattern write (qx_card_write,
as root) runs under strace -f on the first, to learn which of the writer's ioctl calls is its
second VFAT_IOCTL_READDIR_BOTH (each gives one item of the folder, so the listing fails part of the
way), then on the second under strace -e inject=ioctl:error=EIO:when=N (strace counts a process's
calls of the set). The injected call must be that listing call; the write must fail naming EIO;
and mtools and fsck.fat must find the second card as it was.

Usage: failing_listing_test.py --card-write QX_CARD_WRITE [--uml-run UML_RUN.PY]
Exit status 0 when it holds, 1 when not, 77 when a need is missing (a failure instead where
QX_TESTS_MUST_RUN is set).
"""

import os
import shlex
import shutil
import sys
import tempfile

from card_test_common import SONG, boot, card_test_arguments, make_rich_card
from leftover_as_user_test import fsck_lines, make_shared_and_strays
from pulled_card import DESKTOP, changes, read_view

LISTING = "VFAT_IOCTL_READDIR_BOTH"
# The number, among the writer's ioctl calls in a trace (strace -f: each line led by its process),
# of its second listing call: the writer is the process of the first line, its execve.
SECOND_LISTING = ("awk '$1 != w && w != \"\" { next } { w = $1 } $2 ~ /^ioctl\\(/ { n++ } "
                  "$2 ~ /^ioctl\\(/ && /%s/ && ++l == 2 { print n; exit }'" % LISTING)


def main():
    args = card_test_arguments(["mkfs.vfat", "mcopy", "mdir", "fsck.fat", "strace"])
    tool = os.path.abspath(args.card_write)

    failures = []
    work = tempfile.mkdtemp(prefix="qx-failing-listing-")
    try:
        image, source = make_rich_card(work)
        make_shared_and_strays(image, source, work)
        learned, injected = os.path.join(work, "learned.img"), os.path.join(work, "injected.img")
        shutil.copyfile(image, learned)
        shutil.copyfile(image, injected)
        before = read_view(injected, os.path.join(work, "scratch"))
        traces = [os.path.join(work, "trace-learned"), os.path.join(work, "trace-injected")]
        write = '"$0" pattern "$%s/%s" 5'
        script = "\n".join([
            "set -- $QX_CARDS",
            "strace -f -qq -o %s -e trace=ioctl,execve %s" % (shlex.quote(traces[0]), write % ("1", SONG)),
            "call=$(%s %s)" % (SECOND_LISTING, shlex.quote(traces[0])),
            'echo "the second listing call: ${call:-none}"',
            '[ -n "$call" ] || exit 1',
            "strace -f -qq -o %s -e trace=ioctl,execve -e inject=ioctl:error=EIO:when=$call %s" % (
                shlex.quote(traces[1]), write % ("2", SONG)),
        ])
        result, = boot(args.uml_run, [{"cards": [learned, injected], "mount_options": DESKTOP + ",flush",
                                       "command": ["sh", "-c", script, tool]}], work, "writes")
        print(result["stdout"].strip())
        lines = result["stdout"].strip().splitlines()
        learned_at = [i for i, line in enumerate(lines) if line.startswith("the second listing call: ")]
        # The lines after that one are the write's under the injection.
        output = lines[-1] if learned_at and learned_at[0] + 1 < len(lines) else ""
        if not learned_at or lines[learned_at[0]].endswith("none"):
            failures.append("no second %s call was learned from the trace: %s" % (
                LISTING, (result["stdout"] + result["stderr"])[-1000:]))
        else:
            with open(traces[1]) as f:
                trace = f.read().splitlines()
            tampered = [line for line in trace if "(INJECTED)" in line]
            listing = [line for line in trace if LISTING in line]
            if len(tampered) != 1 or len(listing) < 2 or listing[1] != tampered[0] or "EIO" not in tampered[0]:
                failures.append("strace did not fail the write's second listing call alone: %s" % (
                    "\n".join(tampered) or "nothing injected"))
            if "failed: EIO" not in output:
                failures.append("the write did not fail naming EIO: %s" % (output or result["stderr"][-500:]))
        if result["read_only"]:
            failures.append("the kernel set a card read-only: %s" % " / ".join(result["fat_messages"])[-400:])
        after = read_view(injected, os.path.join(work, "scratch"))
        for line in changes(before, after):
            failures.append("the write whose listing failed changed %s" % line)
        for line in sorted(fsck_lines(injected) - fsck_lines(image)):
            failures.append("fsck.fat -n finds what it did not before: %s" % line)
        if failures:
            print(result["stderr"].strip()[-2000:])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure)
    if not failures:
        print("the write whose second listing call failed failed naming EIO and changed nothing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
