#!/usr/bin/env python3
"""Writes killed part-way on the kernel's FAT driver leave hidden copies whose chains that kernel
built itself; the next write into the song folder under the same mount removes them. Every other
leftover of our naming that has bytes stays, since only a card check can tell whether a pull cut
its chain: one that another mount of the card left, ones a FAT tool put on the card before the
kernel booted, and any left on a volume mounted with "nfs" (where the kernel may number inodes by
their places on the card, which a new mount gives again).

The card: a FAT16 image made by mkfs.vfat with the rich song folder copied on by mcopy, and two
copies beside the pattern file made by mtools with our naming (one of today's length, one of an
earlier version's) holding its bytes. One boot of user-mode Linux, three mounts of the card one
after another, each as a desktop mounts it (the last with nfs=stale_rw as well); in each, pattern
writes (qx_card_write) killed right before their 2nd, 3rd, ... call that changes the card (the
refusing volume shim's QX_KILL_AT), each leaving the song readable, and one write run whole.
After each write the copies in the folder are listed. Then, on the host: fsck.fat -n finds
nothing; the mtools copies are there byte for byte; the pattern file holds every whole write and
no other song file changed; and a copy the kernel made takes two entries of its folder (one
long-name entry and its short one) where an earlier version's name takes three.

Usage: killed_copies_test.py --card-write QX_CARD_WRITE --shim SHIM.so [--uml-run UML_RUN.PY]
Exit status 0 when it holds, 1 when not, 77 when a need is missing (a failure instead where
QX_TESTS_MUST_RUN is set).
"""

import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

from card_test_common import SONG, check_needs, make_rich_card, run

