#!/usr/bin/env python3
"""A card pulled while a hidden copy was written leaves a copy whose cluster chain runs into free
clusters: the kernel's FAT driver wrote its directory entry, not yet its allocation table (its own
writeback may write them in either order). Reading or deleting such a file is a file-system error
to that driver, which then sets the whole card read-only; and the next file written onto the card
takes those free clusters, for a card check to give to whichever of the two it meets first. So the
next write into the song folder reads such a copy whole before it writes anything: the kernel finds
the chain broken, and the write fails as the editor tells a card to be checked (EUCLEAN, which it
tells as a damaged card), changing nothing. So does a tone load, whose new file is written beside
its name as a song file's image is. Once the card has been checked the next writes land: the copies
the check mended stay, since no write can know them as made under its mount (a tone load's sweep
of the copies that begin as its tone does included), and an empty one goes.

The cards: FAT16 images made by mkfs.vfat, the rich song folder copied on with mcopy, and copies
left from a write of another moment, each beginning with its file's bytes as a cut copy does.
"broken near the head": three beside the pattern file, one whose whole chain is free, one whose
chain breaks after its first cluster, and an empty one; and one of the tone the tone load makes,
whose chain breaks after its first cluster. "broken far past the head": one copy of the pattern
file (42 KB) whose chain breaks at 24 KB, past what the kernel reads ahead of a read of the first
few KB: a check that read only a leftover's head would let the writes through. The writes are the
library's pattern write and a tone load (qx_card_write) on each card mounted by user-mode Linux's
vfat as a desktop mounts it (uml_run.py): each on a copy of the card as the pull left it (one boot
for them all), and both on the card after fsck.fat -a, read back there (one more); the cards are
judged on the host by mtools and fsck.fat: nothing changed by the first ones, and after the others
a sound card whose song folder holds what the same writes make of a copy of it on the host, and
nothing else changed.

Usage: broken_leftover_test.py --card-write QX_CARD_WRITE [--uml-run UML_RUN.PY] [--deadline SECONDS]
Exit status 0 when it holds, 1 when not, 77 when a need is missing (a failure instead where
QX_TESTS_MUST_RUN is set).
"""

import os
import re
import shutil
import struct
import sys
import tempfile

import fat_image
from card_test_common import (SONG, OutOfTime, begin, boot, bounded, card_test_arguments, copy_card, ends_by_deadline,
                               make_rich_card, plan, ran_out, run, stamp)
from pulled_card import make_wave

# Each card's copies: name -> (what it holds, where its chain breaks: None nowhere, else the bytes
# its chain keeps, 0 for a chain all free).
CARDS = {
    "broken near the head": {".qx-copy-AllFre": ("pattern", 0), ".qx-copy-Broken": ("pattern", 2048),
                             ".qx-copy-Empty0": ("empty", None), ".qx-copy-Tone00": ("tone", 2048)},
    "broken far past the head": {".qx-copy-FarBrk": ("pattern", 24 * 1024)},
}
SLOT = 5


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


