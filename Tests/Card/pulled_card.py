#!/usr/bin/env python3
"""Song writes on cards mounted by a real kernel's vfat driver, each card pulled after every sector.

  pulled_card.py --tool QX_CARD_WRITE (--kind KIND | --group GROUP | --case CASE...)
                 [--keep DIR] [--next-write-budget SECONDS] [--deadline SECONDS] [--list]

With --keep DIR, everything stays in DIR/CASE/: the card (card.img, as the write left it),
its log, and cutN.img for the first states that break a rule (N as the report numbers cuts).
With --deadline SECONDS (the test's timeout), it ends itself a margin before, its kernel stopped
and its folders removed: each boot and tool gets at most what is left, the next writes' boot less
what their judging keeps. Where the time runs out it says what it did and did not get to and
fails; the work of the next boot that a case may leave out (step 4), left out or stopped because
the budget was spent, or not judged for the time, is only reported.

A case is one write (CASES) on one card layout (LAYOUTS) under one mount (MOUNTS); --kind names
the first cases, a write on the card they were made on under a desktop's mount; a group
(GROUPS) is several cases run together, two boots of the kernel for them all.

1. Makes each case's card image: the rich card of make_device_folder.py copied in with mtools,
   so that every file has its 8.3 name as the device reads it, and filler files in the song
   folder; by its layout FAT12, FAT16 or FAT32, with clusters of the size given, the song folder's
   last cluster filled to its end (so that any new entry grows the folder), a large file copied
   into the root after the song (so that the folder's next cluster lies in another FAT sector),
   the card filled to a given number of free clusters, or files copied into the song folder before
   the song's own and deleted afterwards (free entries in front of the song files'), or files of
   one entry copied into the song folder until the first hidden name the write makes lies across
   two directory sectors of one cluster (its long name last in one, its short entry first in the
   next); a case may set one of the song's tones aside under the name the tone clean-up gives a
   tone on its way out (on that last layout across two sectors too).
2. Boots user-mode Linux once (uml_run.py --batch), mounts each card through dm-log-writes with
   its case's mount options (the desktop's, sync, dirsync, as the card's user, or the desktop's
   with the kernel's flusher writing back every 10 ms while the write runs), and runs its write
   with qx_card_write (as the card's user where the mount gives the card to one), which marks
   "returned" in the log right when the library's call returns, and "begin" where the write under
   test comes after another one. Under the hurried flusher the log differs from run to run; each
   run is judged on its own.
3. Replays each log onto the card as it was (at "begin", where there is one), cut after every
   sector in the order the log gives (a write of n sectors gives n cuts), and reads each state
   independently of the library: the files by their 8.3 names with mtools, and fsck.fat -n. Each
   song file must be the old file or the new one, whole; every other visible file unchanged (our
   hidden .qx- files aside, and a short name the kernel gives them, standing without its long name
   in the song folder: ALIAS, judged by the next write); no two files sharing clusters, no chain
   running into a free cluster; every song tone that a kit of the DRUMKIT.QX0 on the card plays
   has its tone file; a tone set aside before the write is at its name or still aside, whole. A state that needs a card check
   (fsck.fat -n finds two files, hidden ones included, on the same clusters, or a chain, a file's
   or a folder's, running into a free cluster) holds only if fsck.fat -a on a copy of it leaves
   every song file old or new and nothing else lost, and, unless the kernel refuses the song
   folder itself (its own chain running into a free cluster), the card as it stands reads old or
   new too. On a card mounted sync or dirsync a new file may stand empty at its name while its
   hidden copy holds it whole (as the README says). A file the write rewrites in place may be torn (as the
   README says), never damaged. At the "returned" mark every song file must be the new one, and
   no hidden file the write made may be left, nor a short name of ours. New is the card after the
   clean unmount that ends the run.
4. Boots once more with the distinct states (as mtools and fsck see them) of every case mounted
   and makes a pattern write into another slot on each. A write that says the card is damaged
   (qx_card_write says when the editor would; one that names EUCLEAN counts the same) must leave
   every file on the card, hidden ones included, as the state had it; on a state whose song
   folder the kernel refuses, or where the kernel set the volume read-only, it must say so. Any
   other write on a state that passed step 3 must land as the same write lands on a copy of the
   state's files on an ordinary file system, and leave every other file as the state had it; no
   fsck.fat finding may come of it that the state did not have (a hidden copy left on the
   clusters it freed is one: a later write takes them). On a state that needs a card check, the
   card it leaves, once fsck.fat -a has mended a copy, must have every song file old, new or as
   this write wrote it, and every other file as the state had it. On a state holding a short name
   of ours without its long name, the write may also say the card is damaged (changing nothing);
   one that lands must take the name away. The state at the "returned" mark, the damaged ones,
   those with a short name of ours or a lookalike, and a spread of NEEDING_AT_LEAST of those
   needing a check are always written on, first. Then every other distinct state is planned, a
   few at a time, the cases taking turns: those needing a check, the torn ones, and the rest, each
   in an order every beginning of which is spread over them; the clock alone decides how far the
   boot gets. Once the budget (--next-write-budget, from the beginning of that work, cut to what is
   left of the first half of --deadline, the test's timeout) is spent, the kernel stops the write
   under way and begins no more: the writes it had ended are judged, the rest left out. Their
   judging is given as long as their part of the boot took (OPTIONAL_JUDGING); what it has no time
   for is left unjudged. None of that fails a test: each case says on how many of its distinct
   states it wrote next, and which states it left out and why.
   In the same boot, each state written on that needs a card check or holds a short name of ours
   is checked (fsck.fat -a on a copy) and written on the same way (with its next write, required
   or left out alike): that write must land, and leave a card fsck.fat finds nothing in and no
   visible file the musician did not make.
   In the same boot, on a spread of at most CHAINED states where two files share clusters (the
   first always, the others while the budget is not spent, one state at a time between the groups
   of next writes; every one, always, where the layout puts a hidden name across two directory
   sectors), later writes are chained (CHAINS), each under a mount of its own: the write into the
   song that frees the clusters of the song file among them (a pattern write, or a kit write with
   its tone clean-up and its tidying of tones set aside), the musician copying a 64 KB file into
   the card's root, and a pattern write into the card's other song. A chained write that says the
   card is damaged must change nothing; any other must land as on the host; and after the last,
   once fsck.fat -a has mended a copy, every song file of both songs is old, new, as the state had
   it or as a chained write wrote it, the musician's file whole, and every other file as the state
   had it.
5. Checks what the case is there for: the song folder grew (and, where the layout puts it so, into
   another FAT sector), a tone was rewritten in place and grew, a tone set aside got its name back,
   the first hidden name the write put on the card (and a tone set aside before it) lies across two
   directory sectors of one cluster. A case that no longer reaches its situation fails.
6. Prints each case's verdict; exit status 0 when nothing was violated, 1 otherwise (out of time
   too), 77 when a tool is missing and QX_TESTS_MUST_RUN is not set.
"""

import argparse
import hashlib
import json
import math
import os
import re
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fat_image  # noqa: E402
import card_test_common  # noqa: E402
from card_test_common import (EXIT_OUT_OF_TIME, OutOfTime, TimeOver, add_deadline_argument, bounded,  # noqa: E402
                              deadline_from, runtime_folder_of_its_own, uml_run_bounded)

SOURCE = os.path.dirname(os.path.dirname(HERE))
TOOLS = os.path.join(SOURCE, "Tests", "General", "Tools")
UML_RUN = os.path.join(HERE, "uml_run.py")

SKIP = 77
SONG = "CORVAN/QX0/SONG0001.QX0"
SONG_FILE = re.compile(r"^" + re.escape(SONG) + r"/(PATTERN|ARRANGE2|DRUMKIT|SOUND[0-9]{3})\.QX0$")
SECTOR = 512
MIB = 1024 * 1024
# Enough entries that the song files' entries and a new copy's lie in different directory sectors.
FILLERS = 44
NEXT_SLOT = 9
# The tone clean-up's name for a tone file on its way out, with the slot it came from.
ASIDE = re.compile(r"^\.qx-gone-(\d{3})-[A-Za-z0-9]{6}$")
FAMILY = b"VELT QX0 Format "
# The files fsck.fat -a makes of the chains it reclaims.
RECLAIMED = re.compile(r"^FSCK\d{4}\.REC$")
# The short names the kernel's FAT driver gives our hidden names (.qx-copy-..., .qx-gone-...; the
# untailed ones on a card mounted nonumtail): seen without a long name, a pull between the two
# directory sectors of such a name left its short entry.
ALIAS = re.compile(r"^(QX-COP~[1-9]|QX-GON~[1-9]|QX-COPY-|QX-GONE-|QX[0-9A-F]{4}~[1-8])$")
# Those of a tone set aside, which say no slot.
ASIDE_ALIAS = re.compile(r"^(QX-GON~[1-9]|QX-GONE-)$")
TONE_FILE = re.compile(r"^SOUND(\d{3})\.QX0$")

# What qx_card_write adds where the editor would say the card is damaged and to check it.
DAMAGED = "the editor says the card is damaged"