HERE = os.path.dirname(os.path.abspath(__file__))
# Made by mtools before the boot, so by no mount of the kernel's: of today's naming and of the
# six-letter naming of earlier versions.
FOREIGN = [".qx-copy-Mtls", ".qx-copy-Mtools"]
DESKTOP = "shortname=mixed,utf8=1,showexec,flush"
# Each mount: its options, whether the copies its own writes leave may go, and its writes in
# order: ("kill", N) is a pattern write killed right before its N-th call that changes the card,
# ("whole",) one run to its end; each into a slot of its own. A pattern write into a folder with no
# leftover to remove makes 4 such calls (the copy's head, its room, its bytes, its rename), and
# one more, the removal, first where there is one: so the kills below leave a copy holding its
# head alone, its head and its room, and all its bytes. The first mount's last kill leaves a copy
# with all its bytes to the mounts after it, which cannot know it sound.
MOUNTS = [
    {"what": "a desktop mount", "options": DESKTOP, "go": True,
     "writes": [("kill", 2), ("kill", 3), ("kill", 4), ("kill", 5), ("whole",), ("kill", 4)]},
    {"what": "the card mounted again", "options": DESKTOP, "go": True,
     "writes": [("kill", 2), ("kill", 3), ("kill", 4), ("kill", 5), ("whole",)]},
    {"what": "a mount with nfs", "options": DESKTOP + ",nfs=stale_rw", "go": False,
     "writes": [("kill", 2), ("kill", 3), ("kill", 4), ("whole",)]},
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


def slots():
    """The slot each write goes into, by mount and write."""
    number = iter(range(10, 100))
    return [[next(number) for _ in mount["writes"]] for mount in MOUNTS]


def mount_script(mount, slots, tool, shim):
    """The shell lines one mount runs: its writes, each followed by the song's reading and the
    folder's hidden copies ("copies: NAME SIZE ...")."""
    q = lambda s: "'" + s.replace("'", "'\\''") + "'"
    folder = '"$QX_CARD/%s"' % SONG
    lines = [
        "tool=%s" % q(tool),
        "copies() { printf 'copies:'; for f in %s/.qx-copy-*; do [ -f \"$f\" ] && printf ' %%s %%s' "
        "\"${f##*/}\" $(stat -c %%s \"$f\"); done; echo; }" % folder,
        "copies",
    ]
    for write, slot in zip(mount["writes"], slots):
        if write[0] == "kill":
            lines.append("env LD_PRELOAD=%s ASAN_OPTIONS=verify_asan_link_order=0 QX_KILL_AT=%d \"$tool\" pattern %s %d"
                         " >/dev/null 2>&1; echo \"kill %d: $?\"" % (q(shim), write[1], folder, slot, write[1]))
        else:
            lines.append("\"$tool\" pattern %s %d >/dev/null 2>&1; echo \"whole: $?\"" % (folder, slot))
        lines += ["\"$tool\" check %s >/dev/null 2>&1; echo \"read: $?\"" % folder, "copies"]
    return "\n".join(lines) + "\n"


def parse_copies(line):
    fields = line.split()[1:]
    return {fields[i]: int(fields[i + 1]) for i in range(0, len(fields) - 1, 2)}


def judge_mount(mount, result, left_before):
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
    if len(listed) != len(mount["writes"]) + 1 or len(said) != 2 * len(mount["writes"]):
        return ["%s: the run said other than meant:\n%s" % (mount["what"], result["stdout"])], {}
    before = listed[0]
    if sorted(before) != sorted(left_before):
        failures.append("%s: the copies as mounted are %s, not %s" % (mount["what"], sorted(before), sorted(left_before)))
    made, with_bytes = set(), 0
    for step, (write, after) in enumerate(zip(mount["writes"], listed[1:])):
        what = "%s, %s" % (mount["what"], said[2 * step])
        new = [n for n in after if n not in before]
        if said[2 * step + 1] != "read: 0":
            failures.append("%s: the song did not read afterwards" % what)
        if write[0] == "kill":
            if said[2 * step] != "kill %d: %d" % (write[1], KILLED):
                failures.append("%s: the write was not killed there" % what)
            if len(new) != 1:
                failures.append("%s: left %s, not one copy" % (what, new))
            made.update(new)
            with_bytes += sum(1 for n in new if after[n] > 48)
        else:
            if said[2 * step] != "whole: 0":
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
    args = parser.parse_args()

    check_needs(args.uml_run, ["mkfs.vfat", "mcopy", "mdir", "fsck.fat"])

    failures = []
    work = tempfile.mkdtemp(prefix="qx-killed-copies-")
    try:
        image, song = make_card(work)
        pattern_bytes = bytes_of(os.path.join(song, "PATTERN.QX0"))
        # The records of the copies made live in the user's runtime folder, which uml_run.py gives
        # each boot of its own: every mount of this boot sees them, no other run's kernel does.
        jobs = []
        for number, (mount, its_slots) in enumerate(zip(MOUNTS, slots())):
            script = os.path.join(work, "mount%d.sh" % number)
            with open(script, "w") as f:
                f.write(mount_script(mount, its_slots, os.path.abspath(args.card_write), os.path.abspath(args.shim)))
            jobs.append({"card": image, "command": ["sh", script], "mount_options": mount["options"]})
        batch = os.path.join(work, "jobs.json")
        results_path = os.path.join(work, "results.json")
        with open(batch, "w") as f:
            json.dump({"jobs": jobs}, f)
        boot = run([sys.executable, args.uml_run, "--batch", batch, "--results", results_path])
        if boot.returncode != 0:
            print("the boot failed (%d): %s" % (boot.returncode, boot.stderr[-3000:]))
            return 1
        with open(results_path) as f:
            results = json.load(f)

        expected_left = list(FOREIGN)
        for mount, result in zip(MOUNTS, results):
            found, kept = judge_mount(mount, result, expected_left)
            failures += found
            expected_left = list(kept)
        if results[0]["status"] == 0 and len(expected_left) < len(FOREIGN) + 2:
            failures.append("the copies left on the card, %s, lack the first mount's or the last's" % expected_left)

        # On the host: the card as the device and a card check see it.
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
        wholes = [str(slot) for mount, its_slots in zip(MOUNTS, slots())
                  for write, slot in zip(mount["writes"], its_slots) if write[0] == "whole"]
        check = subprocess.run([args.card_write, "check", read] + wholes, capture_output=True, text=True)
        if check.returncode != 0:
            failures.append("the pattern file on the card lacks a whole write:\n" + check.stdout + check.stderr)
        if failures:
            for mount, result in zip(MOUNTS, results):
                print("%s:\n%s%s" % (mount["what"], result["stdout"], result["stderr"][-2000:]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
