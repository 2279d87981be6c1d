#!/usr/bin/env python3
"""Writes killed part-way on the kernel's FAT driver leave hidden copies whose chains that kernel
built itself; the next write into the song folder under the same mount removes them. Every other
leftover of our naming that has bytes stays, since only a card check can tell whether a pull cut
its chain: one that another mount of the card left, ones a FAT tool put on the card before the
kernel booted, and any left on a volume mounted with "nfs" (where the kernel may number inodes by
their places on the card, which a new mount gives again).

The card: a FAT16 image made by mkfs.vfat with the rich song folder copied on by mcopy, and two
copies beside the pattern file made by mtools with our naming (one of today's length, one of an
earlier version's) holding its bytes. One boot of user-mode Linux: first a whole write on a copy
of the card, whose calls that change the card the refusing volume shim tells (QX_CHANGES_TELL),
so that the test knows how many a write makes; then three mounts of the card one after another,
each as a desktop mounts it (the last with nfs=stale_rw as well); in each, pattern writes
(qx_card_write) killed right before their 2nd, 3rd, ... call that changes the card, up to the
rename (QX_KILL_AT), each leaving the song readable, and one write run whole.
After each write the copies in the folder are listed. Then, on the host: fsck.fat -n finds
nothing; the mtools copies are there byte for byte; the pattern file holds every whole write and
no other song file changed; and a copy the kernel made takes two entries of its folder (one
long-name entry and its short one) where an earlier version's name takes three.

Usage: killed_copies_test.py --card-write QX_CARD_WRITE --shim SHIM.so [--uml-run UML_RUN.PY]
                             [--deadline SECONDS]
Exit status 0 when it holds, 1 when not, 77 when a need is missing (a failure instead where
QX_TESTS_MUST_RUN is set).
"""

import argparse
import json
import os
import re
import shutil
import struct
import sys
import tempfile

from card_test_common import (SONG, OutOfTime, add_deadline_argument, begin, booted, bounded, check_needs, copy_card,
                               deadline_from, ends_by_deadline, make_rich_card, plan, ran_out, run, uml_run_bounded)

HERE = os.path.dirname(os.path.abspath(__file__))
# Made by mtools before the boot, so by no mount of the kernel's: of today's naming and of the
# six-letter naming of earlier versions.
FOREIGN = [".qx-copy-Mtls", ".qx-copy-Mtools"]
DESKTOP = "shortname=mixed,utf8=1,showexec,flush"
# Each mount: its options, whether the copies its own writes leave may go, and its writes in
# order, each into a slot of its own: a pattern write run to its end ("whole"), or killed right
# before one of its calls that change the card. A write into a folder with no copy to remove makes
# N such calls, the last its rename, which the test learns first (a write the shim tells of, on a
# copy of the card); one with a copy to remove makes one more, the removal, first. "kills" kills
# one write before its 2nd call, the next before its 3rd, and so on to the rename, each write but
# the first finding the one before's copy to remove where the mount's own copies go: so they leave
# copies at every stage of their making, the last with all its bytes. "last" kills a write in a
# folder with nothing to remove right before its rename: the first mount leaves that copy, whole,
# to the mounts after it, which cannot know it sound.
MOUNTS = [
    {"what": "a desktop mount", "options": DESKTOP, "go": True, "writes": ["kills", "whole", "last"]},
    {"what": "the card mounted again", "options": DESKTOP, "go": True, "writes": ["kills", "whole"]},
    {"what": "a mount with nfs", "options": DESKTOP + ",nfs=stale_rw", "go": False, "writes": ["kills", "whole"]},
]
KILLED = 128 + 9


