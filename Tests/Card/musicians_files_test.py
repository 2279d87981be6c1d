#!/usr/bin/env python3
"""Files the musician keeps in the song folder whose names fit 8.3 and carry no long name, as a
file manager or an older tool writes them: some have the form of the short names the kernel's FAT
driver gives our hidden names (QX-COP~n, QX-GON~n, QX and four hex digits), some only look like
them. A pull between a hidden name's two directory entries leaves such a short name of ours, but
its form is all it tells, so a write takes one away only where it is empty (a file with nothing in
it loses nothing) and leaves any that holds bytes as it is, whatever they are; a name that is not
of that form it never touches.

The card: a FAT16 image of the rich song folder made by mkfs.vfat and mtools, the musician's files
put beside the song files by mtools under their 8.3 names: QX-MIX~1 (330 bytes), QX2024~1 (100),
QX-COP~1 (1,920), QX-GON~2 (700, hidden: mattrib +h), the empty QX-COP~3 and the empty QX-MIX~2,
their bytes the musician's own (no song file begins with them). On copies of it, a pattern write,
then a kit write with its tone clean-up, then a tone load, under the desktop's mount (flush), the
same with dirsync, and sync, each as root (whom the kernel tells each file's first cluster) and as
the card's user (uid=, told by the bytes alone), each write under a mount of its own, every mount
in one boot. Every write must land; each must leave the song folder as the same writes leave a
copy of it on the host, where such names are plain files: every musician's file holding bytes
byte for byte (and QX-GON~2 hidden), the empty QX-MIX~2 there, the empty QX-COP~3 gone; every
other file as it was; fsck.fat -n must find nothing.

Usage: musicians_files_test.py --card-write QX_CARD_WRITE [--uml-run UML_RUN.PY] [--deadline SECONDS]
Exit status 0 when it holds, 1 when not, 77 when a need is missing (a failure instead where
QX_TESTS_MUST_RUN is set).
"""

import os
import sys

from card_test_common import SONG, card_test_arguments, ends_by_deadline, run, song_entries
from leftover_as_user_test import OWN_BYTES, USER, put, run_cards, write
from pulled_card import CARD_USER, DESKTOP

# The musician's files: 8.3 name and size.
MUSICIANS = [("QX-MIX~1", 330), ("QX2024~1", 100), ("QX-COP~1", 1920), ("QX-GON~2", 700), ("QX-COP~3", 0),
             ("QX-MIX~2", 0)]
HIDDEN = "QX-GON~2"
# Where the writes run: a name, the mount options, the user the writes run as (None: root).
MOUNTS = [("%s as %s" % (mount, who), DESKTOP + options + (USER if user else ""), user)
          for mount, options in [("flush", ",flush"), ("dirsync", ",flush,dirsync"), ("sync", ",sync")]
          for who, user in [("root", None), ("the card's user", CARD_USER)]]


def musicians_bytes(name, size):
    text = OWN_BYTES + name.encode() + b"\n"
    return (text * (size // len(text) + 1))[:size]


def make_musicians_files(image, source, work):
    for name, size in MUSICIANS:
        data = musicians_bytes(name, size)
        for song_file in os.listdir(source):
            with open(os.path.join(source, song_file), "rb") as f:
                if data and f.read(len(data)) == data:
                    print("%s begins with the bytes meant for the musician's %s" % (song_file, name))
                    sys.exit(1)
        put(image, work, name, data)
    run(["mattrib", "-i", image, "+h", "::/%s/%s" % (SONG, HIDDEN)], check=True)


def still_hidden(card, step, image):
    """QX-GON~2, where it is still there, still hidden on the card the step left."""
    with open(image, "rb") as f:
        entries, _ = song_entries(f.read())
    entry = entries.get(HIDDEN)
    if entry is None or entry.attributes & 0x02:
        return []
    return ["%s, the %s write: %s is no longer hidden (attributes %#04x)" % (card["name"], step["kind"], HIDDEN,
                                                                           entry.attributes)]


def main():
    args = card_test_arguments(["mkfs.vfat", "mcopy", "mdir", "mattrib", "fsck.fat"])
    cards = [("musicians-files", make_musicians_files, False,
              [write("pattern", 5), write("kit-pan", 20), write("tone", "{wave}")])]
    said, failures = run_cards(args, cards, MOUNTS, "qx-musicians-files-", still_hidden)
    print("\n".join(said))
    for failure in failures:
        print("FAILED: " + failure)
    if not failures:
        print("every write landed as on the host, leaving the musician's files as they were (%s hidden) but the "
              "empty QX-COP~3" % HIDDEN)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(ends_by_deadline(main))