def written_on_host(song, work, card_write, commands):
    """The song folder as the commands (qx_card_write's arguments, the folder first) leave a copy
    of it on the host's file system: its path, and the names of the files they made."""
    copy = os.path.join(work, "on-host")
    shutil.copytree(song, copy)
    for command in commands:
        done = bounded([card_write, command[0], copy] + command[1:], capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError("on the host, %s failed: %s%s" % (" ".join(command), done.stdout, done.stderr))
    return copy, sorted(set(os.listdir(copy)) - set(os.listdir(song)))


def make_card(work, card_write, writes, copies):
    """The card image with the copies, the song folder it was made of, and that folder as the writes
    leave a copy of it on the host."""
    empty = os.path.join(work, "empty")
    open(empty, "wb").close()
    # The song's pattern file, as the rich device folder is made; the tone file the tone load makes.
    pattern = os.path.join(work, "device", SONG, "PATTERN.QX0")
    tone = os.path.join(work, "tone.QX0")
    image, song = make_rich_card(work, [(name, empty if holds == "empty" else pattern)
                                        for name, (holds, _) in copies.items() if holds != "tone"])
    written, made = written_on_host(song, work, card_write, writes)
    if len(made) != 1:
        raise RuntimeError("on the host, the writes made %s, not one tone file" % made)
    shutil.copyfile(os.path.join(written, made[0]), tone)
    for name, (holds, _) in copies.items():
        if holds == "tone":
            run(["mcopy", "-i", image, tone, "::/%s/%s" % (SONG, name)], check=True)
    with open(image, "rb") as f:
        cluster = fat_image.Geometry(f.read(512)).cluster_bytes
    freed = []
    for name, (_, keeps) in copies.items():
        if keeps is not None:
            chain = clusters_of(image, "%s/%s" % (SONG, name))
            assert len(chain) > keeps // cluster + 1, "%s spans clusters past its break" % name
            freed += chain[keeps // cluster:]
    free_clusters(image, freed)
    stamp(image, list(copies))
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


def judge_checked(card, copies, result, written, card_write, work):
    """What the writes on the checked card broke, as text lines."""
    failures = []
    if result["read_only"]:
        failures.append("the kernel set the checked card read-only")
    elif result["status"] != 0:
        failures.append("on the checked card the writes or their reading back failed (status %s)" % result["status"])
    names = listing(card)
    for name, (holds, keeps) in copies.items():
        # The check leaves a copy whose whole chain was free empty: it goes, as an empty one does.
        goes = holds == "empty" or keeps == 0
        there = any(n.endswith("/" + name) for n in names)
        if goes and there:
            failures.append("the empty copy %s stayed" % name)
        elif not goes and not there:
            failures.append("the copy %s whose chain the check mended was taken" % name)
    if any("/.qx-" in n and not any(n.endswith("/" + c) for c in copies) for n in names):
        failures.append("the writes left a copy of their own")

    # Then the song holds the writes and nothing else of it changed.
    after, report_after = fsck_complaints(card)
    if after:
        failures.append("the card is not sound after its check:\n" + report_after)
    read = os.path.join(work, "read")
    shutil.rmtree(read, ignore_errors=True)
    os.makedirs(read)
    run(["mcopy", "-s", "-n", "-i", card, "::/" + SONG, read], check=True)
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
    check = bounded([card_write, "check", read, str(SLOT)], capture_output=True, text=True)
    if check.returncode != 0:
        failures.append("the pattern file on the card lacks the write:\n" + check.stdout + check.stderr)
    return failures


def main():
    args = card_test_arguments(["mkfs.vfat", "mcopy", "mshowfat", "mdir", "fsck.fat"])

    failures = []
    work = tempfile.mkdtemp(prefix="qx-broken-leftover-")
    plan("making the cards", "the as-pulled boot", "judging the writes on the cards as pulled",
         "checking the cards (fsck.fat -a)", "the checked boot", "judging the writes on the checked cards")
    try:
        begin("making the cards")
        wave = os.path.join(work, "tone.wav")
        make_wave(wave)
        pattern_write, tone_load = ["pattern", str(SLOT)], ["tone", wave]
        writes = {"pattern write": pattern_write, "tone load": tone_load}
        folder = '"$QX_CARD/%s"' % SONG

        def command(write):
            return " ".join([args.card_write, write[0], folder] + write[1:])

        cards, refused_jobs, refused_on = {}, [], []
        for number, (name, copies) in enumerate(CARDS.items()):
            card_work = os.path.join(work, "card%d" % number)
            os.makedirs(card_work)
            image, song, written = make_card(card_work, args.card_write, [pattern_write, tone_load], copies)
            complaints, report = fsck_complaints(image)
            if complaints != {n for n, (_, keeps) in copies.items() if keeps is not None}:
                print("the card %s as made is not as meant (fsck.fat -n):\n%s" % (name, report))
                return 1
            cards[name] = (image, written, files_on(image, card_work), card_work)
            # As the pull left it: each write, on a copy of its own, reads the broken copies first
            # and stops on them.
            for what, write in writes.items():
                copy = os.path.join(card_work, "%s.img" % write[0])
                copy_card(image, copy)
                refused_jobs.append({"card": copy, "command": ["sh", "-c", command(write)]})
                refused_on.append((name, what, copy))
        ran = boot(args.uml_run, refused_jobs, work, "as-pulled")
        begin("judging the writes on the cards as pulled")
        for (name, what, copy), result in zip(refused_on, ran):
            image, _, as_pulled, card_work = cards[name]
            said = []
            if "the editor says the card is damaged" not in result["stdout"] or "EUCLEAN" not in result["stdout"]:
                said.append("on the card %s as the pull left it, the %s did not stop as on a card to be checked, which "
                            "the editor tells as a damaged card (status %s): %s" % (
                                name, what, result["status"], result["stdout"].strip()))
            if files_on(copy, card_work) != as_pulled:
                said.append("on the card %s as the pull left it, the %s changed the song folder" % (name, what))
            if said:
                print("the refused %s's run on the card %s:\n%s%s" % (what, name, result["stdout"], result["stderr"]))
            failures += said

        # Checked, the cards take the writes.
        checked_jobs = []
        begin("checking the cards (fsck.fat -a)")
        for name, (image, _, _, _) in cards.items():
            run(["fsck.fat", "-a", image])
            checked_jobs.append({"card": image, "command": ["sh", "-c", " && ".join(
                [command(pattern_write), "%s check %s %d" % (args.card_write, folder, SLOT), command(tone_load)])]})
        ran = boot(args.uml_run, checked_jobs, work, "checked")
        begin("judging the writes on the checked cards")
        for (name, (image, written, _, card_work)), result in zip(cards.items(), ran):
            found = judge_checked(image, CARDS[name], result, written, args.card_write, card_work)
            failures += ["on the card %s: %s" % (name, line) for line in found]
            if found:
                print("the checked card %s's writes' run:\n%s%s" % (name, result["stdout"], result["stderr"]))
    except OutOfTime as out:
        failures.append(ran_out(out))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(ends_by_deadline(main))
