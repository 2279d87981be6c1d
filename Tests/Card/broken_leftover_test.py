#!/usr/bin/env python3
"""A card pulled while a hidden copy was written leaves a copy whose cluster chain runs into free
clusters: the kernel's FAT driver wrote its directory entry, not yet its allocation table (its own
writeback may write them in either order). Reading or deleting such a file is a file-system error
to that driver, which then sets the whole card read-only; and the next file written onto the card
takes those free clusters, for a card check to give to whichever of the two it meets first. So the
next write into the song folder reads such a copy before it writes anything: the kernel finds the
chain broken, and the write fails as the editor tells a damaged card, changing nothing. Once the
card has been checked the next write lands, the copies the check mended left alone, an empty one
removed.

The card: a FAT16 image made by mkfs.vfat, the rich song folder copied on with mcopy, and three
copies left beside the pattern file from a write of another moment, each beginning with its bytes
as a cut copy does: one whose whole chain is free, one whose chain breaks after its first cluster,
and an empty one. The write is the library's pattern write (qx_card_write) on the card mounted by
user-mode Linux's vfat as a desktop mounts it (uml_run.py), once on the card as the pull left it
and once after fsck.fat -a, each read back there; the card is judged on the host by mtools and
fsck.fat: nothing changed by the first, and after the second a sound card whose song holds the
write and nothing else changed.

Usage: broken_leftover_test.py --card-write QX_CARD_WRITE [--uml-run UML_RUN.PY]
Exit status 0 when it holds, 1 when not, 77 when a need is missing (a failure instead where
QX_TESTS_MUST_RUN is set).
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

import fat_image
from card_test_common import SONG, check_needs, make_rich_card, run

HERE = os.path.dirname(os.path.abspath(__file__))
LEFTOVERS = {"free": ".qx-copy-AllFre", "broken": ".qx-copy-Broken", "empty": ".qx-copy-Empty0"}
SLOT = 5
EXIT_READ_ONLY = 91


def clusters_of(image, path):
    """The file's cluster chain as mshowfat prints it: <2-5><9-9> and its like."""
    shown = run(["mshowfat", "-i", image, "::/" + path], check=True).stdout
    chain = []
    for first, last in re.findall(r"<(\d+)-(\d+)>", shown):
        chain.extend(range(int(first), int(last) + 1))
    return chain


def free_clusters(image, clusters):
    """Marks the clusters free in every copy of the FAT16 table, leaving the directory entries."""
    with open(image, "r+b") as card:
        boot = card.read(512)
        sector, = struct.unpack_from("<H", boot, 11)
        reserved, = struct.unpack_from("<H", boot, 14)
        tables = boot[16]
        table_sectors, = struct.unpack_from("<H", boot, 22)
        for table in range(tables):
            for cluster in clusters:
                card.seek((reserved + table * table_sectors) * sector + 2 * cluster)
                card.write(b"\0\0")


def stamp_earlier(image, names):
    """Dates the files' directory entries 2020-01-01 12:00, as copies of a write of another moment
    than the song files' last one."""
    with open(image, "rb") as f:
        data = bytearray(f.read())
    geometry = fat_image.Geometry(data)
    sectors = geometry.sectors_of(fat_image.folder_chain(data, geometry, SONG))
    for entry in fat_image.entries_in(data, geometry, sectors):
        if entry.long_name in names:
            at = entry.sector * fat_image.SECTOR + entry.offset
            struct.pack_into("<HH", data, at + 22, 12 << 11, (2020 - 1980) << 9 | 1 << 5 | 1)
    with open(image, "wb") as f:
        f.write(data)


def make_card(work):
    empty = os.path.join(work, "empty")
    open(empty, "wb").close()
    # The song's pattern file, as the rich device folder is made.
    pattern = os.path.join(work, "device", SONG, "PATTERN.QX0")
    image, song = make_rich_card(work, [(name, empty if kind == "empty" else pattern) for kind, name in LEFTOVERS.items()])
    everything = clusters_of(image, "%s/%s" % (SONG, LEFTOVERS["free"]))
    after_first = clusters_of(image, "%s/%s" % (SONG, LEFTOVERS["broken"]))[1:]
    assert len(everything) > 1 and after_first, "the copies span several clusters"
    free_clusters(image, everything + after_first)
    stamp_earlier(image, list(LEFTOVERS.values()))
    return image, song


