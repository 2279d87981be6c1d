#!/usr/bin/env python3
"""A write looks through the whole song folder for what a pulled card left before it changes
anything; where the kernel fails a listing of the folder part of the way, what it has not seen may
be a short name of ours on a song file's clusters, beside which nothing may change until the card
is checked, so the write fails with that error and changes nothing.

The card: a FAT16 image of the rich song folder made by mkfs.vfat and mtools, with QX-COP~1, a
short entry without a long name, made the entry of PATTERN.QX0 (its first cluster, size and times)
as a pull inside a rename leaves it, beside the empty QX-GON~3 and QX1B14~1 and QX-GON~4 holding
bytes of the musician's (leftover_as_user_test.py's shared-and-strays card). Copies of it are
mounted in one job in user-mode Linux, as a desktop mounts a card; a pattern write (qx_card_write,
as root) runs under strace -f on the first, to learn which of the writer's calls to fail, then on
one copy a case under strace -e inject=CALL:error=EIO:when=N (strace counts a process's calls of
the set). The listing fails part of the way two ways: at the second VFAT_IOCTL_READDIR_BOTH of the
listing for short names (each gives one item of the folder), and at the second getdents64 of the
listing by name that follows it (readdir's, after a first that gave names). The injected call must
be that call; the write must fail naming EIO; and mtools and fsck.fat must find the card as it was.

Usage: failing_listing_test.py --card-write QX_CARD_WRITE [--uml-run UML_RUN.PY] [--deadline SECONDS]
Exit status 0 when it holds, 1 when not, 77 when a need is missing (a failure instead where
QX_TESTS_MUST_RUN is set).
"""

import os
import shlex
import shutil
import sys
import tempfile

from card_test_common import (SONG, OutOfTime, begin, boot, card_test_arguments, copy_card, ends_by_deadline,
                               make_rich_card, plan, ran_out)
from leftover_as_user_test import fsck_lines, make_shared_and_strays
from pulled_card import DESKTOP, changes, read_view

LISTING = "VFAT_IOCTL_READDIR_BOTH"
# Awk programs over a trace of the write (strace -f: each line led by its process; the writer is
# the process of the first line, its execve) that print the number, among the writer's calls of
# one system call, of the call to fail.
WRITER = "$1 != w && w != \"\" { next } { w = $1 } "
# Its second listing call for short names: each gives one item of the folder.
SECOND_LISTING = (WRITER + "$2 ~ /^ioctl\\(/ { n++ } $2 ~ /^ioctl\\(/ && /%s/ && ++l == 2 { print n; exit }"
                  % LISTING)
# The second getdents64 of the listing by name that follows the first whole listing for short
# names (its last call gives nothing: "= 0"), on the same descriptor, after a first that gave names.
SECOND_READ = (WRITER + "$2 ~ /^getdents64\\(/ { n++ } "
               "$2 ~ /^ioctl\\(/ && /%s/ && / = 0$/ && !fd { armed = 1; next } "
               "armed && $2 ~ /^getdents64\\(/ { split($2, a, /[(,]/); "
               "if (!fd) { if ($NF + 0 <= 0) exit; fd = a[2]; next } if (a[2] == fd) { print n; exit } }"
               % LISTING)

# Each case: its name, the system call failed, the program that finds which of the writer's calls
# of it, and what must be true of the failed call in the trace of the write under the injection.
CASES = [
    ("the second listing call for short names", "ioctl", SECOND_LISTING,
     lambda trace, tampered: [line for line in trace if LISTING in line][1:2] == [tampered]),
    ("the second read of the listing by name, after one that gave names", "getdents64", SECOND_READ,
     lambda trace, tampered: read_before(trace, tampered) is not None and read_before(trace, tampered) > 0),
]


def read_before(trace, tampered):
    """What the getdents64 call before the failed one, on its descriptor, returned (bytes)."""
    descriptor = tampered.split("(", 1)[1].split(",", 1)[0]
    before = None
    for line in trace:
        if line == tampered:
            return before
        parts = line.split(None, 1)
        if len(parts) == 2 and parts[1].startswith("getdents64(%s," % descriptor):
            tail = line.rsplit("=", 1)[-1].strip()
            before = int(tail) if tail.lstrip("-").isdigit() else None
    return None