# The card's other song, and the song files of both.
SONG2 = "CORVAN/QX0/SONG0002.QX0"
EITHER_SONG_FILE = re.compile(r"^CORVAN/QX0/SONG000[12]\.QX0/(PATTERN|ARRANGE2|DRUMKIT|SOUND[0-9]{3})\.QX0$")
# Later writes on a state with files on the same clusters, each step under a mount of its own:
# (what, song folder, its slot or pan). "same" is the write into the song that frees the clusters
# of the song file among them (freeing_write): a pattern write for the pattern file, else a kit
# write, whose clean-up deletes the tones no kit plays and whose tidying meets the tones set aside;
# "victim" the musician copying a file of their own into the card's root.
CHAINS = {
    "another song": [("same", SONG, 11), ("pattern", SONG2, 12)],
    "a copied file": [("same", SONG, 11), ("victim", None, None), ("pattern", SONG, 13), ("pattern", SONG2, 12)],
}
# Of the states with files on the same clusters, how many each case chains later writes on.
CHAINED = 3
VICTIM = "VICTIM.BIN"
VICTIM_BYTES = bytes((i * 7 + i // 251) % 256 for i in range(64 * 1024))

LOG_MAGIC = 0x6a736677736872
FLAG_FLUSH, FLAG_FUA, FLAG_DISCARD, FLAG_MARK, FLAG_METADATA = 1, 2, 4, 8, 16


# ---------------------------------------------------------------------------------------------
# What is run: mounts, card layouts, writes, and the cases made of them

DESKTOP = "shortname=mixed,utf8=1,showexec"
# The card's user on a desktop mount: the files are theirs, and the write runs as them.
CARD_USER = "1000:1000"


class Mount:
    """How the card is mounted for a case: the options, the user the writes run as (None: root),
    whether the kernel's flusher is hurried while the write under test runs, and whether a rename
    onto a new name writes that name's entry, empty, before it gives it the file's clusters (sync
    and dirsync: every change to a folder on the card as it is made)."""

    def __init__(self, options, user=None, writeback=False, empty_names=False):
        self.options = options
        self.user = user
        self.writeback = writeback
        self.empty_names = empty_names


MOUNTS = {
    "desktop": Mount(DESKTOP + ",flush"),
    "sync": Mount(DESKTOP + ",sync", empty_names=True),
    # A desktop's mount with the folders' changes made at once, as a user who wants them so adds to
    # the options the desktop already gives. Its renames write their folders' entries as sync's do.
    "dirsync": Mount(DESKTOP + ",flush,dirsync", empty_names=True),
    "user": Mount(DESKTOP + ",flush,uid=1000,gid=1000", user=CARD_USER),
    # The desktop's mount with the kernel's flusher writing back every 10 ms, pages of any age: its
    # writes reach the card between the library's calls, in the flusher's order.
    "writeback": Mount(DESKTOP + ",flush", writeback=True),
}


class Layout:
    """A card: its FAT type and size, sectors per cluster (None: as mkfs.vfat chooses), and what
    makes the write under test meet the situation the layout is there for."""

    def __init__(self, bits, size, per_cluster=None, full=False, spacer=0, free=None, apart=False, holes=0,
                 straddle=False):
        self.bits = bits
        self.size = size
        self.per_cluster = per_cluster
        self.full = full        # the song folder's last cluster filled to its end
        self.spacer = spacer    # bytes of a file copied into the root after the song
        self.free = free        # the card filled to this many free clusters
        self.apart = apart      # the folder's next cluster lies in another FAT sector
        self.holes = holes      # free entries in the song folder in front of the song's own
        # The song folder taken up to where the first hidden name the write makes has its long-name
        # slot last in one directory sector and its short entry first in the next, inside one
        # cluster; a tone set aside before the write has its entries so too.
        self.straddle = straddle


LAYOUTS = {
    # The card of the first cases: FAT16, 2 KB clusters.
    "fat16": Layout(16, 32 * MIB),
    # The folder's new cluster past a 1 MiB file: its FAT entry in another sector than the
    # entry of the cluster before it.
    "spacer": Layout(16, 32 * MIB, per_cluster=4, full=True, spacer=MIB, apart=True),
    "fat16-512": Layout(16, 16 * MIB, per_cluster=1, full=True),
    "fat32-512": Layout(32, 64 * MIB, per_cluster=1, full=True),
    # 1 KB clusters: a FAT12 entry straddles some FAT sectors' ends.
    "fat12": Layout(12, 4 * MIB, per_cluster=2, full=True),
    # Just the room to replace a 12 KB tone by a 96 KB one in place, none for a copy of it.
    "tight": Layout(16, 32 * MIB, per_cluster=4, free=52),
    # Room for the 12 KB tone and a few clusters more: a tone one cluster longer has none for its
    # copy, and is rewritten in place.
    "tighter": Layout(16, 32 * MIB, per_cluster=4, free=10),
    # Files deleted from the front of the song folder: a new entry finds more free ones there, in
    # front of the song file's, than a name of ours takes many times over.
    "holes": Layout(16, 32 * MIB, holes=40),
    # FAT16, 2 KB clusters: a hidden name across two directory sectors. The kernel may put either
    # sector on the card first, so a pull between them leaves the name's short entry without its
    # long name (a visible file of ours, on a song file's clusters where a rename was under way),
    # or the long name without its short entry.
    "straddle": Layout(16, 32 * MIB, straddle=True),
}

# Waves: (frames, phase step). A: 12,084 bytes as a tone file; the larger ones other tones.
# "a-longer": some 400 bytes more than a as a tone file, past the end of the sixth 2 KB cluster that a
# fills.
WAVES = {"a": (6000, 0.07), "b": (8000, 0.11), "large": (49100, 0.05), "a-longer": (6200, 0.09)}


class Write:
    """The qx_card_write command of a write (waves named by WAVES), and what it sets up: a song
    tone set aside before the write."""

    def __init__(self, command, waves=(), set_aside=None, in_place=None, into_one_more_cluster=False,
                 first_hidden_at=0):
        self.command = command
        self.waves = waves
        self.set_aside = set_aside
        self.in_place = in_place  # the tone file the write must rewrite in place, growing it
        # It grows by less than a cluster, into one cluster more than it had.
        self.into_one_more_cluster = into_one_more_cluster
        # Where the first hidden name the write under test makes begins: how many slots past the
        # last one the song folder's entries take on the card as made.
        self.first_hidden_at = first_hidden_at


WRITES = {
    "pattern": Write("pattern"),
    "arrange": Write("arrange"),
    "kit": Write("kit"),
    # A new tone file, SOUND010.QX0.
    "tone": Write("tone", ("a",)),
    # A tone loaded, then another loaded over it: the second replaces the first one's file.
    # The first load's copy, renamed, leaves its name's entry at the folder's end and the two slots
    # behind it free: the second load's copy takes those.
    "tone-replaced": Write("tone-reload", ("a", "b"), first_hidden_at=1),
    # The same with a tone eight times the size, on a card without room for its copy.
    "tone-grown": Write("tone-reload", ("a", "large"), in_place="SOUND010.QX0"),
    # The same with a tone a few hundred bytes longer, whose last bytes take one cluster more: the
    # file grows all the same, however little.
    "tone-grown-little": Write("tone-reload", ("a", "a-longer"), in_place="SOUND010.QX0",
                               into_one_more_cluster=True),
    # The kit write on a card where a clean-up cut off earlier left tone 27, which the kit plays,
    # set aside: the write's tidying gives it its name back.
    "given-back": Write("kit", set_aside=27),
}


class Case:
    def __init__(self, name, layout, mount, write):
        self.name = name
        self.layout = LAYOUTS[layout]
        self.layout_name = layout
        self.mount = MOUNTS[mount]
        self.mount_name = mount
        self.user = self.mount.user
        self.write = WRITES[write]
        self.write_name = write

    def kit_write(self):
        return self.write.command == "kit"

    def chains_every_shared_state(self):
        """Whether every state with files on the same clusters gets the chained writes, not a
        spread of them: where a hidden name lies across two directory sectors, each such state may
        hold a short name of ours without its long name beside the song file."""
        return self.layout.straddle


def case_table():
    cases = {}

    def add(name, layout, mount, write):
        cases[name] = Case(name, layout, mount, write)

    for write in ("pattern", "arrange", "kit", "tone"):
        add(write, "fat16", "desktop", write)
    # The song folder grows, its new cluster apart from its last one.
    add("spacer-pattern", "spacer", "desktop", "pattern")
    add("spacer-tone", "spacer", "desktop", "tone")
    add("spacer-kit-user", "spacer", "user", "kit")
    add("fat16-512-tone", "fat16-512", "desktop", "tone")
    add("fat16-512-kit", "fat16-512", "desktop", "kit")
    add("fat32-512-pattern", "fat32-512", "desktop", "pattern")
    add("fat32-512-tone-user", "fat32-512", "user", "tone")
    add("fat12-pattern", "fat12", "desktop", "pattern")
    add("fat12-kit", "fat12", "desktop", "kit")
    # Mounted sync, dirsync, and with the flusher hurried.
    for mount in ("sync", "dirsync", "writeback"):
        for write in ("pattern", "tone", "kit", "tone-replaced", "given-back"):
            if mount != "sync" or write != "given-back":
                add(mount + "-" + write, "fat16", mount, write)
    add("sync-spacer-pattern", "spacer", "sync", "pattern")
    # Free entries in front of the song's: where a hidden copy's entry, or a tone's set aside, lands
    # (a name given back frees one there by itself).
    add("sync-holes-pattern", "holes", "sync", "pattern")
    add("sync-holes-given-back", "holes", "sync", "given-back")
    add("dirsync-holes-kit", "holes", "dirsync", "kit")
    # A desktop mount as the card's user.
    for write in ("pattern", "tone", "kit", "tone-replaced"):
        add("user-" + write, "fat16", "user", write)
    # A tone replaced, one that grows in place, a name given back.
    add("tone-replaced", "fat16", "desktop", "tone-replaced")
    add("tone-grown", "tight", "desktop", "tone-grown")
    add("sync-tone-grown", "tight", "sync", "tone-grown")
    # Mounted dirsync, the kernel still writes the table only at a flush, as on the desktop's mount.
    add("dirsync-tone-grown", "tight", "dirsync", "tone-grown")
    add("writeback-tone-grown", "tight", "writeback", "tone-grown")
    add("tone-grown-little", "tighter", "desktop", "tone-grown-little")
    add("given-back", "fat16", "desktop", "given-back")
    add("user-given-back", "fat16", "user", "given-back")
    # A hidden name across two directory sectors, on the desktop's mount, with the flusher hurried
    # and without.
    for mount in ("desktop", "writeback"):
        for write in ("pattern", "kit", "tone-replaced", "given-back"):
            add(("" if mount == "desktop" else mount + "-") + "straddle-" + write, "straddle", mount, write)
    return cases


CASES = case_table()
# Each group is one test: its cases share two boots.
GROUPS = {
    "folder_grows": ["spacer-pattern", "spacer-tone", "spacer-kit-user"],
    "small_clusters_fat16": ["fat16-512-tone", "fat16-512-kit"],
    "small_clusters_fat32": ["fat32-512-pattern", "fat32-512-tone-user"],
    "fat12": ["fat12-pattern", "fat12-kit"],
    "sync": ["sync-pattern", "sync-kit"],
    "folder_grows_sync": ["sync-spacer-pattern"],
    "sync_tones": ["sync-tone", "sync-tone-replaced"],
    "sync_holes": ["sync-holes-pattern", "sync-holes-given-back"],
    "dirsync": ["dirsync-pattern", "dirsync-kit", "dirsync-holes-kit"],
    "dirsync_tones": ["dirsync-tone", "dirsync-tone-replaced", "dirsync-given-back"],
    "writeback": ["writeback-pattern", "writeback-kit", "writeback-given-back"],
    "writeback_tones": ["writeback-tone", "writeback-tone-replaced", "writeback-tone-grown"],
    "user": ["user-pattern", "user-kit"],
    "user_tones": ["user-tone", "user-tone-replaced"],
    "tone_replaced": ["tone-replaced"],
    "tone_grown": ["tone-grown", "sync-tone-grown", "tone-grown-little"],
    "dirsync_tone_grown": ["dirsync-tone-grown"],
    "given_back": ["given-back", "user-given-back"],
    "straddle": ["straddle-pattern", "straddle-kit"],
    "straddle_tones": ["straddle-tone-replaced", "straddle-given-back"],
    "writeback_straddle": ["writeback-straddle-pattern", "writeback-straddle-kit"],
    "writeback_straddle_tones": ["writeback-straddle-tone-replaced", "writeback-straddle-given-back"],
}


def must_run():
    value = os.environ.get("QX_TESTS_MUST_RUN", "")
    return value not in ("", "0")


def run(args, check=True, **kwargs):
    result = bounded(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)
    if check and result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s%s" % (" ".join(args), result.returncode,
                                                     result.stdout.decode(errors="replace"),
                                                     result.stderr.decode(errors="replace")))
    return result


MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1")


# ---------------------------------------------------------------------------------------------
# The card image

def make_wave(path, frames=6000, step=0.07):
    """A mono tone at the device's rate, as a user would load one."""
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(b"".join(struct.pack("<h", int(9000 * math.sin(i * step))) for i in range(frames)))


def mcopy(image, sources, target):
    run(["mcopy", "-i", image] + sources + [target], env=MTOOLS_ENV)


