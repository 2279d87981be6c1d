#!/usr/bin/env python3
"""A card pulled inside a rename can leave two directory entries on one cluster chain: a song file
and the hidden copy that was taking its name, or a tone file and the private name the tone
clean-up was moving it to. A card check (fsck.fat -a) keeps the chain for the entry it meets first
and empties the other; until then, deleting or replacing either file frees the other's bytes, and
the next file written onto the card takes them. So every write into such a song folder must fail
as the editor tells a card to check, and change nothing: a pattern, an arrangement, a kit (with its
tidying of set-aside tones and its tone clean-up) and a tone loaded.

The cards: FAT16 images made by mkfs.vfat, the rich song folder copied on with mtools, and a hidden
file beside it whose directory entry is made the entry of PATTERN.QX0 (or SOUND035.QX0, which the
kit write's clean-up deletes) as such a pull leaves it: the same first cluster, size and times, its
own chain freed. Each write runs in user-mode Linux on a copy of a card mounted as a desktop mounts
it, as root (the kernel tells root each file's first block) and as the card's user on a mount that
gives the files to that user (told by the entries alone). The cards are then read with mtools.

Usage: shared_leftover_test.py --card-write QX_CARD_WRITE [--uml-run UML_RUN.PY] [--deadline SECONDS]
Exit status 0 when it holds, 1 when not, 77 when a need is missing (a failure instead where
QX_TESTS_MUST_RUN is set).
"""

import hashlib
import math
import os
import shutil
import struct
import sys
import tempfile
import wave

from card_test_common import (MAKE_DEVICE_FOLDER, SONG, OutOfTime, boot, bounded, card_test_arguments, copy_card,
                              begin, ends_by_deadline, make_rich_card, plan, ran_out, run, share_entry)

DESKTOP = "shortname=mixed,utf8=1,showexec,flush"
# Where the write runs: (mount options, the user it runs as).
MOUNTS = {"root": (DESKTOP, None), "user": (DESKTOP + ",uid=1000,gid=1000", "1000:1000")}
# The hidden file, and the song file whose entry it shares.
STATES = {"copy": (".qx-copy-Shar", "PATTERN.QX0"), "aside": (".qx-gone-035-Pulled", "SOUND035.QX0")}
WRITES = ["pattern", "arrange", "kit", "tone"]


def make_wave(path):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(b"".join(struct.pack("<h", int(9000 * math.sin(i * 0.07))) for i in range(6000)))


def files_on(image, work):
    """Every file of the song folder, hidden ones included, as mtools reads it: name -> digest."""
    out = os.path.join(work, "read")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    run(["mcopy", "-s", "-n", "-m", "-i", image, "::/" + SONG, out])
    folder = os.path.join(out, os.path.basename(SONG))
    found = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            found[name] = hashlib.sha256(f.read()).hexdigest()
    return found


def main():
    args = card_test_arguments(["mkfs.vfat", "mcopy", "mdir", "fsck.fat"])

    failures = []
    work = tempfile.mkdtemp(prefix="qx-shared-leftover-")
    # The card's user reaches the cards and the wave here.
    os.chmod(work, 0o755)
    plan("making the cards", "the writes boot", "judging the writes")
    try:
        begin("making the cards")
        wave_path = os.path.join(work, "tone.wav")
        make_wave(wave_path)
        os.chmod(wave_path, 0o644)
        source = os.path.join(work, "source")
        bounded([sys.executable, MAKE_DEVICE_FOLDER, source, "--rich"], check=True)
        cards, jobs = {}, []
        for state, (hidden, target) in STATES.items():
            folder = os.path.join(work, state)
            os.makedirs(folder)
            image, _ = make_rich_card(folder, [(hidden, os.path.join(source, SONG, target))])
            share_entry(image, hidden, target)
            checked = run(["fsck.fat", "-n", image])
            if "share clusters" not in checked.stdout:
                print("the %s card does not hold two files on one chain as meant:\n%s" % (state, checked.stdout))
                return 1
            cards[state] = (image, files_on(image, folder))
        # One boot; a job for each mount with both cards mounted, each write made on both in turn
        # (the tool reads the song folders from its input and starts once for them).
        for mount, (options, user) in MOUNTS.items():
            copies = []
            for state in STATES:
                copies.append(os.path.join(work, state, "%s.img" % mount))
                copy_card(cards[state][0], copies[-1])
                os.chmod(copies[-1], 0o666)
            prelude = ('d=$(dirname "$QX_CARD"); while [ "$d" != / ]; do chmod o+x "$d"; d=$(dirname "$d"); '
                       'done; ') if user else ""
            writes = "".join('for m in $QX_CARDS; do echo "$m/%s"; done | "$0" %s%s -%s; ' % (
                SONG, "--as %s " % user if user else "", write, ' "$1"' if write == "tone" else "") for write in WRITES)
            # As the card's user, a runtime folder of the user's: the library keeps its records of
            # hidden copies there, else in /tmp, which inside the kernel is the host's.
            jobs.append({"cards": copies, "mount_options": options, "runtime_owner": user or "0:0",
                         "command": ["sh", "-c", prelude + writes + "true", args.card_write, wave_path]})
        results = boot(args.uml_run, jobs, work, "writes")
        begin("judging the writes")
        for (mount, _), job, result in zip(MOUNTS.items(), jobs, results):
            lines = result["stdout"].splitlines()
            for number, (state, card) in enumerate(zip(STATES, job["cards"])):
                hidden, target = STATES[state]
                # A line a write, in the order of the writes, each led by the card's song folder.
                said = [line for line in lines if "/mnt%d/" % number in line.split(": ")[0]]
                for index, write in enumerate(WRITES):
                    where = "%s sharing %s, a %s write as %s" % (hidden, target, write, mount)
                    answer = said[index] if index < len(said) else ""
                    if "EUCLEAN" not in answer or answer.endswith(": done"):
                        failures.append("%s: it did not fail as a write on a card to check: %s" % (where, answer or said))
                if result["cards"][number]["read_only"]:
                    failures.append("%s sharing %s, as %s: the kernel set the card read-only: %s" % (
                        hidden, target, mount, " / ".join(result["cards"][number]["fat_messages"])))
                after = files_on(card, os.path.dirname(card))
                was = cards[state][1]
                changed = sorted(n for n in set(was) | set(after) if was.get(n) != after.get(n))
                if changed:
                    failures.append("%s sharing %s, as %s: the writes changed %s" % (hidden, target, mount, ", ".join(changed)))
        if failures:
            for result in results:
                print(result["stdout"] + result["stderr"])
    except OutOfTime as out:
        failures.append(ran_out(out))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure)
    if not failures:
        print("every write refused on both cards, as root and as the card's user, and changed nothing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(ends_by_deadline(main))