class FatImage:
    """A FAT12, FAT16 or FAT32 image read as the device reads it: folders as their raw entries, so
    that what a name takes of its folder is seen (its long-name entries and its short one)."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        self.sector, = struct.unpack_from("<H", d, 11)
        self.per_cluster = d[13]
        reserved, = struct.unpack_from("<H", d, 14)
        tables = d[16]
        root_entries, = struct.unpack_from("<H", d, 17)
        total, = struct.unpack_from("<H", d, 19)
        table_size, = struct.unpack_from("<H", d, 22)
        if total == 0:
            total, = struct.unpack_from("<I", d, 32)
        if table_size == 0:
            table_size, = struct.unpack_from("<I", d, 36)
        self.table = reserved * self.sector
        root_sectors = (root_entries * 32 + self.sector - 1) // self.sector
        self.root = (reserved + tables * table_size) * self.sector
        self.root_size = root_entries * 32
        self.first_data = reserved + tables * table_size + root_sectors
        clusters = (total - self.first_data) // self.per_cluster
        self.bits = 12 if clusters < 4085 else 16 if clusters < 65525 else 32
        self.root_cluster = struct.unpack_from("<I", d, 44)[0] if self.bits == 32 else 0

    def next_cluster(self, cluster):
        if self.bits == 12:
            pair, = struct.unpack_from("<H", self.data, self.table + cluster * 3 // 2)
            value = pair >> 4 if cluster & 1 else pair & 0xFFF
            return None if value >= 0xFF8 else value
        if self.bits == 16:
            value, = struct.unpack_from("<H", self.data, self.table + cluster * 2)
            return None if value >= 0xFFF8 else value
        value = struct.unpack_from("<I", self.data, self.table + cluster * 4)[0] & 0x0FFFFFFF
        return None if value >= 0x0FFFFFF8 else value

    def folder_bytes(self, cluster):
        if cluster == 0:
            return self.data[self.root:self.root + self.root_size]
        size = self.sector * self.per_cluster
        parts, seen = [], set()
        while cluster is not None and 2 <= cluster and cluster not in seen:
            seen.add(cluster)
            at = (self.first_data + (cluster - 2) * self.per_cluster) * self.sector
            parts.append(self.data[at:at + size])
            cluster = self.next_cluster(cluster)
        return b"".join(parts)

    def entries(self, cluster):
        """{name: (entries it takes, first cluster)} of a folder's items."""
        found, longs = {}, []
        raw = self.folder_bytes(cluster)
        for at in range(0, len(raw), 32):
            entry = raw[at:at + 32]
            if entry[0] == 0:
                break
            if entry[0] == 0xE5:
                longs = []
                continue
            if entry[11] == 0x0F:
                longs.append(entry)
                continue
            if entry[0:1] == b"." or entry[11] & 0x08:
                longs = []  # "." and "..", and the volume's label
                continue
            short = (entry[0:8].decode("latin-1").rstrip() + "." + entry[8:11].decode("latin-1").rstrip()).rstrip(".")
            name = short
            if longs:
                units = b"".join(e[1:11] + e[14:26] + e[28:32] for e in reversed(longs))
                name = units.decode("utf-16-le").split("\0")[0]
            first = struct.unpack_from("<H", entry, 26)[0] | (struct.unpack_from("<H", entry, 20)[0] << 16
                                                                if self.bits == 32 else 0)
            found[name] = (len(longs) + 1, first)
            longs = []
        return found

    def folder(self, path):
        cluster = self.root_cluster
        for part in path.split("/"):
            items = {k.upper(): v for k, v in self.entries(cluster).items()}
            cluster = items[part.upper()][1]
        return self.entries(cluster)