def make_card(work, layout, write):
    """The card image of a layout for a write, and the folder it was made from; where the write
    sets a tone aside, that song tone is on the card under a name the tone clean-up gives a tone on
    its way out."""
    set_aside = write.set_aside
    folder = os.path.join(work, "rich")
    if not os.path.isdir(folder):
        run([sys.executable, os.path.join(TOOLS, "make_device_folder.py"), folder, "--rich"])
        song = os.path.join(folder, SONG)
        for i in range(FILLERS):
            with open(os.path.join(song, "NOTE%02d.TXT" % i), "w") as f:
                f.write("filler %d\n" % i)
    staged = os.path.join(work, "staged")
    shutil.rmtree(staged, ignore_errors=True)
    shutil.copytree(folder, staged)
    aside_name = None
    if set_aside is not None:
        aside_name = ".qx-gone-%03d-Pulled" % set_aside
        os.rename(os.path.join(staged, SONG, "SOUND%03d.QX0" % set_aside), os.path.join(staged, SONG, aside_name))
    image = os.path.join(work, "card.img")
    if os.path.exists(image):
        os.remove(image)
    with open(image, "wb") as f:
        f.truncate(layout.size)
    mkfs = ["mkfs.vfat", "-F", str(layout.bits), "-i", "51A3C0DE", "-n", "QXCARD"]
    if layout.per_cluster:
        mkfs += ["-s", str(layout.per_cluster)]
    run(mkfs + [image])
    extra = os.path.join(work, "extra")
    os.makedirs(extra, exist_ok=True)
    holes = []
    for i in range(layout.holes):
        holes.append(os.path.join(extra, "AAHOLE%02d.TXT" % i))
        with open(holes[-1], "w") as f:
            f.write("hole %d\n" % i)
    # Folders and files in name order, the song files first: their entries lie in the folder's
    # first directory sector, and a new copy's entry past the fillers. The holes' files go in
    # first and are deleted once the song's are in. Where the layout places a name across two
    # directory sectors, the tone set aside goes in last (straddle_song_folder).
    for root, dirs, files in os.walk(staged):
        dirs.sort()
        relative = os.path.relpath(root, staged)
        target = "::/" if relative == "." else "::/" + relative + "/"
        for name in dirs:
            run(["mmd", "-i", image, target + name], env=MTOOLS_ENV)
        ordered = sorted((n for n in files if not (layout.straddle and n == aside_name)),
                         key=lambda n: (n.startswith("NOTE"), n))
        if ordered:
            mcopy(image, (holes if relative == SONG else []) + [os.path.join(root, n) for n in ordered], target)
    if layout.straddle:
        straddle_song_folder(image, extra, aside_name and os.path.join(staged, SONG, aside_name),
                             write.first_hidden_at)
    if holes:
        run(["mdel", "-i", image] + ["::/%s/%s" % (SONG, os.path.basename(h)) for h in holes], env=MTOOLS_ENV)
        with open(image, "rb") as f:
            data = f.read()
        geometry = fat_image.Geometry(data)
        sectors = geometry.sectors_of(fat_image.folder_chain(data, geometry, SONG))
        free = fat_image.free_in_front(data, sectors, "PATTERN.QX0")
        if free < layout.holes:
            raise RuntimeError("the song folder was to have %d free entries in front of PATTERN.QX0, not %d" % (
                layout.holes, free))
    with open(image, "rb") as f:
        data = f.read()
    geometry = fat_image.Geometry(data)
    if geometry.bits != layout.bits:
        raise RuntimeError("mkfs.vfat made FAT%d, not FAT%d" % (geometry.bits, layout.bits))
    if layout.full:
        # One-entry files to the end of the folder's last cluster: the next new entry takes a
        # new cluster.
        used, room = fat_image.slots_used(data, geometry.sectors_of(fat_image.folder_chain(data, geometry, SONG)))
        names = []
        for i in range(room - used):
            names.append(os.path.join(extra, "FULL%03d.TXT" % i))
            with open(names[-1], "w") as f:
                f.write("full %d\n" % i)
        if names:
            mcopy(image, names, "::/" + SONG + "/")
        with open(image, "rb") as f:
            data = f.read()
        used, room = fat_image.slots_used(data, geometry.sectors_of(fat_image.folder_chain(data, geometry, SONG)))
        if used != room:
            raise RuntimeError("the song folder was to be full: %d of %d entries taken" % (used, room))
    if layout.spacer:
        spacer = os.path.join(extra, "SPACER.BIN")
        with open(spacer, "wb") as f:
            f.write(bytes(range(256)) * (layout.spacer // 256))
        mcopy(image, [spacer], "::/")
    if layout.free is not None:
        with open(image, "rb") as f:
            data = f.read()
        free = fat_image.free_clusters(data, geometry)
        spacer = os.path.join(extra, "FILL.BIN")
        with open(spacer, "wb") as f:
            f.truncate((free - layout.free) * geometry.cluster_bytes)
        mcopy(image, [spacer], "::/")
    with open(image, "rb") as f:
        data = f.read()
    if layout.free is not None and fat_image.free_clusters(data, geometry) != layout.free:
        raise RuntimeError("the card was to have %d free clusters, not %d" % (layout.free, fat_image.free_clusters(
            data, geometry)))
    return data, staged


def song_folder_slots(image):
    """The song folder's entries on the card image: how many of its slots are taken, the slots
    its clusters hold, its names, and the card's geometry."""
    with open(image, "rb") as f:
        data = f.read()
    geometry = fat_image.Geometry(data)
    sectors = geometry.sectors_of(fat_image.folder_chain(data, geometry, SONG))
    used, room = fat_image.slots_used(data, sectors)
    return used, room, fat_image.entries_in(data, geometry, sectors), geometry


def straddle_song_folder(image, extra, aside, first_hidden_at):
    """Takes the song folder's slots with files of one entry each so that a name whose first slot
    comes first_hidden_at slots past the last one taken, a copy's of two (one long-name slot and
    its short entry), has its short entry first in a directory sector and the slot before it last
    in the one before, both in one cluster. aside: a tone set aside, copied in so first, its
    name's entries (two long-name slots and the short one) across two sectors the same way."""
    pads = []

    def pad_until(place_fits):
        used, room, _, geometry = song_folder_slots(image)
        count = next(n for n in range(room + 64) if place_fits(used + n, geometry))
        names = []
        for _ in range(count):
            pads.append(os.path.join(extra, "PAD%03d.TXT" % len(pads)))
            names.append(pads[-1])
            with open(names[-1], "w") as f:
                f.write("pad %d\n" % len(pads))
        if names:
            mcopy(image, names, "::/" + SONG + "/")

    def short_entry_leads_sector(first, slots, geometry):
        last = first + slots - 1
        return last % (SECTOR // fat_image.DIRENT) == 0 and fat_image.straddles([first, last], geometry)

    if aside:
        pad_until(lambda first, geometry: short_entry_leads_sector(first, 3, geometry))
        mcopy(image, [aside], "::/" + SONG + "/")
        _, _, entries, geometry = song_folder_slots(image)
        placed = [e for e in entries if e.long_name == os.path.basename(aside)]
        if not placed or len(placed[0].slots()) != 3 or not fat_image.straddles(placed[0].slots(), geometry):
            raise RuntimeError("the tone set aside was to lie across two directory sectors: %s" % (
                "slots %s" % placed[0].slots() if placed else "not found"))
    pad_until(lambda first, geometry: short_entry_leads_sector(first + first_hidden_at, 2, geometry))


def write_sparse(path, data):
    with open(path, "wb") as f:
        chunk = 65536
        zero = bytes(chunk)
        for at in range(0, len(data), chunk):
            piece = data[at:at + chunk]
            if piece == zero[:len(piece)]:
                f.seek(len(piece), 1)
            else:
                f.write(piece)
        f.truncate(len(data))


def copy_sparse(source, target):
    run(["cp", "--sparse=always", source, target])


# ---------------------------------------------------------------------------------------------
# The log of dm-log-writes

class Entry:
    def __init__(self, index, sector, nr_sectors, flags, data):
        self.index = index
        self.sector = sector
        self.nr_sectors = nr_sectors
        self.flags = flags
        self.data = data

    def mark(self):
        return self.data.rstrip(b"\0").decode("ascii", "replace") if self.flags & FLAG_MARK else None

    def describe(self):
        kinds = [name for bit, name in ((FLAG_FLUSH, "flush"), (FLAG_FUA, "fua"), (FLAG_DISCARD, "discard"),
                                         (FLAG_METADATA, "metadata")) if self.flags & bit]
        if self.flags & FLAG_MARK:
            return "mark %s" % self.mark()
        text = "write of sectors %d-%d" % (self.sector, self.sector + self.nr_sectors - 1) \
            if self.nr_sectors else "empty write"
        return text + (" (%s)" % ",".join(kinds) if kinds else "")


def read_log(path):
    """The entries of a dm-log-writes log: a super block at sector 0, then each entry in a sector of
    its own followed by its data sectors; a mark's text is in its entry's sector."""
    with open(path, "rb") as f:
        log = f.read()
    magic, version, count, sector_size = struct.unpack_from("<QQQI", log, 0)
    if magic != LOG_MAGIC:
        raise RuntimeError("the log has no dm-log-writes super block (magic %x)" % magic)
    if sector_size != SECTOR:
        raise RuntimeError("the log's sectors are %d bytes; the replay knows 512" % sector_size)
    entries = []
    at = 1
    for index in range(count):
        offset = at * sector_size
        sector, nr_sectors, flags, data_len = struct.unpack_from("<QQQQ", log, offset)
        at += 1
        if flags & FLAG_MARK:
            data = log[offset + 32:offset + 32 + data_len]
        elif data_len:
            raise RuntimeError("log entry %d carries inline data, which a FAT write never makes" % index)
        elif flags & FLAG_DISCARD:
            data = b""
        else:
            data = log[at * sector_size:(at + nr_sectors) * sector_size]
            at += nr_sectors
        entries.append(Entry(index, sector, nr_sectors, flags, data))
    return entries


def is_write(entry):
    return not entry.flags & (FLAG_MARK | FLAG_DISCARD) and entry.nr_sectors > 0


def cuts(entries):
    """Every state a pulled card can be left in, in order: (entry, sectors of it applied). Sector 0
    of the first entry is the card before the first write."""
    yield None, 0
    for entry in entries:
        if not is_write(entry):
            continue
        for done in range(1, entry.nr_sectors + 1):
            yield entry, done


def apply(card, entry, done=None):
    count = entry.nr_sectors if done is None else done
    card[entry.sector * SECTOR:(entry.sector + count) * SECTOR] = entry.data[:count * SECTOR]


# ---------------------------------------------------------------------------------------------
# What an independent reader sees

class View:
    """The card as mtools and fsck.fat read it: each file by its 8.3 path, its long name if any,
    its bytes; what fsck reports."""

    def __init__(self, files, names, mtools_errors, fsck):
        self.files = files            # 8.3 path -> bytes
        self.names = names            # 8.3 path -> long name ("" for none)
        self.mtools_errors = mtools_errors
        self.fsck = fsck

    def key(self):
        digest = hashlib.sha256()
        for path in sorted(self.files):
            digest.update(path.encode() + b"\0" + self.names[path].encode() + b"\0" +
                          hashlib.sha256(self.files[path]).digest())
        digest.update("\n".join(self.mtools_errors).encode() + b"\0" + "\n".join(self.fsck).encode())
        return digest.hexdigest()

    def findings(self):
        """(path, message) for each of fsck's findings about a file or folder."""
        found, path, first = [], None, None
        for line in self.fsck:
            if line.startswith("/"):
                # Two files that share clusters are named "FIRST  and" on one line, SECOND on the
                # next; a card check truncates the second.
                if line.endswith("  and"):
                    first = line[:-len("  and")]
                    continue
                path = "%s and %s" % (first, line) if first else line
                first = None
                continue
            if not line.startswith("  ") or path is None:
                path = None
                continue
            found.append((path, line.strip()))
        return found

    def cluster_faults(self, checked=False):
        """What fsck reports that loses data, now or at the next write: two files on one cluster, a
        file whose chain runs into a cluster the FAT calls free (the next file written may take
        it, and removing either then frees the other's), and, for a visible file, a chain that
        is shorter than its size (reading past the chain's end is a file-system error to the
        kernel's FAT driver, which then turns the card read-only). Leaked clusters, a chain that runs
        on past its file's size (clusters a card check frees, which the kernel's driver reads and
        writes within as the file's own) and the dirty bit are what a pulled card may leave.
        checked: what check_findings names is let pass, with what follows from it for the same
        files (the second of two sharing files counted empty, a chain cut short at the free
        cluster): such a state is judged by what a card check makes of it."""
        faults = []
        into_free = {path for path, message in self.findings() if "Contains a free cluster" in message}
        for path, message in self.findings():
            # A short name of ours without its long name is judged by the next write, as a hidden one.
            hidden = os.path.basename(path).startswith(".qx-") or is_stray(self, path.lstrip("/"))
            if checked and (" and /" in path or message.endswith("cluster chain length is 0 bytes.")
                            or (path in into_free and ("Contains a free cluster" in message
                                                       or "File size is" in message))):
                continue
            short = "File size is" in message and "cluster chain length is >" not in message
            if any(k in message for k in ("share clusters", "Contains a", "Circular cluster chain", "Start cluster",
                                          "Bad start cluster")) or (not hidden and short):
                faults.append("%s: %s" % (path, message))
        return faults

    def check_findings(self):
        """fsck's findings that a pull may leave and that a card check mends: two files on one
        cluster, a chain (a file's, a hidden file's, a folder's) running into a cluster the FAT
        calls free. Such a card needs a check: until then no write may turn it into a loss."""
        return ["%s: %s" % (path, message) for path, message in self.findings()
                if "share clusters" in message or "Contains a free cluster" in message]

    def unexplained_mtools_errors(self):
        """What mtools said reading the files, less what a chain running into a free cluster that
        fsck names makes it say: that it found the cluster free, and could read no further."""
        free = set(re.findall(r"Contains a free cluster \((\d+)\)", "\n".join(self.check_findings())))
        left = [line for line in self.mtools_errors
                if not any(m.group(1) in free for m in [re.search(r"Fat problem while decoding (\d+) 0$", line)] if m)]
        if len(left) < len(self.mtools_errors):
            left = [line for line in left if not line.startswith("Streamcache allocation problem")]
        return left

    def shared(self):
        """fsck's findings of two files on one cluster."""
        return ["%s: %s" % (path, message) for path, message in self.findings() if "share clusters" in message]

    def folder_damage(self):
        """fsck's findings that the song folder's own chain runs into a free (or bad) cluster: the
        kernel refuses the whole folder and turns the volume read-only, which only a card check
        mends."""
        return ["/%s: %s" % (SONG, message) for path, message in self.findings()
                if path == "/" + SONG and message.startswith("Contains a")]


DIR_LINE = re.compile(r"^(?P<name>\S.{7}) (?P<ext>.{3}) +(?P<size><DIR>|\d+) \d{4}-\d\d-\d\d +\d+:\d\d(?: +(?P<long>.*))?$")


def short_name(match):
    name = match.group("name").rstrip()
    ext = match.group("ext").rstrip()
    return name + ("." + ext if ext else "")


def read_view(image, scratch):
    """Reads every file by its 8.3 path through mtools (a file is fetched by its short name, as
    the device fetches it) and runs fsck.fat -n."""
    listing = run(["mdir", "-/", "-a", "-i", image, "::/"], check=False, env=MTOOLS_ENV)
    errors = [line for line in listing.stderr.decode(errors="replace").splitlines() if line.strip()]
    files, names, wanted = {}, {}, []
    folder = None
    for line in listing.stdout.decode("utf-8", errors="replace").splitlines():
        if line.startswith("Directory for ::"):
            folder = line[len("Directory for ::"):].strip().strip("/")
            continue
        match = DIR_LINE.match(line)
        if folder is None or not match:
            continue
        name = short_name(match)
        if name in (".", "..") or match.group("size") == "<DIR>":
            continue
        # mdir names folders by their long names; their 8.3 names are the same on this card.
        path = (folder + "/" if folder else "") + name
        names[path] = (match.group("long") or "").strip()
        wanted.append(path)
    if wanted:
        shutil.rmtree(scratch, ignore_errors=True)
        os.makedirs(scratch)
        copy = run(["mcopy", "-s", "-n", "-i", image, "::/", scratch], check=False, env=MTOOLS_ENV)
        errors += [line for line in copy.stderr.decode(errors="replace").splitlines() if line.strip()]
        for path in wanted:
            # mcopy names a file by its long name where it has one.
            copied = os.path.join(scratch, os.path.dirname(path), names[path] or os.path.basename(path))
            if not os.path.exists(copied):
                # A file mtools cannot read stops the copy of the rest: those are fetched one by one.
                alone = os.path.join(scratch, "alone")
                single = run(["mcopy", "-n", "-i", image, "::/" + path, alone], check=False, env=MTOOLS_ENV)
                errors += [line for line in single.stderr.decode(errors="replace").splitlines()
                           if line.strip() and line not in errors]
                copied = alone
            try:
                with open(copied, "rb") as f:
                    files[path] = f.read()
            except OSError:
                errors.append("%s could not be read" % path)
            if copied.endswith("/alone") and os.path.exists(copied):
                os.remove(copied)
    fsck = run(["fsck.fat", "-n", image], check=False)
    report = [line.replace(image, "CARD") for line in
              (fsck.stdout + fsck.stderr).decode(errors="replace").splitlines()
              if line.strip() and not line.startswith("fsck.fat ")]
    return View(files, names, errors, report)


def visible(view):
    """The files a user or the device sees: our hidden copies aside (named by their long name)."""
    return {p: b for p, b in view.files.items() if not view.names.get(p, "").startswith(".qx-")}


def is_stray(view, path):
    """Whether the file is one of our hidden names' short entries without its long name, in a song
    folder: visible to the musician and the device. A pull may leave one; the next write into the
    folder must take it away, or refuse as on a damaged card where it may stand on a song file's
    clusters."""
    return os.path.dirname(path) in (SONG, SONG2) and bool(ALIAS.match(os.path.basename(path))) \
        and not view.names.get(path)


def strays(view):
    return sorted(p for p in view.files if is_stray(view, p))


def may_pair(hidden, song):
    """Whether a hidden item of the song folder (hidden: its name as the folder lists it) may stand
    on the clusters of the song file song, as a pull inside the one rename that can join them
    leaves them: a tone set aside only with its own slot's tone file (its short name, which says no
    slot, with any), a copy or any other short name of ours with any song file."""
    tone = TONE_FILE.match(song)
    aside = ASIDE.match(hidden)
    if aside:
        return bool(tone) and tone.group(1) == aside.group(1)
    if ASIDE_ALIAS.match(hidden):
        return bool(tone)
    return bool(tone) or song in ("PATTERN.QX0", "ARRANGE2.QX0", "DRUMKIT.QX0")


def lookalikes(case, view):
    """Where the writes run as the card's user, whom the kernel tells no file's clusters: the hidden
    items of the song folder (a .qx- name, or a short name of ours without its long name) that hold
    bytes a song file they may pair with begins with, whatever the two files' times. Nothing but the
    clusters tells such an item from one a pull left on that file's chain, so every write refuses
    over it, naming it, until the card is checked and the musician deletes what the check left."""
    if not case.user:
        return []
    songs = {os.path.basename(p): b for p, b in view.files.items() if SONG_FILE.match(p)}
    found = []
    for path, data in sorted(view.files.items()):
        hidden = view.names.get(path) or os.path.basename(path)
        if os.path.dirname(path) != SONG or not data or not (hidden.startswith(".qx-") or is_stray(view, path)):
            continue
        if any(may_pair(hidden, song) and song_data.startswith(data) for song, song_data in songs.items()):
            found.append(path)
    return found


def listed_name(view, path):
    """A file's name as its folder lists it: its long name, or its 8.3 name where it has none."""
    return view.names.get(path) or os.path.basename(path)


def set_aside(view):
    """The tone files set aside on the card, by slot: [bytes, ...]."""
    found = {}
    for path, data in view.files.items():
        match = ASIDE.match(view.names.get(path, ""))
        if match:
            found.setdefault(int(match.group(1)), []).append(data)
    return found


def describe_file(data):
    return "absent" if data is None else "%d bytes" % len(data)


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def against(now, other, name):
    if other is None:
        return "the %s state has none" % name
    if now is None:
        return "the %s file has %d bytes" % (name, len(other))
    return "it differs from the %s file (%d bytes) first at byte %d" % (name, len(other), first_difference(now, other))


def tone_path(slot):
    return "%s/SOUND%03d.QX0" % (SONG, slot)


def held_aside(view, slot, tones):
    """Whether each of the tones set aside for the slot before the write is still whole, at the
    slot's name or under a name of the clean-up's for the slot."""
    now = visible(view).get(tone_path(slot))
    aside = set_aside(view).get(slot, [])
    return all(t == now or t in aside for t in tones)


def torn(view, old, new, in_place=None, checked=False, empty_names=False):
    """What a pulled card may not leave; empty when nothing. in_place: the song file the write
    rewrites in place, which a pull may leave torn (present, its bytes part old, part new), as the
    README says of a write in place; nothing else of it is let pass. checked: the findings a card
    check mends are let pass (see View.cluster_faults), the state being judged also as the check
    leaves it. empty_names: a card mounted sync or dirsync, where the kernel's rename of a copy onto
    a new name writes the name's entry empty before it gives it the copy's clusters: a new file may
    stand empty at its name while a hidden copy holds it whole, as the README says."""
    problems = []
    now, was, becomes = visible(view), visible(old), visible(new)
    aside_before = set_aside(old)
    copies = [b for p, b in view.files.items() if view.names.get(p, "").startswith(".qx-copy-")]
    for path in sorted(set(now) | set(was) | set(becomes)):
        is_, w, b = now.get(path), was.get(path), becomes.get(path)
        if SONG_FILE.match(path):
            slot = int(path[-7:-4]) if "/SOUND" in path else None
            # A name given back to a tone set aside may stand empty while the tone is still aside:
            # the next write gives it the tone.
            waiting = slot in aside_before and is_ == b"" and held_aside(view, slot, aside_before[slot])
            torn_in_place = in_place is not None and path == SONG + "/" + in_place and is_ is not None
            named_empty = empty_names and w is None and is_ == b"" and b in copies
            if is_ != w and is_ != b and not waiting and not torn_in_place and not named_empty:
                problems.append("%s is torn, %s: %s; %s" % (path, describe_file(is_), against(is_, w, "old"),
                                                                    against(is_, b, "new")))
            long_name = view.names.get(path, "")
            if is_ is not None and long_name and long_name != os.path.basename(path):
                problems.append("%s has the long name %s: the device reads the 8.3 name" % (path, long_name))
        elif is_ != w and not (w is None and is_stray(view, path)):
            problems.append("%s changed, %s: %s" % (path, describe_file(is_), against(is_, w, "old")))
    for slot, tones in sorted(aside_before.items()):
        if not held_aside(view, slot, tones):
            problems.append("the tone set aside for slot %d (%s) is neither at %s nor still set aside, whole" % (
                slot, ", ".join("%d bytes" % len(t) for t in tones), os.path.basename(tone_path(slot))))
    problems += kit_without_tones(view, old, new)
    for line in view.cluster_faults(checked):
        problems.append("fsck: " + line)
    for line in view.mtools_errors if not checked else view.unexplained_mtools_errors():
        problems.append("mtools: " + line)
    return problems


def played_tones(kit):
    """The song tones a kit file's kits play: {slot: [(kit, note), ...]}; None where the bytes are
    no kit file. A note record is 8 bytes: tone group (1: a song tone), tone number, level, pan,
    mute group, 3 reserved; group 255 or number 255 plays nothing."""
    if kit is None or len(kit) < 52 or not kit.startswith(FAMILY):
        return None
    count, first, last = kit[48], kit[50], kit[51]
    per_kit = last - first + 1
    notes = 52 + 16 * count
    if per_kit <= 0 or len(kit) < notes + count * per_kit * 8:
        return None
    played = {}
    for k in range(count):
        for i in range(per_kit):
            record = notes + (k * per_kit + i) * 8
            if kit[record] == 1 and kit[record + 1] != 255:
                played.setdefault(kit[record + 1], []).append((k + 1, first + i))
    return played


def kit_without_tones(view, old, new):
    """Every song tone that a kit of the card's kit file plays has its file: else the device plays
    a kit whose tone is missing. A tone set aside before the write counts while it is still aside
    (the next write gives it its name back)."""
    kit = visible(view).get(SONG + "/DRUMKIT.QX0")
    if kit is None:
        return []
    played = played_tones(kit)
    if played is None:
        return ["DRUMKIT.QX0 (%d bytes) does not read as a kit file" % len(kit)]
    which = "the old one" if kit == visible(old).get(SONG + "/DRUMKIT.QX0") else \
        "the new one" if kit == visible(new).get(SONG + "/DRUMKIT.QX0") else "neither old nor new"
    aside_before = set_aside(old)
    problems = []
    for slot, notes in sorted(played.items()):
        data = visible(view).get(tone_path(slot))
        if data:
            continue
        if slot in aside_before and held_aside(view, slot, aside_before[slot]):
            continue
        problems.append("DRUMKIT.QX0 (%s) plays song tone %d (kit %d note %d%s), and %s is %s" % (
            which, slot, notes[0][0], notes[0][1], " and %d more notes" % (len(notes) - 1) if len(notes) > 1 else "",
            os.path.basename(tone_path(slot)), "empty" if data == b"" else "absent"))
    return problems


def not_new(view, new):
    """Song files that are not yet the new ones."""
    now, becomes = visible(view), visible(new)
    return ["%s is %s: %s" % (p, describe_file(now.get(p)), against(now.get(p), becomes.get(p), "new"))
            for p in sorted(set(now) | set(becomes)) if SONG_FILE.match(p) and now.get(p) != becomes.get(p)]


def is_torn_in_place(view, old, new, in_place):
    path = SONG + "/" + in_place if in_place else None
    return path is not None and visible(view).get(path) not in (visible(old).get(path), visible(new).get(path))


def card_checked(image, work, before=None):
    """The card as a card check leaves it: fsck.fat -a on a copy of the image. (view, what fsck
    said, fsck's status); the chains the check reclaims, files of its own in the root, are left
    out of the view (unless before, a view, had them), and named in what it said."""
    copy = os.path.join(work, "checked.img")
    copy_sparse(image, copy)
    repair = run(["fsck.fat", "-a", copy], check=False)
    said = [line for line in (repair.stdout + repair.stderr).decode(errors="replace").splitlines()
            if line.strip() and not line.startswith("fsck.fat ")]
    view = read_view(copy, os.path.join(work, "scratch"))
    for path in [p for p in view.files if RECLAIMED.match(p) and (before is None or p not in before.files)]:
        said.append("%s holds %d bytes reclaimed" % (path, len(view.files.pop(path))))
    return view, said, repair.returncode


def mended(image, work, old, new, in_place=None, empty_names=False):
    """A state that needs a card check (its song folder refused by the kernel, files on the same
    clusters, a chain running into a free cluster), judged as the check leaves it: fsck.fat -a on a
    copy, then every song file old or new, nothing else lost. (problems, what fsck did)."""
    view, said, status = card_checked(image, work, old)
    problems = ["after fsck.fat -a: " + p for p in torn(view, old, new, in_place, empty_names=empty_names)]
    if status not in (0, 1):
        problems.append("fsck.fat -a could not mend it (status %d): %s" % (status, " / ".join(said)[-400:]))
    return problems, said


def losses(view, allowed, before, song_file):
    """What a card as a card check left it (view) lost: each song file (song_file matches its path)
    must be one of the versions allowed for it ({path: [bytes or None]}), every other visible file
    as before (a view) had it."""
    problems = []
    now, was = visible(view), visible(before)
    for path in sorted(set(now) | set(was) | set(allowed)):
        if song_file(path):
            versions = []
            for version in allowed.get(path) or [was.get(path)]:
                if version not in versions:
                    versions.append(version)
            if now.get(path) not in versions:
                problems.append("%s is %s, none of the versions it may have (%s)%s" % (
                    path, describe_file(now.get(path)), ", ".join(describe_file(v) for v in versions),
                    ": " + against(now.get(path), versions[0], "first") if versions[0] is not None else ""))
        elif now.get(path) != was.get(path) and not (path in was and is_stray(before, path)
                                                     and stray_as_left(was.get(path), now.get(path))):
            problems.append("%s is %s: %s" % (path, describe_file(now.get(path)), against(now.get(path), was.get(path),
                                                                                          "earlier")))
    return problems


def stray_as_left(was, now):
    """Whether a short name of ours without its long name is as a write may leave it: whole, or as
    a card check left it (emptied or cut short where it shared clusters or its chain ran into a free
    one); gone only where it was empty, holding no cluster. One holding bytes may be the musician's
    only copy of a tone: no write takes it away."""
    return now == was or (now is not None and was.startswith(now)) or (was == b"" and now is None)


def refused_names(output):
    """The items a write that refused over them named (qx_card_write: "the card check found: A, B")."""
    found = re.search(r"the card check found: (.*)$", output)
    return sorted(found.group(1).split(", ")) if found else []


def changes(before, after):
    """Every file of the card, hidden ones included, that differs between two views."""
    return ["%s (%s) is %s: %s" % (path, before.names.get(path) or after.names.get(path) or "no long name",
                                   describe_file(after.files.get(path)),
                                   against(after.files.get(path), before.files.get(path), "earlier"))
            for path in sorted(set(before.files) | set(after.files)) if before.files.get(path) != after.files.get(path)]


# ---------------------------------------------------------------------------------------------
# What each sector holds, for the report

def card_map(image):
    """What each sector of the card holds, as the first FAT and the directories say: for each
    directory sector, the folder and the names of its entries; for each file cluster, its path."""
    geometry = fat_image.Geometry(image)
    owners = {}
    if not geometry.valid:
        return owners
    folders = [("the root directory", geometry.root_sectors(image))]
    while folders:
        folder, sectors = folders.pop()
        for s in sectors:
            entries = fat_image.entries_in(image, geometry, [s])
            names = [e.name for e in entries]
            for e in entries:
                if e.name in (".", ".."):
                    continue
                path = e.name if folder == "the root directory" else folder + "/" + e.name
                if e.is_folder():
                    folders.append((path, geometry.sectors_of(geometry.chain(image, e.start))))
                else:
                    for sector in geometry.sectors_of(geometry.chain(image, e.start)):
                        owners[sector] = "data of " + path
            # The entries a reader of a song write cares about; the rest counted.
            shown = [n for n in names if SONG_FILE.match(SONG + "/" + n) or n.startswith("QX-")][:6]
            others = len(names) - len(shown)
            owners[s] = "directory %s (entries %s%s)" % (
                folder, ", ".join(shown) if shown else "none of the song's",
                " and %d more" % others if others else "")
    return owners


def describe_sector(sector, old, old_map, new_map):
    geometry = fat_image.Geometry(old)
    if sector == 0:
        return "the boot sector"
    if sector < geometry.reserved:
        return "a reserved sector (%s)" % ("the FSInfo sector" if geometry.bits == 32 and sector == 1 else "boot region")
    if sector < geometry.root_start:
        return geometry.describe_fat(sector)
    roles = []
    for name, where in (("before", old_map), ("after", new_map)):
        if sector in where:
            roles.append("%s: %s" % (name, where[sector]))
    if not roles:
        return "cluster %s, which no file or folder holds before or after (a copy's, freed since)" % \
            geometry.cluster_of(sector)
    if len(roles) == 2 and old_map[sector] == new_map[sector]:
        return old_map[sector]
    return "; ".join(roles)


class ReaderMap:
    """What of the card's data region mtools and fsck.fat read: the folders' clusters, the chains
    of visible files (through either FAT), and every cluster a directory entry names as its first
    (mtools reads a file's first cluster whatever the FAT says, and the library knows its hidden
    copies by their first bytes). The rest of a hidden copy's chain, and clusters nothing names,
    are read by neither. For each cluster of a visible file that mtools reads as its bytes (within
    its size, the same chain through both FATs): its path, its place in the chain and the size."""

    def __init__(self, image):
        geometry = self.geometry = fat_image.Geometry(image)
        self.seen, self.data = set(), {}
        if not geometry.valid:
            return
        self.seen.add(geometry.root_cluster)
        if geometry.bits == 32:
            for n in range(geometry.fats):
                self.seen |= set(geometry.chain(image, geometry.root_cluster, n))
        folders = [("", geometry.root_sectors(image, n)) for n in range(geometry.fats)]
        visited, files = set(), {}
        while folders:
            folder, sectors = folders.pop()
            for e in fat_image.entries_in(image, geometry, sectors):
                if e.name in (".", ".."):
                    continue
                self.seen.add(e.start)
                if e.long_name.startswith(".qx-") and not e.is_folder():
                    continue
                chains = [geometry.chain(image, e.start, n) for n in range(geometry.fats)]
                self.seen.update(*chains)
                path = folder + e.name
                if e.is_folder():
                    if e.start >= 2 and e.start not in visited:
                        visited.add(e.start)
                        folders.append((path + "/", geometry.sectors_of(sorted(set().union(*chains)))))
                elif all(c == chains[0] for c in chains):
                    files[path] = (chains[0], e.size)
        self.folders = visited
        for path, (chain, size) in files.items():
            for index, cluster in enumerate(chain[:(size + geometry.cluster_bytes - 1) // geometry.cluster_bytes]):
                # A cluster two files hold is read for both: fsck names that, and the view is read anew.
                self.data[cluster] = None if cluster in self.data else (path, index, size)

    def sees(self, sector):
        return not self.geometry.valid or sector < self.geometry.data_start or \
            self.geometry.cluster_of(sector) in self.seen

    def file_data(self, sector):
        """(path, offset) where the sector holds bytes of a visible file within its size and nothing
        else a reader reads: its change shows in that file's bytes alone. None otherwise."""
        if not self.geometry.valid or sector < self.geometry.data_start:
            return None
        cluster = self.geometry.cluster_of(sector)
        place = self.data.get(cluster)
        if place is None or cluster in self.folders:
            return None
        path, index, size = place
        first = self.geometry.data_start + (cluster - 2) * self.geometry.per_cluster
        return path, index * self.geometry.cluster_bytes + (sector - first) * SECTOR, size


def with_file_bytes(view, path, offset, size, data):
    """The view with the sector's bytes in place in one file, as mtools would read them."""
    files = dict(view.files)
    old = files[path]
    files[path] = (old[:offset] + data + old[offset + len(data):])[:size]
    return View(files, view.names, view.mtools_errors, view.fsck)


# ---------------------------------------------------------------------------------------------
# One case: its card, its recorded write, its cuts

class CaseRun:
    def __init__(self, case, work):
        self.case = case
        self.work = work
        self.violations = []
        self.states = []
        self.notes = []
        self.torn_in_place = []
        self.refused = False
        self.chains = []
        # How much the next boot could try: states, states chained on, distinct states.
        self.plan = {}

    def fail(self, text):
        self.violations.append(text)


def user_prelude():
    """Lets the card's user through the runner's folders, root's alone, to the card."""
    return ('d=$(dirname "$QX_CARD"); while [ "$d" != / ]; do chmod o+x "$d"; d=$(dirname "$d"); done; ')


def as_user(case):
    return ["--as", case.user] if case.user else []


def prepare(case_run, tool):
    """Makes the case's card and waves; its job for the recording boot."""
    case, work = case_run.case, case_run.work
    os.makedirs(work, exist_ok=True)
    # The card's user reads the waves and the song's folder here.
    os.chmod(work, 0o755)
    case_run.pristine, case_run.folder = make_card(work, case.layout, case.write)
    case_run.image = os.path.join(work, "card.img")
    case_run.log = os.path.join(work, "log.img")
    waves = []
    for name in case.write.waves:
        path = os.path.join(work, "%s.wav" % name)
        frames, step = WAVES[name]
        make_wave(path, frames, step)
        waves.append(path)
    script = ('tool=$0 kind=$1; shift; %sexec "$tool" %s"$kind" "$QX_CARD/%s" "$@"' % (
        user_prelude() if case.user else "", " ".join(as_user(case)) + " " if case.user else "", SONG))
    mark = 'dmsetup message "$QX_LOG_DEVICE" 0 mark %s'
    return dict(mount_job(case), card=case_run.image, log=case_run.log, writeback=case.mount.writeback,
                env={"QX_AT_RETURN": mark % "returned", "QX_BEFORE_WRITE": mark % "begin"},
                command=["sh", "-c", script, tool, case.write.command] + waves)


def mount_job(case):
    """What every job of the case's has: its mount, and the owner of its runtime folder."""
    return {"mount_options": case.mount.options, "runtime_owner": case.user or "0:0"}


def boot(jobs, work, name, cap, keep=0.0, optional_for=None):
    """Runs the jobs in one boot of the kernel, given what is left of the deadline but keep seconds
    (without a deadline, cap seconds): (results, seconds, failure text or None). Where the time ran out, the results
    are those of the jobs the kernel got to (the rest have "seconds" None), and the failure says so. Optional jobs
    are stopped, or not begun, once optional_for seconds from the first one's beginning are over (those have
    "left_out", the one stopped also "stopped")."""
    batch = os.path.join(work, name + ".json")
    results_path = os.path.join(work, name + "-results.json")
    with open(batch, "w") as f:
        json.dump({"jobs": jobs}, f)
    started = time.monotonic()
    booted = uml_run_bounded(UML_RUN, ["--batch", batch, "--results", results_path] + (
        ["--optional-for", "%.0f" % optional_for] if optional_for is not None else []), keep, cap)
    seconds = time.monotonic() - started
    if booted.returncode == SKIP:
        # A need of the kernel's found missing only as it booted: the ptrace shim not built or loaded.
        print("needs: " + booted.stderr.strip(), file=sys.stderr)
        if must_run():
            print("missing in a run that has every need of the tests (QX_TESTS_MUST_RUN)", file=sys.stderr)
            sys.exit(1)
        sys.exit(SKIP)
    if booted.returncode == EXIT_OUT_OF_TIME and os.path.exists(results_path):
        with open(results_path) as f:
            results = json.load(f)
        return results, seconds, "boot ran out of the time left (%.0f s): %s" % (
            seconds, booted.stderr.strip().splitlines()[0])
    if booted.returncode != 0 or not os.path.exists(results_path):
        return None, seconds, "the boot failed (%d): %s" % (booted.returncode, booted.stderr[-3000:])
    with open(results_path) as f:
        results = json.load(f)
    print("(the %s boot's jobs took %s s by the kernel's clock%s)" % (
        name, ", ".join("%.0f" % r["seconds"] if r.get("seconds") is not None else "?" for r in results
                        if not r.get("left_out")),
        "; %d optional ones left out%s" % (len([r for r in results if r.get("left_out")]),
                                            ", one of them stopped under way" if any(r.get("stopped") for r in results)
                                            else "")
        if any(r.get("left_out") for r in results) else ""))
    return results, seconds, None


def analyze(case_run, result, tool):
    """Checks every cut of the recorded write; leaves the distinct states in case_run.states."""
    case, work = case_run.case, case_run.work
    said = (result["stdout"] + result["stderr"]).strip()
    print("[%s] the write under the kernel's vfat (%s on a %s card, mounted %s): %s (status %s)" % (
        case.name, case.write_name, case.layout_name, case.mount.options + (
            ", the flusher hurried" if case.mount.writeback else ""), said, result["status"]))
    # A write that would grow a file in place may be refused for lack of room, changing nothing.
    case_run.refused = bool(case.write.in_place) and result["status"] == 1 and result["mounted"] \
        and not result["read_only"] and "ENOSPC" in said
    if case_run.refused:
        case_run.notes.append("the write was refused for lack of room: %s" % said)
    elif result["status"] != 0 or result["read_only"] or not result["mounted"]:
        case_run.fail("the write itself failed%s: %s" % (
            " (the kernel set the volume read-only: %s)" % " / ".join(result["fat_messages"])[-400:]
            if result["read_only"] else "", said))
        return
    with open(case_run.image, "rb") as f:
        final = f.read()
    pristine = case_run.pristine

    entries = read_log(case_run.log)
    names = [e.mark() for e in entries if e.flags & FLAG_MARK]
    if names[:1] != ["start"] or "returned" not in names or "end" not in names:
        case_run.fail("the log's marks are %s, not start, returned, end" % names)
        return
    # The replay of the whole log must make the card the kernel left: else the log is not whole.
    card = bytearray(pristine)
    for entry in entries:
        if is_write(entry):
            apply(card, entry)
    if bytes(card) != final:
        case_run.fail("the whole log replayed does not make the card the kernel left (first difference at "
                      "sector %d)" % (first_difference(card, final) // SECTOR))
        return
    # Where another write comes first, the card is cut only in the write under test.
    base = bytearray(pristine)
    begin = next((e.index for e in entries if e.mark() == "begin"), None)
    if begin is not None:
        for entry in entries[:begin]:
            if is_write(entry):
                apply(base, entry)
        entries = entries[begin + 1:]
    base = bytes(base)
    base_image = os.path.join(work, "base.img")
    write_sparse(base_image, base)
    case_run.base_image = base_image

    scratch = os.path.join(work, "scratch")
    old = read_view(base_image, scratch)
    new = read_view(case_run.image, scratch)
    if torn(old, old, old):
        case_run.fail("the card before the write does not read back cleanly: %s" % torn(old, old, old))
        return
    changed = [p for p in set(visible(old)) | set(visible(new))
               if SONG_FILE.match(p) and visible(old).get(p) != visible(new).get(p)]
    if case_run.refused and changed:
        case_run.fail("the write refused for lack of room changed %s" % ", ".join(sorted(changed)))
        return
    if not changed and not case_run.refused:
        case_run.fail("the write changed no song file")
        return
    case_run.old, case_run.new, case_run.changed = old, new, changed
    print("[%s] song files the write changes: %s" % (case.name, ", ".join(sorted(p.split("/")[-1] for p in changed))))
    situation(case_run, base, final, old, new, entries)

    # Every cut, in order. The state is built up sector by sector in a file; a cut that wrote only
    # a sector no reader looks at (the data of a cluster no FAT and no directory entry holds
    # yet), or wrote what the sector held already, is seen as the cut before, so only cuts that
    # can change what the readers see are read again.
    returned_at = next(e.index for e in entries if e.mark() == "returned")
    old_map, new_map = card_map(base), card_map(final)

    def role(sector):
        return describe_sector(sector, base, old_map, new_map)

    current = bytearray(base)
    state_path = os.path.join(work, "cut.img")
    copy_sparse(base_image, state_path)
    case_run.cut_sectors = []
    distinct, order = {}, []
    view, returned_key = old, None
    in_place = case.write.in_place

    def state_key(view):
        # States that differ only in how far a file rewritten in place is torn are one state to
        # the next write, which does not touch it.
        if is_torn_in_place(view, old, new, in_place):
            files = dict(view.files)
            files[SONG + "/" + in_place] = b"torn in place"
            return View(files, view.names, view.mtools_errors, view.fsck).key()
        return view.key()

    key = state_key(view)
    reads = derived = 0
    readers = ReaderMap(current)
    with open(state_path, "r+b") as state_file:
        for entry, done in cuts(entries):
            if entry is not None and entry.index > returned_at and returned_key is None:
                returned_key = key
                check_returned(case_run, view, new, entries, returned_at, role)
            if entry is None:
                where = "cut 0 (before the write)"
            else:
                sector = entry.sector + done - 1
                data = entry.data[(done - 1) * SECTOR:done * SECTOR]
                case_run.cut_sectors.append((sector, data))
                where = "cut %d (log entry %d, a %s, after %d of its sectors: sector %d, %s)" % (
                    len(case_run.cut_sectors), entry.index, entry.describe(), done, sector, role(sector))
                unchanged = current[sector * SECTOR:(sector + 1) * SECTOR] == data
                current[sector * SECTOR:(sector + 1) * SECTOR] = data
                state_file.seek(sector * SECTOR)
                state_file.write(data)
                # Where the sector holds only a visible file's bytes (the FATs and folders as before),
                # the readers would see that file's bytes change and nothing else.
                place = readers.file_data(sector) if not unchanged else None
                if place and place[0] in view.files and len(view.files[place[0]]) == place[2]:
                    view = with_file_bytes(view, place[0], place[1], place[2], data)
                    key = state_key(view)
                    derived += 1
                elif not unchanged:
                    readers = ReaderMap(current)
                    if readers.sees(sector):
                        state_file.flush()
                        view = read_view(state_path, scratch)
                        key = state_key(view)
                        reads += 1
            if is_torn_in_place(view, old, new, in_place):
                case_run.torn_in_place.append(len(case_run.cut_sectors))
            if key in distinct:
                continue
            damage = view.folder_damage()
            # A state a card check mends (files on the same clusters, a chain running into a free
            # cluster) holds if the check leaves every song file old or new and nothing else lost;
            # its next writes are judged by what they leave the check (judge_next_writes). Unless
            # the kernel refuses the song folder, the card as it stands must also read old or new.
            needs = sorted(set(view.check_findings()) | set(damage))
            repair = []
            if needs:
                problems, repair = mended(state_path, work, old, new, in_place, case.mount.empty_names)
                if not damage:
                    problems += torn(view, old, new, in_place, checked=True, empty_names=case.mount.empty_names)
            else:
                problems = torn(view, old, new, in_place, empty_names=case.mount.empty_names)
            distinct[key] = {"where": where, "cut": len(case_run.cut_sectors), "view": view, "problems": problems,
                             "damage": damage, "needs": needs, "shared": view.shared() if not damage else [],
                             "repair": repair, "returned": False, "strays": strays(view),
                             "lookalikes": lookalikes(case, view),
                             "new_pattern": visible(new).get(SONG + "/PATTERN.QX0")}
            order.append(key)
            if distinct[key]["strays"]:
                print("[%s] %s: a short name of ours without its long name: %s" % (case.name, where, ", ".join(
                    "%s (%s)" % (os.path.basename(p), describe_file(view.files[p])) for p in distinct[key]["strays"])))
            if needs:
                print("[%s] %s: %s (fsck.fat -n: %s); fsck.fat -a: %s" % (
                    case.name, where, "the song folder is damaged" if damage else "the card needs a check",
                    "; ".join(needs), " / ".join(repair)[:300]))
            for problem in problems:
                case_run.fail("%s: %s" % (where, problem))
    if returned_key is None:
        returned_key = key
        check_returned(case_run, view, new, entries, returned_at, role)
    distinct[returned_key]["returned"] = True
    case_run.states = [distinct[k] for k in order]
    damaged = [s for s in case_run.states if s["damage"]]
    needing = [s for s in case_run.states if s["needs"]]
    print("[%s] cut points: %d, from %d log entries; read again: %d, with one file's bytes changed: %d; distinct "
          "states: %d (%d needing a card check, %d of them with the song folder damaged; %d with a short name of "
          "ours without its long name)" % (
              case.name, len(case_run.cut_sectors), len(entries), reads, derived, len(distinct), len(needing),
              len(damaged), len([s for s in case_run.states if s["strays"]])))
    if case_run.torn_in_place:
        case_run.notes.append("%s torn in place, as a write in place may leave it, at cuts %s" % (
            case.write.in_place, compress(case_run.torn_in_place)))
    if case_run.violations or os.environ.get("QX_PULLED_CARD_LOG"):
        print("[%s] the log, in order:" % case.name)
        for e in entries[:80]:
            print("  %2d %s%s" % (e.index, e.describe(), " [%s]" % role(e.sector)[:160] if e.nr_sectors else ""))


def situation(case_run, base, final, old, new, entries):
    """Whether the write met what the case is there for; a case that stops meeting it fails."""
    case = case_run.case
    geometry = fat_image.Geometry(base)
    if case.layout.straddle:
        straddled(case_run, base, entries, geometry)
    before = fat_image.folder_chain(base, geometry, SONG) or []
    after = fat_image.folder_chain(final, geometry, SONG) or []
    grown = after[len(before):] if after[:len(before)] == before else []
    text = "the song folder: %d clusters before the write, %d after" % (len(before), len(after))
    if grown:
        last_sectors = geometry.fat_sectors_of(before[-1])
        new_sectors = geometry.fat_sectors_of(grown[0])
        text += "; its new cluster %d has its FAT entry in sector %s of the FAT, its last one (%d) in %s" % (
            grown[0], "+".join(map(str, new_sectors)), before[-1], "+".join(map(str, last_sectors)))
        if case.layout.apart and set(last_sectors) & set(new_sectors):
            case_run.fail("the song folder's new cluster %d has its FAT entry in the sector of the cluster before it "
                          "(%d): the case no longer tests a folder grown across FAT sectors" % (grown[0], before[-1]))
    print("[%s] %s" % (case.name, text))
    if case.layout.full and not case.write.in_place and not grown:
        case_run.fail("the song folder did not grow (%d clusters before and after): the case no longer tests a write "
                      "that grows it" % len(before))
    if case.write.in_place and not case_run.refused:
        path = SONG + "/" + case.write.in_place
        was, now = fat_image.file_entry(base, geometry, path), fat_image.file_entry(final, geometry, path)
        if was is None or now is None or was.start != now.start or now.size <= was.size:
            case_run.fail("%s was not rewritten in place and grown (%s before, %s after): the case no longer tests a "
                          "tone that grows in place" % (case.write.in_place, describe_entry(was), describe_entry(now)))
        else:
            print("[%s] %s rewritten in place from cluster %d: %d bytes, then %d; free clusters before: %d" % (
                case.name, case.write.in_place, now.start, was.size, now.size, fat_image.free_clusters(base, geometry)))
            clusters = [-(-size // geometry.cluster_bytes) for size in (was.size, now.size)]
            if case.write.into_one_more_cluster and (now.size - was.size >= geometry.cluster_bytes
                                                     or clusters[1] != clusters[0] + 1):
                case_run.fail("%s grew from %d bytes (%d clusters) to %d (%d): the case no longer tests a file that "
                              "grows by less than a cluster into one cluster more" % (
                                  case.write.in_place, was.size, clusters[0], now.size, clusters[1]))
    if case.write.set_aside is not None:
        slot = case.write.set_aside
        tones = set_aside(old).get(slot, [])
        if len(tones) != 1 or visible(new).get(tone_path(slot)) != tones[0] or set_aside(new).get(slot):
            case_run.fail("the tone set aside for slot %d did not get its name back: %s is %s, %d files still aside" % (
                slot, os.path.basename(tone_path(slot)), describe_file(visible(new).get(tone_path(slot))),
                len(set_aside(new).get(slot, []))))


def song_folder_entries(image, geometry):
    return fat_image.entries_in(image, geometry, geometry.sectors_of(fat_image.folder_chain(image, geometry, SONG) or []))


def first_hidden_name(base, entries, geometry):
    """The first hidden name (.qx-) in the song folder, long name and short entry, that the log's
    writes put on the card after base, which did not hold it there: its entry; None when none
    reaches the card whole. Of two that come in one write, the one in front."""
    had = {(e.long_name, e.slot) for e in song_folder_entries(base, geometry) if e.long_name.startswith(".qx-")}
    card = bytearray(base)
    for entry in entries:
        if not is_write(entry):
            continue
        apply(card, entry)
        made = [e for e in song_folder_entries(card, geometry)
                if e.long_name.startswith(".qx-") and (e.long_name, e.slot) not in had]
        if made:
            return min(made, key=lambda e: e.slot)
    return None


def straddled(case_run, base, entries, geometry):
    """The case is there for a hidden name across two directory sectors of one cluster: the first
    one the write makes, and a tone set aside before it."""
    case = case_run.case
    names = []
    made = first_hidden_name(base, entries, geometry)
    if made is None:
        case_run.fail("the write put no hidden name of its own in the song folder on the card: the case no longer "
                      "tests one across two directory sectors")
    else:
        names.append(("the first hidden name the write makes", made))
    if case.write.set_aside is not None:
        aside = [e for e in song_folder_entries(base, geometry) if ASIDE.match(e.long_name)]
        if aside:
            names.append(("the tone set aside", aside[0]))
        else:
            case_run.fail("the card holds no tone set aside for slot %d" % case.write.set_aside)
    per_sector = SECTOR // fat_image.DIRENT
    for what, entry in names:
        text = "%s, %s (%s), takes the song folder's slots %s, in its directory sectors %s" % (
            what, entry.long_name, entry.name, compress(entry.slots()),
            compress(sorted({slot // per_sector for slot in entry.slots()})))
        print("[%s] %s" % (case.name, text))
        if not fat_image.straddles(entry.slots(), geometry):
            case_run.fail("%s: the case no longer tests a hidden name across two directory sectors of one cluster" % text)


def describe_entry(entry):
    return "absent" if entry is None else "%d bytes from cluster %d" % (entry.size, entry.start)


def check_returned(case_run, view, new, entries, returned_at, role):
    late = not_new(view, new)
    if late:
        # The log entries after the mark, which bring the files to the card only later.
        after = ["%s [%s]" % (e.describe(), role(e.sector)) for e in entries
                 if e.index > returned_at and is_write(e)][:8]
        case_run.fail("at the returned mark, the card does not hold the new files: %s. The writes after the mark: %s"
                      % ("; ".join(late), ", ".join(after)))
    # A write that has returned leaves none of its hidden files on the card: one there would stay
    # after a pull at that instant until a later write took it away.
    hidden = lambda v: {v.names.get(p, "") for p in v.files if v.names.get(p, "").startswith(".qx-")}
    left = sorted(hidden(view) - hidden(new)) + ["%s (no long name)" % p for p in strays(view)]
    if left:
        case_run.fail("at the returned mark, the card still holds hidden files that the card as left has not: %s"
                      % ", ".join(left))


# ---------------------------------------------------------------------------------------------
# The next write on each state

def files_below(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


def song_folder_out(image, target, song=SONG):
    """The song folder copied out of the card image by mtools: target/SONG0001.QX0."""
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    run(["mcopy", "-s", "-n", "-m", "-i", image, "::/" + song, target], check=False, env=MTOOLS_ENV)
    folder = os.path.join(target, os.path.basename(song))
    os.makedirs(folder, exist_ok=True)
    # A file mtools cannot read to its end (a hidden copy whose chain runs into a free cluster)
    # stops the copy of the rest: those are fetched one by one, with what mtools reads of them.
    listing = run(["mdir", "-a", "-i", image, "::/" + song], check=False, env=MTOOLS_ENV)
    for line in listing.stdout.decode("utf-8", errors="replace").splitlines():
        match = DIR_LINE.match(line)
        if not match or match.group("size") == "<DIR>":
            continue
        name = (match.group("long") or "").strip() or short_name(match)
        if not os.path.exists(os.path.join(folder, name)):
            run(["mcopy", "-n", "-m", "-i", image, "::/%s/%s" % (song, short_name(match)), os.path.join(folder, name)],
                check=False, env=MTOOLS_ENV)
    return folder


def spread(items, count):
    """At most count of the items: the first, and the rest spread evenly over them in order."""
    count = max(0, min(count, len(items)))
    return [items[int(k * len(items) / count)] for k in range(count)]


def spread_order(items):
    """The items in an order every beginning of which is spread over them all: the first, the one
    halfway, those a quarter of the way, and so on. Tried in that order, the states a short time
    leaves out are those between states that were written on."""
    order, taken, step = [], set(), 1
    while step < len(items):
        step *= 2
    while step >= 1:
        for at in range(0, len(items), step):
            if at not in taken:
                taken.add(at)
                order.append(items[at])
        step //= 2
    return order


# Of the states needing a card check, how many get a next write however short the budget.
NEEDING_AT_LEAST = 6
# The next writes a run may leave out go in jobs of this many states: the kernel stops the job under
# way once the time for them is over, losing its states, and each job costs the kernel about as
# much as two states' writes of its own (the tool's start, the job's processes).
OPTIONAL_STATES_A_JOB = 8


def must_write(states):
    """The states the next writes are made on however short the time, in cut order: the one at the
    returned mark, the damaged ones, those with a short name of ours without its long name, those
    with a hidden item the card's user cannot tell from one on a song file's clusters, and a spread
    of NEEDING_AT_LEAST of those needing a card check."""
    first = [s for s in states if s["returned"] or s["damage"] or s["strays"] or s["lookalikes"]]
    needing = [s for s in states if s["needs"] and s not in first]
    chosen = first + spread(needing, NEEDING_AT_LEAST)
    return [s for s in states if s in chosen]


def may_write(states):
    """Every other state, in the order the next writes are tried on them while the time lasts: those
    needing a card check, the torn ones, then the rest, each in spread_order, so that a short time
    leaves out states between those written on."""
    must = must_write(states)
    others = [s for s in states if s not in must]
    needing = [s for s in others if s["needs"]]
    torn = [s for s in others if s["problems"] and not s["needs"]]
    rest = [s for s in others if s not in needing and s not in torn]
    return spread_order(needing) + spread_order(torn) + spread_order(rest)


def next_write_job(case_run, chosen, tool, group=None):
    """The next write, a pattern into another slot, on each chosen state: all mounted at once, the
    tool started once for them all. On a damaged state the song is read as the editor held it
    before the card went bad (the folder cannot be read there), and written onto the card. With a
    group, the job is optional work of that group (uml_run.py)."""
    case, work = case_run.case, case_run.work
    for state in chosen:
        state["image"] = os.path.join(work, "state-cut%d.img" % state["cut"])
        state_image(case_run, state["cut"], state["image"])
    damaged = " ".join(str(i) for i, s in enumerate(chosen) if s["damage"])
    held = os.path.join(case_run.folder, SONG)
    command = ('tool=$0; %si=0; for m in $QX_CARDS; do case " %s " in *" $i "*) printf "%%s/%s\\t%%s\\n" "$m" %s;; '
               '*) echo "$m/%s";; esac; i=$((i+1)); done | exec "$tool" %spattern - %d' % (
                   user_prelude() if case.user else "", damaged, SONG, shlex_quote(held), SONG,
                   " ".join(as_user(case)) + " " if case.user else "", NEXT_SLOT))
    return optional_job(dict(mount_job(case), cards=[s["image"] for s in chosen], command=["sh", "-c", command, tool]),
                        group)


def optional_job(job, group):
    if group is not None:
        job["optional"] = group
    return job


def song_out(case_run, state, song=SONG):
    """The state's song folder (or its card's other song's) as the state holds it, copied out by
    mtools from a card made of the state anew (the one the boot wrote on is no longer the state):
    only for the states whose next writes are judged."""
    outs = state.setdefault("songs_out", {})
    if song not in outs:
        image = os.path.join(case_run.work, "scratch-state.img")
        state_image(case_run, state["cut"], image)
        outs[song] = song_folder_out(image, os.path.join(case_run.work, "out", "cut%d" % state["cut"], song[-12:-4]),
                                     song)
        os.remove(image)
    return outs[song]


def checked_write_job(case_run, states, tool, group=None):
    """The same write on each checked state (checked_states), as a card check left it: all mounted
    at once. As the card's user, a write that refuses naming what the check left is followed, as the
    editor's message asks, by the musician deleting those files and the write again. Each card's
    lines: the write's, and after a refusal "deleted NAMES" and the second write's."""
    case = case_run.case
    write = '"$tool" %spattern - %d' % (" ".join(as_user(case)) + " " if case.user else "", NEXT_SLOT)
    retry = ""
    if case.user:
        uid, gid = case.user.split(":")
        retry = ('case "$out" in *"the card check found: "*) names=${out##*the card check found: }; '
                 'for n in $(printf "%%s" "$names" | tr "," " "); do '
                 'setpriv --reuid=%s --regid=%s --clear-groups rm -- "$m/%s/$n"; done; echo "$m/%s: deleted $names"; '
                 'echo "$m/%s" | %s;; esac; ' % (uid, gid, SONG, SONG, SONG, write))
    command = 'tool=$0; %sfor m in $QX_CARDS; do out=$(echo "$m/%s" | %s); echo "$out"; %sdone' % (
        user_prelude() if case.user else "", SONG, write, retry)
    return optional_job(dict(mount_job(case), cards=[s["checked_image"] for s in states],
                             command=["sh", "-c", command, tool]), group)


def shlex_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def state_image(case_run, cut, path):
    copy_sparse(case_run.base_image, path)
    with open(path, "r+b") as f:
        for sector, data in case_run.cut_sectors[:cut]:
            f.seek(sector * SECTOR)
            f.write(data)


def says_damaged(output):
    """Whether a write's output says the card is damaged, as the editor would tell it (a refusal
    on finding the card needs a check answers EUCLEAN)."""
    return DAMAGED in output or "EUCLEAN" in output


def outputs_by_card(text, count):
    """The tool's or the commands' lines by the card they name (".../mntN/..."): [line or ""]."""
    found = [""] * count
    for line in text.splitlines():
        match = re.search(r"/mnt(\d+)/\S*: (.*)$", line)
        if match and int(match.group(1)) < count and not found[int(match.group(1))]:
            found[int(match.group(1))] = match.group(2)
    return found


def host_write(tool, command, folder):
    """The same write on a copy of a song folder on an ordinary file system: (landed, what it said)."""
    done = run([tool] + command[:1] + [folder] + command[1:], check=False)
    return done.returncode == 0, done.stdout.decode(errors="replace").strip()


def judge_next_writes(case_run, chosen, result, tool):
    """A write on a state must land as on the host and keep the rest of the card as the state had
    it, or say the card is damaged and change nothing on it. A write on a state that needs a card
    check may also land; then no file may stand on clusters it did not before the write (another
    file's, or free ones: a later write or check would lose one), and the card as a check leaves
    it has every song file old, new or as this write wrote it, every other file as the state had
    it. On a damaged song folder it must refuse. Where the state holds a short name of ours without
    its long name, a write that lands takes it away only where it is empty, and keeps one that holds
    bytes as it is. As the card's user, the write must refuse (changing nothing) over every hidden
    item it cannot tell from one on a song file's clusters (lookalikes), and name it.
    Of a job the kernel stopped under way (optional work whose time was over), the writes that had
    ended are judged, those cut short are not. Returns (refusals, the states judged)."""
    case, work = case_run.case, case_run.work
    stopped = result.get("stopped")
    if result["status"] is None and not stopped:
        unmounted = [s["where"] for s, c in zip(chosen, result["cards"]) if not c["mounted"]]
        case_run.fail("the kernel did not mount the states of %s" % "; ".join(unmounted) if unmounted else
                      "the next writes did not run: %s" % (result["stdout"] + result["stderr"])[-2000:])
        return 0, []
    outputs = outputs_by_card(result["stdout"], len(chosen))
    read_only, refusals, judged = [], 0, []
    for state, card, output in zip(chosen, result["cards"], outputs):
        where = "the next write on the state of %s" % state["where"]
        succeeded = output.endswith(": done")
        refused = not succeeded and says_damaged(output)
        refusals += refused
        if not output:
            # The tool says each card's outcome as its write ends: stopped before, it was cut short.
            if not stopped:
                case_run.fail("%s: the write said nothing (%s)" % (where, result["stderr"][-500:]))
            continue
        judged.append(state)
        after = read_view(state["image"], os.path.join(work, "scratch"))
        if refused:
            # Told the card is damaged, the musician checks it: the check must find what the state left.
            for line in changes(state["view"], after):
                case_run.fail("%s: the write said the card is damaged (%s), yet changed %s" % (where, output, line))
        if state["damage"]:
            # The kernel refuses the folder: the write cannot but fail, and must say why.
            if not refused:
                case_run.fail("%s (its song folder damaged: %s): the write did not fail as the editor tells the "
                              "musician a damaged card to check: %s%s" % (
                                  where, "; ".join(state["damage"]), output,
                                  " (the kernel turned the volume read-only)" if card["read_only"] else ""))
            continue
        if card["read_only"]:
            read_only.append("%s: the kernel set the volume read-only (%s); the write said: %s" % (
                where, " / ".join(l.split("): ", 1)[-1] for l in card["fat_messages"])[:300], output))
            if not refused:
                case_run.fail("%s: the kernel set the volume read-only, and the write did not fail as the editor "
                              "tells a damaged card: %s" % (where, output))
        if state["problems"]:
            # A torn state has no old or new to keep: only what the kernel made of it is judged.
            continue
        if state["lookalikes"]:
            # Told by its bytes alone, such an item stops the write, which names it for the musician.
            want = sorted(listed_name(state["view"], p) for p in state["lookalikes"])
            if not refused:
                case_run.fail("%s: the write did not refuse (%s) over %s, which the card's user cannot tell from a file "
                              "on a song file's clusters" % (where, output, ", ".join(want)))
            elif any(n not in refused_names(output) for n in want):
                case_run.fail("%s: the write refused naming %s, not %s" % (
                    where, ", ".join(refused_names(output)) or "nothing", ", ".join(want)))
        if refused and (state["needs"] or state["lookalikes"]):
            continue
        # What the same write makes of the state's files on an ordinary file system.
        host = os.path.join(work, "host-song")
        shutil.rmtree(host, ignore_errors=True)
        shutil.copytree(song_out(case_run, state), host)
        host_landed, host_said = host_write(tool, ["pattern", str(NEXT_SLOT)], host)
        expected = {SONG + "/" + p: b for p, b in files_below(host).items()
                    if not os.path.basename(p).startswith(".qx-")}
        if not card["read_only"] and succeeded != host_landed:
            case_run.fail("%s: the write %s on the card (%s), and %s on a copy of the state's files (%s)" % (
                where, "succeeded" if succeeded else "failed", output,
                "succeeded" if host_landed else "failed", host_said))
        now, before = visible(after), visible(state["view"])
        for path in sorted(set(now) | set(before) | set(expected)):
            want = expected.get(path) if SONG_FILE.match(path) and succeeded else before.get(path)
            if succeeded and path in state["strays"] and before.get(path) == b"" and path not in now:
                # An empty short name of ours holds no cluster: the write may take it away. One that
                # holds bytes stays as it is, whatever it holds.
                continue
            if now.get(path) != want:
                case_run.fail("%s: %s is %s: %s" % (where, path, describe_file(now.get(path)),
                                                     against(now.get(path), want, "expected")))
        # What the state needed a check for may stay as it was; nothing may come of it.
        had = set(state["view"].cluster_faults())
        new_faults = [line for line in after.cluster_faults() if line not in had]
        for line in new_faults:
            case_run.fail("%s: fsck: %s" % (where, line))
        if state["needs"] or new_faults:
            checked, said, _ = card_checked(state["image"], work, state["view"])
            allowed = {}
            for path in set(visible(case_run.old)) | set(visible(case_run.new)) | set(before) | set(expected):
                if SONG_FILE.match(path):
                    allowed[path] = [visible(case_run.old).get(path), visible(case_run.new).get(path)] + (
                        [expected.get(path)] if succeeded else [])
            for line in losses(checked, allowed, state["view"], SONG_FILE.match):
                case_run.fail("%s (the state needing a card check: %s): then after fsck.fat -a %s" % (
                    where, "; ".join(state["needs"]), line))
        if succeeded:
            landed = song_folder_out(state["image"], os.path.join(work, "landed"))
            slots = [str(NEXT_SLOT)]
            if case.write_name == "pattern" and before.get(SONG + "/PATTERN.QX0") == state["new_pattern"]:
                slots.append("5")
            check = run([tool, "check", landed] + slots, check=False)
            if check.returncode != 0:
                case_run.fail("%s: read back: %s" % (where, check.stdout.decode(errors="replace").strip()))
    for line in read_only[:6]:
        print("[%s] read-only: %s" % (case.name, line))
    return refusals, judged


def checked_states(case_run, chosen):
    """Of the chosen states, those that need a card check, hold a short name of ours without its
    long name, or a hidden item the card's user cannot tell from one on a song file's clusters (where
    the next write may refuse), each checked: fsck.fat -a on a copy of it, to be written on after the
    next writes."""
    states = [s for s in chosen if s["needs"] or s["strays"] or s["lookalikes"]]
    for state in states:
        state["checked_image"] = os.path.join(case_run.work, "checked-cut%d.img" % state["cut"])
        checked_image(case_run, state, state["checked_image"])
    return states


def checked_image(case_run, state, path):
    state_image(case_run, state["cut"], path)
    run(["fsck.fat", "-a", path], check=False)


def checked_view(case_run, state):
    """The card as the check left the state, before the write after it: read from a card checked
    anew (the check does the same to the same card), only for the states whose writes are judged."""
    if "checked_view" not in state:
        image = os.path.join(case_run.work, "scratch-checked.img")
        checked_image(case_run, state, image)
        state["checked_view"] = read_view(image, os.path.join(case_run.work, "scratch"))
        os.remove(image)
    return state["checked_view"]


def lines_by_card(text, count):
    """The tool's or the commands' lines by the card they name (".../mntN/..."): [[line, ...]]."""
    found = [[] for _ in range(count)]
    for line in text.splitlines():
        match = re.search(r"/mnt(\d+)/\S*: (.*)$", line)
        if match and int(match.group(1)) < count:
            found[int(match.group(1))].append(match.group(2))
    return found


def judge_checked_writes(case_run, states, result):
    """On a state that needed a card check, held a short name of ours without its long name, or a
    hidden item the card's user cannot tell from one on a song file's clusters, once checked: the
    write lands, where it runs as root at once; as the card's user it may first refuse, naming
    only such items of the checked card, and lands once the musician has deleted them. It leaves a
    sound card with no visible file the musician did not make (the check's own files of reclaimed
    chains aside) but the short names of ours that hold bytes, as the check left them."""
    work = case_run.work
    if result["status"] is None:
        case_run.fail("the writes after a card check did not run: %s" % (result["stdout"] + result["stderr"])[-2000:])
        return 0, 0
    landed = deleted = 0
    for state, card, lines in zip(states, result["cards"], lines_by_card(result["stdout"], len(states))):
        where = "the write after a card check on the state of %s" % state["where"]
        output = lines[-1] if lines else ""
        gone = [line[len("deleted "):].split(", ") for line in lines if line.startswith("deleted ")]
        before = checked_view(case_run, state)
        if gone:
            deleted += 1
            named = sorted(gone[0])
            may = sorted(listed_name(before, p) for p in lookalikes(case_run.case, before))
            if any(n not in may for n in named):
                case_run.fail("%s: it refused naming %s, of which only %s cannot be told by the card's user from a "
                              "file on a song file's clusters" % (where, ", ".join(named), ", ".join(may) or "none"))
        if not output.endswith(": done"):
            case_run.fail("%s: it did not land: %s%s" % (where, output or "nothing said: " + result["stderr"][-300:],
                                                         " (the kernel set the volume read-only)"
                                                         if card["read_only"] else ""))
            continue
        landed += 1
        after = read_view(state["checked_image"], os.path.join(work, "scratch"))
        was = visible(case_run.old)
        for path in sorted(visible(after)):
            if SONG_FILE.match(path) or path in was or RECLAIMED.match(path):
                continue
            if is_stray(after, path) and after.files[path] and after.files[path] == before.files.get(path):
                continue
            case_run.fail("%s: it left %s (%s%s), a file the musician did not make" % (
                where, path, describe_file(after.files[path]), ", no long name" if is_stray(after, path) else ""))
        for line in after.cluster_faults() + after.check_findings():
            case_run.fail("%s: fsck: %s" % (where, line))
    return landed, deleted


def freeing_write(state):
    """The write into the song that frees the clusters a song file of the state shares: a pattern
    write for the pattern file, else a kit write (which rewrites the kit file, and whose clean-up
    deletes the tones no kit plays: a tone loaded and not written with a kit, one on its way out)."""
    files = [m.group(1) for line in state["shared"] for m in re.finditer(
        r"/" + re.escape(SONG) + r"/(PATTERN|ARRANGE2|DRUMKIT|SOUND[0-9]{3})\.QX0\b", line)]
    return "kit-pan" if files and "PATTERN" not in files else "pattern"


def chained_states(case_run, most=CHAINED):
    """A spread of the case's states with files on the same clusters, the first of them first
    (at most most; None: every one)."""
    sharing = [s for s in case_run.states if s["shared"] and not s["problems"]]
    return spread(sharing, len(sharing) if most is None else most)


def chain_records(case_run, states):
    """The chained writes (CHAINS) on each of the states, each chain on a card of its own made of
    the state: a record of each."""
    work = case_run.work
    records = []
    for name, steps in CHAINS.items():
        for state in states:
            image = os.path.join(work, "chain-%s-cut%d.img" % (name.replace(" ", "-"), state["cut"]))
            state_image(case_run, state["cut"], image)
            chosen = [(freeing_write(state) if what == "same" else what, song, argument)
                      for what, song, argument in steps]
            records.append({"state": state, "name": name, "image": image, "steps": chosen,
                            "saves": [image + ".step%d" % k if k + 1 < len(steps) else None
                                      for k in range(len(steps))], "outputs": []})
    return records


def chain_jobs(case_run, records, tool, group=None):
    """The jobs of the chains' records: one for each step, on the cards of every chain that has
    that step, mounted together; each card saved after each of its steps but its last, as the step
    left it. With a group, optional work of that group (uml_run.py), run all or none."""
    case, work = case_run.case, case_run.work
    victim = os.path.join(work, VICTIM)
    with open(victim, "wb") as f:
        f.write(VICTIM_BYTES)
    jobs = []
    chains = records
    for k in range(max([len(r["steps"]) for r in chains] or [0])):
        records = [r for r in chains if k < len(r["steps"])]
        # The tool started once for the cards that take the same write; $1... are the mount points.
        together = {}
        for number, r in enumerate(records):
            together.setdefault(r["steps"][k], []).append(number + 1)
        command = 'tool=$0 victim=$1; %sset -- $QX_CARDS; ' % (user_prelude() if case.user else "")
        for (what, song, argument), numbers in together.items():
            if what == "victim":
                command += " ".join('if cp "$victim" "${%d}/%s"; then echo "${%d}/%s: copied"; else echo "${%d}/%s: not '
                                    'copied"; fi;' % (n, VICTIM, n, VICTIM, n, VICTIM) for n in numbers) + " "
            else:
                command += '{ %s } | "$tool" %s%s - %s; ' % (
                    " ".join('echo "${%d}/%s";' % (n, song) for n in numbers),
                    " ".join(as_user(case)) + " " if case.user else "", what, argument)
        jobs.append(optional_job(dict(mount_job(case), cards=[r["image"] for r in records],
                                      save=[r["saves"][k] for r in records],
                                      command=["sh", "-c", command, tool, victim]), group))
    return jobs


def judge_chains(case_run, chains, results, tool):
    """Each chain: a step that says the card is damaged changes nothing; every other lands as on
    the host; and the card as a check leaves it after the last step has lost nothing: every song
    file of both songs old, new, as the state had it or as a chained write wrote it (the same
    writes made on the host from the state's song folders), the musician's file whole, every other
    file as the state had it."""
    work = case_run.work
    for k, result in enumerate(results):
        records = [r for r in chains if k < len(r["steps"])]
        outputs = outputs_by_card(result["stdout"], len(records)) if result["status"] is not None else \
            ["did not run: " + (result["stdout"] + result["stderr"])[-300:]] * len(records)
        for record, output in zip(records, outputs):
            record["outputs"].append(output)
    for record in chains:
        state = record["state"]
        where = "the writes chained on the state of %s (%s)" % (state["where"].split(" (")[0], record["name"])
        host = os.path.join(work, "chain-host")
        shutil.rmtree(host, ignore_errors=True)
        folders = {}
        for song in (SONG, SONG2):
            folders[song] = os.path.join(host, song[-12:-4])
            shutil.copytree(song_out(case_run, state, song), folders[song])
        versions = [visible(case_run.old), visible(case_run.new), visible(state["view"])]
        victim_copied = False
        said = []
        for k, ((what, song, slot), output) in enumerate(zip(record["steps"], record["outputs"])):
            said.append(output or "nothing")
            if what == "victim":
                victim_copied = output == "copied"
                if not victim_copied:
                    case_run.fail("%s: the musician's copy of %s failed: %s" % (where, VICTIM, output or "nothing said"))
                continue
            landed = output.endswith(": done")
            if not landed and says_damaged(output):
                before = state["view"] if k == 0 else read_view(record["saves"][k - 1], os.path.join(work, "scratch"))
                saved = record["saves"][k] or record["image"]
                for line in changes(before, read_view(saved, os.path.join(work, "scratch"))):
                    case_run.fail("%s: step %d, a %s write into %s, said the card is damaged (%s), yet changed %s" % (
                        where, k + 1, what, song[-12:], output, line))
                continue
            host_landed, host_said = host_write(tool, [what, str(slot)], folders[song])
            if landed != host_landed:
                case_run.fail("%s: step %d, a %s write into %s, %s on the card (%s) and %s on the host (%s)" % (
                    where, k + 1, what, song[-12:], "landed" if landed else "failed", output,
                    "landed" if host_landed else "failed", host_said))
            if landed:
                versions.append({s + "/" + p: b for s, folder in folders.items() for p, b in files_below(folder).items()
                                 if not os.path.basename(p).startswith(".qx-")})
        checked, fsck_said, _ = card_checked(record["image"], work, state["view"])
        allowed = {}
        for files in versions:
            for path in files:
                allowed.setdefault(path, [])
        for path in allowed:
            if EITHER_SONG_FILE.match(path):
                allowed[path] = [files.get(path) for files in versions]
        victim = checked.files.pop(VICTIM, None)
        problems = losses(checked, allowed, state["view"], EITHER_SONG_FILE.match)
        if victim_copied and victim != VICTIM_BYTES:
            problems.append("%s, the musician's file, is %s: %s" % (VICTIM, describe_file(victim), against(
                victim, VICTIM_BYTES, "copied")))
        for line in problems:
            case_run.fail("%s: then after fsck.fat -a %s" % (where, line))
        print("[%s] %s: %s; %s" % (case_run.case.name, where, " / ".join(said),
                                   "lost: %d files" % len(problems) if problems else "nothing lost after fsck.fat -a"))


def check_files(case_run, tool):
    """The project's checker accepts the song folder the write left."""
    case, work = case_run.case, case_run.work
    final_out = song_folder_out(case_run.image, os.path.join(work, "final-song"))
    checker = [sys.executable, os.path.join(TOOLS, "check_song_files.py"), final_out,
               "--original", os.path.join(case_run.folder, SONG)]
    given_back = {os.path.basename(tone_path(s)) for s in set_aside(case_run.old)}
    for tone in sorted(p.split("/")[-1] for p in case_run.changed if "/SOUND" in p):
        if tone not in given_back and visible(case_run.new).get(SONG + "/" + tone):
            checker += ["--tone", tone]
    checked = run(checker, check=False)
    if checked.returncode != 0:
        case_run.fail("check_song_files.py on the card as left: " +
                      (checked.stdout + checked.stderr).decode(errors="replace").strip())


def run_cases(cases, tool, work, budget, keep=False):
    deadline = card_test_common.DEADLINE
    runs = [CaseRun(case, os.path.join(work, case.name)) for case in cases]
    deadline.plan(["making the cards", "the recording boot"] + ["checking the cuts of " + r.case.name for r in runs]
                  + ["the next writes' boot"] + ["judging the next writes of " + r.case.name for r in runs]
                  + ["the project's checker on the cards the writes left"])
    try:
        run_cases_by_deadline(runs, tool, work, budget, keep, deadline)
    except OutOfTime as out:
        # What was found so far stands; every case fails, for none was checked through.
        print(deadline.ran_out(str(out)))
        for r in runs:
            r.fail("the test ran out of time before the end of its checks (see its report above)")
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    print("%.0f s; the processor's time of the programs run, the kernel's among them: %.0f s" % (
        time.monotonic() - deadline.started, used.ru_utime + used.ru_stime))
    return runs


def run_cases_by_deadline(runs, tool, work, budget, keep, deadline):
    started = deadline.started
    deadline.step("making the cards")
    jobs = [prepare(r, tool) for r in runs]
    print("cards made at %.0f s" % (time.monotonic() - started))
    deadline.step("the recording boot")
    results, record_seconds, failure = boot(jobs, work, "record", 900)
    print("the writes recorded in one boot: %.0f s" % record_seconds)
    if failure:
        if results is not None:
            # Out of time: every case's recording is needed, the rest of the test with it.
            raise OutOfTime("the recording " + failure)
        for r in runs:
            r.fail("the recording " + failure)
        return
    for r, result in zip(runs, results):
        deadline.step("checking the cuts of " + r.case.name)
        analyze(r, result, tool)
        # Kept, the first states that break a rule stay as card images to look at: cutN.img.
        if keep:
            for state in [s for s in r.states if s["problems"] or s["damage"]][:20]:
                state_image(r, state["cut"], os.path.join(r.work, "cut%d.img" % state["cut"]))
    print("cuts checked at %.0f s" % (time.monotonic() - started))

    # The budget is the time the next boot may give to the work a case can do without (the next
    # writes on the states it need not write on, the chains beyond the first), once the required
    # work is done: that work is planned for every state and done on this machine's clock as the
    # boot goes, and the kernel stops it where the time is spent. With a deadline, a machine so busy
    # that the recording and the cuts took much of it gives it no more than what is left of the
    # first half.
    if deadline.seconds:
        budget = max(0.0, min(budget, deadline.seconds / 2 - (time.monotonic() - started)))
    live = [r for r in runs if r.states]
    plans = {r.case.name: plan_next_writes(r, tool) for r in live}
    if live:
        # Each case's required work first, then the groups it may leave out, taken from the cases
        # in turn so that a short time leaves each case the start of its list.
        order = [g for r in live for g in plans[r.case.name] if g["required"]]
        optional = [[g for g in plans[r.case.name] if not g["required"]] for r in live]
        for turn in range(max(len(o) for o in optional)):
            order += [o[turn] for o in optional if turn < len(o)]
        jobs = []
        for group in order:
            for unit in group["units"]:
                unit["at"] = len(jobs)
                jobs += unit["jobs"]
        # The boot may take what is left of the test's time but for the judging after it, a fifth
        # of what is left, at most 100 s (five times what it was seen to take on a machine loaded
        # to 30 on its 8 cores; without a deadline, three times the budget, at least 600 s). It
        # stops the optional work under way once the budget is spent, and starts no more.
        deadline.step("the next writes' boot")
        judging = min(100.0, deadline.left() / 5)
        results, seconds, failure = boot(jobs, work, "next", max(600, budget * 3), judging, optional_for=budget)
        print("the next writes, those after a card check%s in one boot: %.0f s (%.0f s of it for the work a case "
              "may leave out)" % (" and the chained ones" if any(r.chains for r in live) else "", seconds, budget))
        if results is None:
            for r in live:
                r.fail("the next writes' " + failure)
        else:
            for group in order:
                for unit in group["units"]:
                    unit["results"] = results[unit["at"]:unit["at"] + len(unit["jobs"])]
            judge_next_boot(live, plans, order, tool, failure, deadline,
                            max(0.0, seconds - required_seconds(results, order)))
    deadline.step("the project's checker on the cards the writes left")
    for r in live:
        check_files(r, tool)


def required_seconds(results, order):
    """What the required jobs of the boot took by the kernel's clock."""
    required = {unit["at"] + k for group in order if group["required"] for unit in group["units"]
                for k in range(len(unit["jobs"]))}
    return sum(r["seconds"] or 0.0 for k, r in enumerate(results) if k in required)


def plan_next_writes(case_run, tool):
    """The case's work in the next boot, as groups of jobs, those it requires first: the next
    writes on the states it must write on (must_write), with the writes after a card check on
    those of them that need one, hold a short name of ours or a lookalike; the chains on the first
    state where files share clusters (on every such state where a hidden name lies across two
    directory sectors). Then the optional groups, in the order they are tried while the budget
    lasts: the next writes on every other state, a few at a time (may_write, with the writes after
    a card check where they need one), and after each such group a chain on one more state, while
    there are any. Each group: {"name", "required", "units": [{"kind": "next", "checked" or
    "chain", "states" or "records", "jobs"}], "states", "chained"}."""
    r = case_run
    name = r.case.name
    every = r.case.chains_every_shared_state()
    chain_states = chained_states(r, None if every else CHAINED)
    must_chain = chain_states if every else chain_states[:1]
    must, may = must_write(r.states), may_write(r.states)
    r.plan = {"chained": len(chain_states), "distinct": len(r.states)}
    cuts = lambda states: compress(sorted(s["cut"] for s in states)) or "none"
    print("[%s] the next boot: next writes on the states of cuts %s required, then on the other %d (cuts %s) while "
          "the budget lasts, %s first; chains on the states of cuts %s required, then %s" % (
              name, cuts(must), len(may), cuts(may), ", ".join(str(s["cut"]) for s in may[:8]) or "none",
              cuts(must_chain), ", ".join(str(s["cut"]) for s in chain_states if s not in must_chain) or "none"))

    def writes(states, group=None):
        units = [{"kind": "next", "states": states, "jobs": [next_write_job(r, states, tool, group)]}]
        checked = checked_states(r, states)
        if checked:
            units.append({"kind": "checked", "states": checked, "jobs": [checked_write_job(r, checked, tool, group)]})
        return units

    def chain(states, group=None):
        records = chain_records(r, states)
        r.chains += records
        return [{"kind": "chain", "records": records, "jobs": chain_jobs(r, records, tool, group)}]

    groups = [{"case": name, "name": name + " required", "required": True, "states": must, "chained": must_chain,
               "units": writes(must) + (chain(must_chain) if must_chain else [])}]
    chunks = [may[k:k + OPTIONAL_STATES_A_JOB] for k in range(0, len(may), OPTIONAL_STATES_A_JOB)]
    more_chains = [s for s in chain_states if s not in must_chain]
    for turn in range(max(len(chunks), len(more_chains))):
        if turn < len(chunks):
            group = "%s next %d" % (name, turn)
            groups.append({"case": name, "name": group, "required": False, "states": chunks[turn], "chained": [],
                           "units": writes(chunks[turn], group)})
        if turn < len(more_chains):
            group = "%s chain %d" % (name, turn + 1)
            groups.append({"case": name, "name": group, "required": False, "states": [], "chained": [more_chains[turn]],
                           "units": chain([more_chains[turn]], group)})
    return groups


def judge_group(case_run, group, tool):
    """Judges what the group's jobs did, as far as they got where the kernel stopped them under way
    as the time for optional work ended: {"refusals" of the next writes, "checked": [landed,
    deleted, tried] of the writes after a card check, "written": the states whose next writes were
    judged, "cut": those whose next writes were stopped or never begun, "chained": the states whose
    chains ran whole, "unchained": those whose chains did not}."""
    judged = {"refusals": 0, "checked": [0, 0, 0], "written": [], "cut": [], "chained": [], "unchained": []}
    ran = lambda unit: all(not result.get("left_out") for result in unit["results"])
    for unit in group["units"]:
        if unit["kind"] == "next":
            result = unit["results"][0]
            if result.get("left_out") and not result.get("stopped"):
                judged["cut"] += unit["states"]
                continue
            refusals, written = judge_next_writes(case_run, unit["states"], result, tool)
            judged["refusals"] += refusals
            judged["written"] += written
            judged["cut"] += [s for s in unit["states"] if s not in written]
        elif unit["kind"] == "checked":
            # After the next writes: where they were stopped, these never began.
            if ran(unit):
                landed, deleted = judge_checked_writes(case_run, unit["states"], unit["results"][0])
                judged["checked"] = [landed, deleted, len(unit["states"])]
        else:
            states = list(dict.fromkeys(record["state"]["cut"] for record in unit["records"]))
            chained = [s for s in group["chained"] if s["cut"] in states]
            if ran(unit):
                judge_chains(case_run, unit["records"], unit["results"], tool)
                judged["chained"] += chained
            else:
                judged["unchained"] += chained
    return judged


# The judging of the groups a case may leave out is given as long as their part of the boot took,
# within these bounds: enough, on a quiet machine, for every group the budget let the kernel run,
# and never enough to hold the test up by more than a minute past its budget.
OPTIONAL_JUDGING = (20.0, 50.0)


def judge_next_boot(live, plans, order, tool, failure, deadline, optional_boot):
    """Judges each case's required groups, then the optional groups that ran, in the order they
    ran, while the time given to them (OPTIONAL_JUDGING, from optional_boot, the seconds their part
    of the boot took) and the deadline leave time for them and for what comes after; says for each
    case on how many of its distinct states it wrote next and judged, and what it left out and why.
    An optional group whose judging runs out of that time is left unjudged, and said to be; what it
    found wrong before still counts."""
    by_name = {r.case.name: r for r in live}
    reasons = {"left out": "left out for the budget", "stopped": "stopped under way as the budget ran out",
               "not reached": "not reached as the deadline came", "not judged": "not judged for the time"}
    tally = {r.case.name: dict({"refusals": 0, "checked": [0, 0, 0], "tried": 0, "chained": 0},
                               **{why: {"states": [], "chained": []} for why in reasons}) for r in live}

    def leave(mine, why, states, chained):
        mine[why]["states"] += states
        mine[why]["chained"] += chained

    for r in live:
        deadline.step("judging the next writes of " + r.case.name)
        group = plans[r.case.name][0]
        if reached(r, group, failure):
            count(tally[r.case.name], judge_group(r, group, tool))
    deadline.step("judging the next writes a case may leave out")
    # Kept for what comes after: the project's checker on each card, and the ending.
    after = 15.0 * len(live)
    until = time.monotonic() + min(OPTIONAL_JUDGING[1], max(OPTIONAL_JUDGING[0], optional_boot))
    for group in order:
        if group["required"]:
            continue
        r = by_name[group["case"]]
        mine = tally[r.case.name]
        results = [result for unit in group["units"] for result in unit["results"]]
        if all(result.get("left_out") and not result.get("stopped") for result in results):
            leave(mine, "left out", group["states"], group["chained"])
            continue
        if any(result.get("seconds") is None and not result.get("left_out") for result in results):
            # A kernel stopped as the deadline came: the work it did not get to is only reported.
            leave(mine, "not reached", group["states"], group["chained"])
            continue
        given = min(until - time.monotonic(), deadline.left() - after)
        if given <= 0:
            leave(mine, "not judged", group["states"], group["chained"])
            continue
        try:
            with deadline.given(given):
                judged = judge_group(r, group, tool)
        except TimeOver:
            leave(mine, "not judged", group["states"], group["chained"])
            continue
        count(mine, judged)
        # What the kernel stopped under way, or did not begin once the time was over.
        leave(mine, "stopped", judged["cut"], judged["unchained"])
    for r in live:
        mine, plan = tally[r.case.name], r.plan
        landed, deleted, tried = mine["checked"]
        said = "next writes on %d of %d distinct states; chains on %d of %d" % (
            mine["tried"], plan["distinct"], mine["chained"], plan["chained"])
        missed = [why for why in reasons if mine[why]["states"] or mine[why]["chained"]]
        for why in missed:
            said += "; %s: %s" % (reasons[why], describe_left(mine[why]["states"], mine[why]["chained"]))
        print("[%s] %s; %d said the card is damaged%s" % (
            r.case.name, said, mine["refusals"], "; writes after a card check: %d of %d landed%s" % (
                landed, tried, ", %d of them once the musician deleted what the refusal named" % deleted
                if deleted else "") if tried else ""))
        if missed:
            r.notes.append(said)


def describe_left(states, chained):
    states = sorted(s["cut"] for s in states)
    chained = sorted(s["cut"] for s in chained)
    return ", ".join(([("next writes on %d states (cuts %s)" % (len(states), compress(states, 16)))]
                      if states else []) + ([("chains on %d (the states of cuts %s)" % (
                          len(chained), compress(chained)))] if chained else []))


def count(tally, judged):
    tally["refusals"] += judged["refusals"]
    tally["checked"] = [a + b for a, b in zip(tally["checked"], judged["checked"])]
    tally["tried"] += len(judged["written"])
    tally["chained"] += len(judged["chained"])


def reached(case_run, group, failure):
    """Whether the boot, cut short by the deadline (failure), ran every job of the case's required
    group; where it did not, the case fails, unless only writes after a card check on states that
    hold no short name of ours and no lookalike were missed, which are only reported (the rest of
    the group is then judged without them)."""
    missed = [unit for unit in group["units"] if any(result.get("seconds") is None for result in unit["results"])]
    if not missed:
        return True
    names, required = [], False
    for unit in missed:
        if unit["kind"] == "next":
            names.append("the next writes on %d states" % len(unit["states"]))
            required = True
        elif unit["kind"] == "checked":
            names.append("the writes after a card check on %d states" % len(unit["states"]))
            required = required or any(s["strays"] or s["lookalikes"] for s in unit["states"])
        else:
            names.append("%d steps of the chained writes" % len([r for r in unit["results"] if r.get("seconds") is None]))
            required = True
    # Without a failure of the boot's, the kernel ended the boot before them on its own.
    said = "the next writes' %s; not reached: %s" % (
        failure or "boot ended before the kernel ran them to their end", ", ".join(names))
    if required:
        case_run.fail(said)
        return False
    case_run.notes.append(said)
    group["units"] = [unit for unit in group["units"] if unit not in missed]
    return True


def report(runs, work):
    failed = 0
    for r in runs:
        notes = "".join("; " + n for n in r.notes)
        if not r.violations:
            print("PASS %s: every cut left each song file old or new and the card whole, or needing a check that "
                  "leaves them so; every next write landed or said the card is damaged and changed nothing; no "
                  "chained write lost anything%s" % (r.case.name, notes))
            continue
        failed += 1
        cuts_hit = sorted({int(m.group(1)) for v in r.violations
                           for m in [re.match(r"(?:the next write on the state of |the writes chained on the state of |"
                                              r"the write after a card check on the state of )?cut (\d+)", v)] if m})
        print("FAIL %s: %d violations%s%s; the first, then the first of each other kind:" % (
            r.case.name, len(r.violations), " at cuts %s" % compress(cuts_hit) if cuts_hit else "", notes))
        # A kind of violation: its text without the cut's place and without numbers.
        kinds, shown = set(), []
        for line in r.violations:
            kind = re.sub(r"\d+", "N", re.sub(r"^.*?\(log entry [^)]*\)\)?: ", "", line))
            if len(shown) < 8 or (kind not in kinds and len(shown) < 30):
                shown.append(line)
            kinds.add(kind)
        for line in shown:
            print("  " + line)
        if len(shown) < len(r.violations):
            print("  (%d more%s)" % (len(r.violations) - len(shown),
                                     ", all in %s" % os.path.join(r.work, "violations.txt") if work else ""))
        if work:
            with open(os.path.join(r.work, "violations.txt"), "w") as f:
                f.write("\n".join(r.violations) + "\n")
    return 1 if failed else 0


def compress(numbers, most=None):
    """1, 2, 3, 7 -> 1-3, 7; with most, at most that many parts, then how many numbers more."""
    parts, start, shown = [], None, 0
    for i, n in enumerate(numbers):
        if start is None:
            start = n
        if i + 1 == len(numbers) or numbers[i + 1] != n + 1:
            if most is not None and len(parts) == most:
                return ", ".join(parts) + " and %d more" % (len(numbers) - shown)
            parts.append(str(start) if start == n else "%d-%d" % (start, n))
            shown = i + 1
            start = None
    return ", ".join(parts)


# ---------------------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kind", choices=["pattern", "arrange", "kit", "tone"])
    parser.add_argument("--group", choices=sorted(GROUPS))
    parser.add_argument("--case", action="append", choices=sorted(CASES))
    parser.add_argument("--tool")
    parser.add_argument("--keep")
    parser.add_argument("--list", action="store_true")
    # What the work a case may leave out may take of the second boot, from its beginning, after the
    # required work.
    parser.add_argument("--next-write-budget", type=float, default=90)
    add_deadline_argument(parser)
    args = parser.parse_args()
    deadline_from(args.deadline)
    if args.list:
        for name, members in GROUPS.items():
            print("%s: %s" % (name, ", ".join(members)))
        return 0
    names = ([args.kind] if args.kind else []) + (GROUPS[args.group] if args.group else []) + (args.case or [])
    if not names or not args.tool:
        parser.error("give --tool and --kind, --group or --case")

    missing = [t for t in ("mkfs.vfat", "mmd", "mcopy", "mdel", "mdir", "fsck.fat", "cp") if shutil.which(t) is None]
    if not os.access(args.tool, os.X_OK):
        missing.append(args.tool)
    # The kernel is not booted for this: one that is here but does not boot or mount fails the
    # recording's boot, never skips.
    needs = run([sys.executable, UML_RUN, "--needs"], check=False)
    if needs.returncode != 0:
        missing.append(needs.stderr.decode(errors="replace").strip())
    if missing:
        print("needs: " + "; ".join(missing), file=sys.stderr)
        if must_run():
            print("missing in a run that has every need of the tests (QX_TESTS_MUST_RUN)", file=sys.stderr)
            return 1
        return SKIP

    runtime_folder_of_its_own()
    work = args.keep or tempfile.mkdtemp(prefix="qx-pulled-card-")
    os.makedirs(work, exist_ok=True)
    # The card's user reaches the waves and the songs below.
    os.chmod(work, 0o755)
    try:
        runs = run_cases([CASES[n] for n in names], os.path.abspath(args.tool), work, args.next_write_budget,
                         bool(args.keep))
        return report(runs, args.keep)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(card_test_common.ends_by_deadline(main))