def main():
    args = card_test_arguments(["mkfs.vfat", "mcopy", "mdir", "fsck.fat", "strace"])
    tool = os.path.abspath(args.card_write)

    failures = []
    work = tempfile.mkdtemp(prefix="qx-failing-listing-")
    plan("making the cards", "the writes boot", "judging the writes")
    try:
        begin("making the cards")
        image, source = make_rich_card(work)
        make_shared_and_strays(image, source, work)
        learned = os.path.join(work, "learned.img")
        copy_card(image, learned)
        cards = [os.path.join(work, "injected-%d.img" % i) for i in range(len(CASES))]
        for card in cards:
            copy_card(image, card)
        before = read_view(image, os.path.join(work, "scratch"))
        learned_trace = os.path.join(work, "trace-learned")
        traces = [os.path.join(work, "trace-injected-%d" % i) for i in range(len(CASES))]
        traced = "strace -f -qq -o %s -e trace=ioctl,getdents64,execve"
        write = '"$0" pattern "$%d/' + SONG + '" 5'
        lines = ["set -- $QX_CARDS", (traced + " " + write) % (shlex.quote(learned_trace), 1)]
        for i, (name, call, finder, _) in enumerate(CASES):
            # The write on each card runs whether or not an earlier case's call was learned.
            lines += [
                "call=$(awk %s %s)" % (shlex.quote(finder), shlex.quote(learned_trace)),
                'echo "== %d ${call:-none}"' % i,
                '[ -z "$call" ] || %s -e inject=%s:error=EIO:when=$call %s' % (
                    traced % shlex.quote(traces[i]), call, write % (i + 2)),
            ]
        result, = boot(args.uml_run, [{"cards": [learned] + cards, "mount_options": DESKTOP + ",flush",
                                       "command": ["sh", "-c", "\n".join(lines), tool]}], work, "writes")
        begin("judging the writes")
        print(result["stdout"].strip())
        outputs, current = {}, None
        for line in result["stdout"].splitlines():
            if line.startswith("== "):
                current = line.split()
                outputs[int(current[1])] = (current[2], [])
            elif current:
                outputs[int(current[1])][1].append(line)
        for i, (name, call, _, failed_alone) in enumerate(CASES):
            learned_call, output = outputs.get(i, ("none", []))
            if learned_call == "none":
                failures.append("%s: the %s call to fail was not learned from the trace: %s" % (
                    name, call, (result["stdout"] + result["stderr"])[-1000:]))
                continue
            with open(traces[i]) as f:
                trace = f.read().splitlines()
            tampered = [line for line in trace if "(INJECTED)" in line]
            if (len(tampered) != 1 or call + "(" not in tampered[0] or "EIO" not in tampered[0]
                    or not failed_alone(trace, tampered[0])):
                failures.append("%s: strace did not fail that call alone: %s" % (
                    name, "\n".join(tampered) or "nothing injected"))
            if not output or "failed: EIO" not in output[-1]:
                failures.append("%s: the write did not fail naming EIO: %s" % (
                    name, "\n".join(output) or result["stderr"][-500:]))
            after = read_view(cards[i], os.path.join(work, "scratch"))
            for line in changes(before, after):
                failures.append("%s: the write whose listing failed changed %s" % (name, line))
            for line in sorted(fsck_lines(cards[i]) - fsck_lines(image)):
                failures.append("%s: fsck.fat -n finds what it did not before: %s" % (name, line))
        if result["read_only"]:
            failures.append("the kernel set a card read-only: %s" % " / ".join(result["fat_messages"])[-400:])
        if failures:
            print(result["stderr"].strip()[-2000:])
    except OutOfTime as out:
        failures.append(ran_out(out))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure)
    if not failures:
        print("each write whose listing of the song folder failed part of the way failed naming EIO and "
              "changed nothing")
    return 1 if failures else 0

if __name__ == "__main__":
    sys.exit(ends_by_deadline(main))