def bytes_of(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def make_card(work):
    image, song = make_rich_card(work)
    pattern = os.path.join(song, "PATTERN.QX0")
    for name in FOREIGN:
        run(["mcopy", "-i", image, pattern, "::/%s/%s" % (SONG, name)], check=True)
    return image, song


def writes(mount, calls):
    """A mount's writes for a write of calls calls: ("kill", N) killed right before its N-th call
    that changes the card, ("whole",) run to its end."""
    found = []
    for write in mount["writes"]:
        if write == "kills":
            found += [("kill", n) for n in range(2, calls + (2 if mount["go"] else 1))]
        elif write == "last":
            found.append(("kill", calls))
        else:
            found.append(("whole",))
    return found


def mount_script(mount, first_slot, tool, shim, calls_file):
    """The shell lines one mount runs: its writes (with the count of calls the first job learned),
    each followed by the song's reading and the folder's hidden copies ("copies: NAME SIZE ...")."""
    q = lambda s: "'" + s.replace("'", "'\\''") + "'"
    folder = '"$QX_CARD/%s"' % SONG
    lines = [
        "tool=%s slot=%d calls=$(cat %s)" % (q(tool), first_slot, q(calls_file)),
        "copies() { printf 'copies:'; for f in %s/.qx-copy-*; do [ -f \"$f\" ] && printf ' %%s %%s' "
        "\"${f##*/}\" $(stat -c %%s \"$f\"); done; echo; }" % folder,
        "after() { slot=$((slot + 1)); \"$tool\" check %s >/dev/null 2>&1; echo \"read: $?\"; copies; }" % folder,
        "killed() { env LD_PRELOAD=%s ASAN_OPTIONS=verify_asan_link_order=0 QX_KILL_AT=$1 \"$tool\" pattern %s $slot"
        " >/dev/null 2>&1; echo \"kill $1 $slot: $?\"; after; }" % (q(shim), folder),
        "copies",
    ]
    for write in mount["writes"]:
        if write == "kills":
            lines.append("n=2; while [ $n -le $((calls + %d)) ]; do killed $n; n=$((n + 1)); done" % (
                1 if mount["go"] else 0))
        elif write == "last":
            lines.append("killed $calls")
        else:
            lines.append("\"$tool\" pattern %s $slot >/dev/null 2>&1; echo \"whole $slot: $?\"; after" % folder)
    return "\n".join(lines) + "\n"


def learn_script(tool, shim, told, calls_file):
    """The first job's lines: a whole write the shim tells of, its calls that change the card counted."""
    q = lambda s: "'" + s.replace("'", "'\\''") + "'"
    return ("env LD_PRELOAD=%s ASAN_OPTIONS=verify_asan_link_order=0 QX_CHANGES_TELL=1 QX_CARD=\"$QX_CARD\" %s pattern "
            "\"$QX_CARD/%s\" 99 >/dev/null 2>%s; echo \"whole: $?\"\ngrep -c '^change ' %s > %s\n" % (
                q(shim), q(tool), SONG, q(told), q(told), q(calls_file)))


def parse_copies(line):
    fields = line.split()[1:]
    return {fields[i]: int(fields[i + 1]) for i in range(0, len(fields) - 1, 2)}


def judge_mount(mount, result, left_before, calls):
    """What one mount's run broke, and the copies it leaves: (failures, {name: size})."""
    if result["status"] != 0 or not result["mounted"]:
        return ["%s: the run did not end as meant (status %s): %s" % (
            mount["what"], result["status"], (result["stdout"] + result["stderr"])[-2000:])], {}
    failures = []
    if result["read_only"]:
        failures.append("%s: the kernel set the card read-only: %s" % (mount["what"], result["fat_messages"]))
    lines = result["stdout"].splitlines()
    listed = [parse_copies(l) for l in lines if l.startswith("copies:")]
    said = [l for l in lines if not l.startswith("copies:")]
    meant = writes(mount, calls)
    if len(listed) != len(meant) + 1 or len(said) != 2 * len(meant):
        return ["%s: the run said other than meant:\n%s" % (mount["what"], result["stdout"])], {}
    before = listed[0]
    if sorted(before) != sorted(left_before):
        failures.append("%s: the copies as mounted are %s, not %s" % (mount["what"], sorted(before), sorted(left_before)))
    made, with_bytes = set(), 0
    for step, (write, after) in enumerate(zip(meant, listed[1:])):
        what = "%s, %s" % (mount["what"], said[2 * step])
        new = [n for n in after if n not in before]
        if said[2 * step + 1] != "read: 0":
            failures.append("%s: the song did not read afterwards" % what)
        if write[0] == "kill":
            if not re.fullmatch(r"kill %d \d+: %d" % (write[1], KILLED), said[2 * step]):
                failures.append("%s: the write was not killed there" % what)
            if len(new) != 1:
                failures.append("%s: left %s, not one copy" % (what, new))
            made.update(new)
            with_bytes += sum(1 for n in new if after[n] > 48)
        else:
            if not re.fullmatch(r"whole \d+: 0", said[2 * step]):
                failures.append("%s: the write failed" % what)
            if new:
                failures.append("%s: left %s" % (what, new))
        # What the write removed: the empty copies, which have no chain, and the copies of this
        # mount's writes where they may go; every other stays.
        for name, size in before.items():
            meant = size == 0 or (name in made and mount["go"])
            if meant and name in after:
                failures.append("%s: left %s (%d bytes), a copy it may remove" % (what, name, size))
            elif not meant and name not in after:
                failures.append("%s: took %s (%d bytes), a copy it cannot know to be sound" % (what, name, size))
        before = after
    if with_bytes == 0:
        failures.append("%s: no kill left a copy with all its bytes" % mount["what"])
    return failures, before


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--card-write", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--uml-run", default=os.path.join(HERE, "uml_run.py"))
    add_deadline_argument(parser)
    args = parser.parse_args()
    deadline_from(args.deadline)

    check_needs(args.uml_run, ["mkfs.vfat", "mcopy", "mdir", "fsck.fat"])

    failures = []
    work = tempfile.mkdtemp(prefix="qx-killed-copies-")
    plan("making the card", "the writes boot", "judging the mounts", "reading the card on the host")
    try:
        begin("making the card")
        image, song = make_card(work)
        pattern_bytes = bytes_of(os.path.join(song, "PATTERN.QX0"))
        # The records of the copies made live in the user's runtime folder, which uml_run.py gives
        # each boot of its own: every mount of this boot sees them, no other run's kernel does.
        tool, shim = os.path.abspath(args.card_write), os.path.abspath(args.shim)
        learning = os.path.join(work, "learning.img")
        copy_card(image, learning)
        told, calls_file = os.path.join(work, "told"), os.path.join(work, "calls")
        jobs = [{"card": learning, "command": ["sh", "-c", learn_script(tool, shim, told, calls_file)],
                 "mount_options": DESKTOP}]
        for number, mount in enumerate(MOUNTS):
            script = os.path.join(work, "mount%d.sh" % number)
            with open(script, "w") as f:
                f.write(mount_script(mount, 10 + 30 * number, tool, shim, calls_file))
            jobs.append({"card": image, "command": ["sh", script], "mount_options": mount["options"]})
        batch = os.path.join(work, "jobs.json")
        results_path = os.path.join(work, "results.json")
        with open(batch, "w") as f:
            json.dump({"jobs": jobs}, f)
        begin("the writes boot")
        booted(uml_run_bounded(args.uml_run, ["--batch", batch, "--results", results_path]), results_path, "writes")
        begin("judging the mounts")
        with open(results_path) as f:
            learned, *results = json.load(f)
        # The write's calls that change the card: at least its copy's room or bytes, the last its
        # rename; else the kills would not leave copies at the stages meant.
        changes = [line for line in (bytes_of(told) or b"").decode(errors="replace").splitlines()
                   if line.startswith("change ")]
        calls = len(changes)
        if learned["stdout"].strip() != "whole: 0" or calls < 3 or " rename" not in changes[-1]:
            print("the write the shim told of did not run as the test knows a write (%s):\n%s" % (
                learned["stdout"].strip(), "\n".join(changes) or learned["stderr"][-2000:]))
            return 1
        print("a pattern write with no copy to remove changes the card in %d calls: %s" % (
            calls, ", ".join(line.split(": ", 1)[1].split()[0] for line in changes)))

        expected_left = list(FOREIGN)
        for mount, result in zip(MOUNTS, results):
            found, kept = judge_mount(mount, result, expected_left, calls)
            failures += found
            expected_left = list(kept)
        if results[0]["status"] == 0 and len(expected_left) < len(FOREIGN) + 2:
            failures.append("the copies left on the card, %s, lack the first mount's or the last's" % expected_left)

        # On the host: the card as the device and a card check see it.
        begin("reading the card on the host")
        names = {n: v for n, v in FatImage(image).folder(SONG).items()}
        ours = sorted(n for n in names if n.startswith(".qx-copy-"))
        if ours != sorted(expected_left):
            failures.append("the card's copies are %s, not %s" % (ours, sorted(expected_left)))
        made_here = [n for n in ours if n not in FOREIGN]
        for name in made_here:
            if len(name) != 13 or names[name][0] != 2:
                failures.append("%s, made by the kernel, takes %d entries of its folder, not 2" % (name, names[name][0]))
        if not made_here:
            failures.append("no copy of the kernel's making stayed to be measured")
        if names.get(".qx-copy-Mtools", (0,))[0] != 3:
            failures.append("an earlier version's name was not measured at 3 entries: %s" % names.get(".qx-copy-Mtools"))
        checked = run(["fsck.fat", "-n", image])
        findings = [l for l in (checked.stdout + checked.stderr).splitlines()
                    if l and not re.match(r"fsck\.fat \d|.*: \d+ files, \d+/\d+ clusters$", l)]
        if checked.returncode != 0 or findings:
            failures.append("fsck.fat -n finds fault with the card:\n" + checked.stdout + checked.stderr)
        read = os.path.join(work, "read")
        os.makedirs(read)
        run(["mcopy", "-s", "-n", "-i", image, "::/" + SONG, read], check=True)
        read = os.path.join(read, os.path.basename(SONG))
        for name in FOREIGN:
            if bytes_of(os.path.join(read, name)) != pattern_bytes:
                failures.append(name + ", put there by mtools, is gone or changed")
        for name in sorted(os.listdir(song)):
            if name not in ["PATTERN.QX0"] + FOREIGN and bytes_of(os.path.join(song, name)) != bytes_of(
                    os.path.join(read, name)):
                failures.append(name + " is gone or changed")
        wholes = [m.group(1) for result in results for m in re.finditer(r"^whole (\d+): 0$", result["stdout"], re.M)]
        check = bounded([args.card_write, "check", read] + wholes, capture_output=True, text=True)
        if check.returncode != 0:
            failures.append("the pattern file on the card lacks a whole write:\n" + check.stdout + check.stderr)
        if failures:
            for mount, result in zip(MOUNTS, results):
                print("%s:\n%s%s" % (mount["what"], result["stdout"], result["stderr"][-2000:]))
    except OutOfTime as out:
        failures.append(ran_out(out))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(ends_by_deadline(main))