def fsck_complaints(image):
    """What fsck.fat finds fault with: the names of the files it names, and "other" for any
    finding about no file (a lost cluster, the dirty bit, a table it cannot read); with its whole
    report."""
    checked = run(["fsck.fat", "-n", image])
    report = checked.stdout + checked.stderr
    found = set()
    for line in report.splitlines():
        if not line or line.startswith(" ") or re.match(
                r"fsck\.fat \d|Leaving filesystem unchanged|.*: \d+ files, \d+/\d+ clusters$", line):
            continue
        found.add(os.path.basename(line) if line.startswith("/") else "other")
    return found, report


def files_on(image, work):
    """Every file of the song folder, hidden ones included, as mtools reads it (one it cannot read
    as unreadable): name -> bytes."""
    found = {}
    for name in listing(image):
        out = os.path.join(work, "one")
        got = run(["mcopy", "-n", "-i", image, name, out])
        if got.returncode == 0 and os.path.exists(out):
            with open(out, "rb") as f:
                found[name] = f.read()
            os.remove(out)
        else:
            found[name] = None
    return found


def listing(image):
    return run(["mdir", "-a", "-b", "-i", image, "::/" + SONG], check=True).stdout.split()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--card-write", required=True)
    parser.add_argument("--uml-run", default=os.path.join(HERE, "uml_run.py"))
    args = parser.parse_args()

    check_needs(args.uml_run, ["mkfs.vfat", "mcopy", "mshowfat", "mdir", "fsck.fat"])

    failures = []
    work = tempfile.mkdtemp(prefix="qx-broken-leftover-")
    try:
        image, song = make_card(work)
        complaints, report = fsck_complaints(image)
        if complaints != {LEFTOVERS["free"], LEFTOVERS["broken"]}:
            print("the card as made is not as meant (fsck.fat -n):\n" + report)
            return 1

        folder = '"$QX_CARD/%s"' % SONG
        command = "%s pattern %s %d && %s check %s %d" % (args.card_write, folder, SLOT, args.card_write, folder, SLOT)

        def write_on(card):
            return subprocess.run([sys.executable, args.uml_run, "--card", card, "--", "sh", "-c", command],
                                  capture_output=True, text=True)

        # As the pull left it: the write reads the broken copies first, and stops on them.
        as_pulled = files_on(image, work)
        refused = write_on(image)
        if "the editor says the card is damaged" not in refused.stdout:
            failures.append("on the card as the pull left it, the write did not fail as the editor tells a damaged "
                            "card (status %d): %s" % (refused.returncode, refused.stdout.strip()))
        if files_on(image, work) != as_pulled:
            failures.append("the write refused on the card as the pull left it changed the song folder")
        if failures:
            print("the refused write's run:\n" + refused.stdout + refused.stderr)

        # Checked, the card takes the write.
        run(["fsck.fat", "-a", image])
        write = write_on(image)
        if write.returncode == EXIT_READ_ONLY:
            failures.append("the kernel set the checked card read-only")
        elif write.returncode != 0:
            failures.append("on the checked card the write or its reading back failed (status %d)" % write.returncode)

        names = listing(image)
        if not any(name.endswith("/" + LEFTOVERS["broken"]) for name in names):
            failures.append("the copy whose chain broke after its first cluster, which the check mended, was taken")
        # The check left the copy whose whole chain was free empty: it goes, as the empty one does.
        for kind in ["free", "empty"]:
            if any(name.endswith("/" + LEFTOVERS[kind]) for name in names):
                failures.append("the empty copy %s stayed" % LEFTOVERS[kind])
        if any("/.qx-" in name and not any(name.endswith("/" + n) for n in LEFTOVERS.values()) for name in names):
            failures.append("the write left a copy of its own")

        # Then the song is the one written and nothing else of it changed.
        after, report_after = fsck_complaints(image)
        if after:
            failures.append("the card is not sound after its check:\n" + report_after)
        read = os.path.join(work, "read")
        os.makedirs(read)
        run(["mcopy", "-s", "-n", "-i", image, "::/" + SONG, read], check=True)
        read = os.path.join(read, os.path.basename(SONG))
        for name in sorted(os.listdir(song)):
            with open(os.path.join(song, name), "rb") as before, open(os.path.join(read, name), "rb") as now:
                if name != "PATTERN.QX0" and before.read() != now.read():
                    failures.append(name + " changed")
        check = subprocess.run([args.card_write, "check", read, str(SLOT)], capture_output=True, text=True)
        if check.returncode != 0:
            failures.append("the pattern file on the card lacks the write:\n" + check.stdout + check.stderr)
        if failures:
            print("the write's run:\n" + write.stdout + write.stderr)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
