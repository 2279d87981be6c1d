#!/usr/bin/env python3
"""A card pulled while a hidden copy was written leaves a copy whose cluster chain runs into free
clusters: the kernel's FAT driver wrote its directory entry, not yet its allocation table (its own
writeback may write them in either order). Reading or deleting such a file is a file-system error
to that driver, which then sets the whole card read-only; and the next file written onto the card
takes those free clusters, for a card check to give to whichever of the two it meets first. So the
next write into the song folder reads such a copy before it writes anything: the kernel finds the
chain broken, and the write fails as the editor tells a card to be checked (EUCLEAN, which it
tells as a damaged card), changing nothing. So does a tone load, whose new file is written beside
its name as a song file's image is. Once the card has been checked the next writes land: the copies
the check mended stay, since no write can know them as made under its mount (a tone load's sweep
of the copies that begin as its tone does included), and an empty one goes.

The card: a FAT16 image made by mkfs.vfat, the rich song folder copied on with mcopy, and four
copies left from a write of another moment, each beginning with its file's bytes as a cut copy
does: three beside the pattern file, one whose whole chain is free, one whose chain breaks after
its first cluster, and an empty one; and one of the tone the tone load makes, whose chain breaks
after its first cluster. The writes are the library's pattern write and a tone load
(qx_card_write) on the card mounted by user-mode Linux's vfat as a desktop mounts it
(uml_run.py), each once on the card as the pull left it, and both after fsck.fat -a, read back
there; the card is judged on the host by mtools and fsck.fat: nothing changed by the first ones,
and after the others a sound card whose song folder holds what the same writes make of a copy of
it on the host, and nothing else changed.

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
from pulled_card import make_wave

HERE = os.path.dirname(os.path.abspath(__file__))
LEFTOVERS = {"free": ".qx-copy-AllFre", "broken": ".qx-copy-Broken", "empty": ".qx-copy-Empty0",
             "tone": ".qx-copy-Tone00"}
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


def written_on_host(song, work, card_write, commands):
    """The song folder as the commands (qx_card_write's arguments, the folder first) leave a copy
    of it on the host's file system: its path, and the names of the files they made."""
    copy = os.path.join(work, "on-host")
    shutil.copytree(song, copy)
    for command in commands:
        done = subprocess.run([card_write, command[0], copy] + command[1:], capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError("on the host, %s failed: %s%s" % (" ".join(command), done.stdout, done.stderr))
    return copy, sorted(set(os.listdir(copy)) - set(os.listdir(song)))


def make_card(work, card_write, writes):
    """The card image, the song folder it was made of, and that folder as the writes leave a copy of
    it on the host."""
    empty = os.path.join(work, "empty")
    open(empty, "wb").close()
    # The song's pattern file, as the rich device folder is made; the tone file the tone load makes.
    pattern = os.path.join(work, "device", SONG, "PATTERN.QX0")
    tone = os.path.join(work, "tone.QX0")
    image, song = make_rich_card(work, [(name, empty if kind == "empty" else pattern)
                                        for kind, name in LEFTOVERS.items() if kind != "tone"])
    written, made = written_on_host(song, work, card_write, writes)
    if len(made) != 1:
        raise RuntimeError("on the host, the writes made %s, not one tone file" % made)
    shutil.copyfile(os.path.join(written, made[0]), tone)
    run(["mcopy", "-i", image, tone, "::/%s/%s" % (SONG, LEFTOVERS["tone"])], check=True)
    chains = {kind: clusters_of(image, "%s/%s" % (SONG, name)) for kind, name in LEFTOVERS.items() if kind != "empty"}
    assert all(len(chain) > 1 for chain in chains.values()), "the copies span several clusters"
    free_clusters(image, chains["free"] + chains["broken"][1:] + chains["tone"][1:])
    stamp_earlier(image, list(LEFTOVERS.values()))
    return image, song, written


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
        wave = os.path.join(work, "tone.wav")
        make_wave(wave)
        pattern_write, tone_load = ["pattern", str(SLOT)], ["tone", wave]
        image, song, written = make_card(work, args.card_write, [pattern_write, tone_load])
        complaints, report = fsck_complaints(image)
        if complaints != {LEFTOVERS["free"], LEFTOVERS["broken"], LEFTOVERS["tone"]}:
            print("the card as made is not as meant (fsck.fat -n):\n" + report)
            return 1

        folder = '"$QX_CARD/%s"' % SONG

        def command(write):
            return " ".join([args.card_write, write[0], folder] + write[1:])

        def write_on(card, commands):
            return subprocess.run([sys.executable, args.uml_run, "--card", card, "--", "sh", "-c", " && ".join(commands)],
                                  capture_output=True, text=True)

        # As the pull left it: each write reads the broken copies first, and stops on them.
        as_pulled = files_on(image, work)
        for write in [pattern_write, tone_load]:
            refused = write_on(image, [command(write)])
            said = []
            if "the editor says the card is damaged" not in refused.stdout or "EUCLEAN" not in refused.stdout:
                said.append("on the card as the pull left it, the %s did not stop as on a card to be checked, which the "
                            "editor tells as a damaged card (status %d): %s" % (
                                "pattern write" if write is pattern_write else "tone load", refused.returncode,
                                refused.stdout.strip()))
            if files_on(image, work) != as_pulled:
                said.append("the %s refused on the card as the pull left it changed the song folder" % write[0])
            if said:
                print("the refused %s's run:\n%s%s" % (write[0], refused.stdout, refused.stderr))
            failures += said

        # Checked, the card takes the writes.
        run(["fsck.fat", "-a", image])
        write = write_on(image, [command(pattern_write), "%s check %s %d" % (args.card_write, folder, SLOT),
                                 command(tone_load)])
        if write.returncode == EXIT_READ_ONLY:
            failures.append("the kernel set the checked card read-only")
        elif write.returncode != 0:
            failures.append("on the checked card the writes or their reading back failed (status %d)" % write.returncode)

        names = listing(image)
        for kind in ["broken", "tone"]:
            if not any(name.endswith("/" + LEFTOVERS[kind]) for name in names):
                failures.append("the copy %s whose chain the check mended was taken" % LEFTOVERS[kind])
        # The check left the copy whose whole chain was free empty: it goes, as the empty one does.
        for kind in ["free", "empty"]:
            if any(name.endswith("/" + LEFTOVERS[kind]) for name in names):
                failures.append("the empty copy %s stayed" % LEFTOVERS[kind])
        if any("/.qx-" in name and not any(name.endswith("/" + n) for n in LEFTOVERS.values()) for name in names):
            failures.append("the writes left a copy of their own")

        # Then the song holds the writes and nothing else of it changed.
        after, report_after = fsck_complaints(image)
        if after:
            failures.append("the card is not sound after its check:\n" + report_after)
        read = os.path.join(work, "read")
        os.makedirs(read)
        run(["mcopy", "-s", "-n", "-i", image, "::/" + SONG, read], check=True)
        read = os.path.join(read, os.path.basename(SONG))
        for name in sorted(set(os.listdir(written)) | set(os.listdir(read))):
            if name.startswith(".qx-"):
                continue
            now = os.path.join(read, name)
            if not os.path.exists(now):
                failures.append(name + " is missing")
                continue
            with open(now, "rb") as f:
                bytes_now = f.read()
            if not os.path.exists(os.path.join(written, name)):
                failures.append(name + " was made, which the writes do not make on the host")
                continue
            with open(os.path.join(written, name), "rb") as f:
                if bytes_now != f.read():
                    failures.append(name + " is not as the writes leave it on the host")
        check = subprocess.run([args.card_write, "check", read, str(SLOT)], capture_output=True, text=True)
        if check.returncode != 0:
            failures.append("the pattern file on the card lacks the write:\n" + check.stdout + check.stderr)
        if failures:
            print("the checked card's writes' run:\n" + write.stdout + write.stderr)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
