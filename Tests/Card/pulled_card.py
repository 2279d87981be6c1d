#!/usr/bin/env python3
"""A song write on a card mounted by a real kernel's vfat driver, the card pulled after every sector.

  pulled_card.py --kind pattern|arrange|kit|tone --tool QX_CARD_WRITE [--keep DIR]
                 [--next-write-budget SECONDS]

1. Makes a FAT16 card image holding the rich card of make_device_folder.py, copied in with
   mtools so that every file has its 8.3 name as the device reads it; the song folder gets
   filler files so that it spans several directory sectors.
2. Boots user-mode Linux (uml_run.py), mounts the card as a desktop does through dm-log-writes,
   and runs the write with qx_card_write, which marks "returned" in the log right when the
   library's call returns.
3. Replays the log onto the card as it was, cut after every sector in the order the log gives
   (a write of n sectors gives n cuts), and reads each state independently of the library: the
   files by their 8.3 names with mtools, and fsck.fat -n. Each song file of the song must be the
   old file or the new one, whole; every other visible file unchanged (our hidden .qx- copies
   aside); no two files sharing clusters. At the "returned" mark every song file must be the new
   one, and no hidden file the write made may be left. New is the card after the clean unmount that ends the run.
4. Boots once more with the distinct states (as mtools and fsck see them) all mounted and makes
   a pattern write into another slot on each: where the kernel set the volume read-only it must
   fail saying EROFS; on a state that passed step 3 it must land as the same write lands on a
   copy of the state's files on an ordinary file system, and leave every other file as the state
   had it. How many states fit the budget follows from how long the first boot took; the state
   at the "returned" mark and the torn ones go first, then a spread of the rest.
5. Prints a summary; exit status 0 when nothing was violated, 1 otherwise, 77 when a tool is
   missing and QX_TESTS_MUST_RUN is not set.
"""

import argparse
import hashlib
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
TOOLS = os.path.join(SOURCE, "Tests", "General", "Tools")
UML_RUN = os.path.join(HERE, "uml_run.py")

SKIP = 77
SONG = "CORVAN/QX0/SONG0001.QX0"
SONG_FILE = re.compile(r"^" + re.escape(SONG) + r"/(PATTERN|ARRANGE2|DRUMKIT|SOUND[0-9]{3})\.QX0$")
CARD_SIZE = 32 * 1024 * 1024
SECTOR = 512
# Enough entries that the song files' entries and a new copy's lie in different directory sectors.
FILLERS = 44
NEXT_SLOT = 9

LOG_MAGIC = 0x6a736677736872
FLAG_FLUSH, FLAG_FUA, FLAG_DISCARD, FLAG_MARK, FLAG_METADATA = 1, 2, 4, 8, 16


def must_run():
    value = os.environ.get("QX_TESTS_MUST_RUN", "")
    return value not in ("", "0")


def run(args, check=True, **kwargs):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)
    if check and result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s%s" % (" ".join(args), result.returncode,
                                                     result.stdout.decode(errors="replace"),
                                                     result.stderr.decode(errors="replace")))
    return result


# ---------------------------------------------------------------------------------------------
# The card image

def make_wave(path):
    """A short mono tone at the device's rate, as a user would load one."""
    frames = 6000
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(b"".join(struct.pack("<h", int(9000 * math.sin(i * 0.07))) for i in range(frames)))


def make_card(work):
    """The card image and the folder it was made from."""
    folder = os.path.join(work, "rich")
    run([sys.executable, os.path.join(TOOLS, "make_device_folder.py"), folder, "--rich"])
    song = os.path.join(folder, SONG)
    for i in range(FILLERS):
        with open(os.path.join(song, "NOTE%02d.TXT" % i), "w") as f:
            f.write("filler %d\n" % i)
    image = os.path.join(work, "card.img")
    with open(image, "wb") as f:
        f.truncate(CARD_SIZE)
    run(["mkfs.vfat", "-F", "16", "-i", "51A3C0DE", "-n", "QXCARD", image])
    # Folders and files in name order, the song files first: their entries lie in the folder's
    # first directory sector, and a new copy's entry past the fillers.
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        relative = os.path.relpath(root, folder)
        target = "::/" if relative == "." else "::/" + relative + "/"
        for name in dirs:
            run(["mmd", "-i", image, target + name])
        ordered = sorted(files, key=lambda n: (n.startswith("NOTE"), n))
        if ordered:
            run(["mcopy", "-i", image] + [os.path.join(root, n) for n in ordered] + [target])
    return image, folder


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


def cuts(entries):
    """Every state a pulled card can be left in, in order: (entry, sectors of it applied). Sector 0
    of entry 0 is the card before the first write."""
    yield None, 0
    for entry in entries:
        if entry.flags & (FLAG_MARK | FLAG_DISCARD) or entry.nr_sectors == 0:
            continue
        for done in range(1, entry.nr_sectors + 1):
            yield entry, done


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

    def cluster_faults(self):
        """What fsck reports that loses data, now or at the next write: two files on one cluster, a
        file whose chain runs into a cluster the FAT calls free (the next file written may take
        it, and removing either then frees the other's), and, for a visible file, a chain that
        does not match its size. Leaked clusters and the dirty bit are what a pulled card leaves."""
        faults, path = [], None
        for line in self.fsck:
            if line.startswith("/"):
                path = line
                continue
            if not line.startswith("  ") or path is None:
                path = None
                continue
            message = line.strip()
            hidden = os.path.basename(path).startswith(".qx-")
            if any(k in message for k in ("share clusters", "Contains a", "Circular cluster chain", "Start cluster",
                                          "Bad start cluster")) or (not hidden and "File size is" in message):
                faults.append("%s: %s" % (path, message))
        return faults


DIR_LINE = re.compile(r"^(?P<name>\S.{7}) (?P<ext>.{3}) +(?P<size><DIR>|\d+) \d{4}-\d\d-\d\d +\d+:\d\d(?: +(?P<long>.*))?$")


def short_name(match):
    name = match.group("name").rstrip()
    ext = match.group("ext").rstrip()
    return name + ("." + ext if ext else "")


def read_view(image, scratch):
    """Reads every file by its 8.3 path through mtools (a file is fetched by its short name, as
    the device fetches it) and runs fsck.fat -n."""
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    listing = run(["mdir", "-/", "-a", "-i", image, "::/"], check=False, env=env)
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
        copy = run(["mcopy", "-s", "-n", "-i", image, "::/", scratch], check=False, env=env)
        errors += [line for line in copy.stderr.decode(errors="replace").splitlines() if line.strip()]
        for path in wanted:
            # mcopy names a file by its long name where it has one.
            copied = os.path.join(scratch, os.path.dirname(path), names[path] or os.path.basename(path))
            if not os.path.exists(copied):
                # A file mtools cannot read stops the copy of the rest: those are fetched one by one.
                alone = os.path.join(scratch, "alone")
                single = run(["mcopy", "-n", "-i", image, "::/" + path, alone], check=False, env=env)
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


def torn(view, old, new):
    """What a pulled card may not leave; empty when nothing."""
    problems = []
    now, was, becomes = visible(view), visible(old), visible(new)
    for path in sorted(set(now) | set(was) | set(becomes)):
        is_, w, b = now.get(path), was.get(path), becomes.get(path)
        if SONG_FILE.match(path):
            if is_ != w and is_ != b:
                problems.append("%s is torn, %s: %s; %s" % (path, describe_file(is_), against(is_, w, "old"),
                                                                    against(is_, b, "new")))
            long_name = view.names.get(path, "")
            if is_ is not None and long_name and long_name != os.path.basename(path):
                problems.append("%s has the long name %s: the device reads the 8.3 name" % (path, long_name))
        elif is_ != w:
            problems.append("%s changed, %s: %s" % (path, describe_file(is_), against(is_, w, "old")))
    for line in view.cluster_faults():
        problems.append("fsck: " + line)
    for line in view.mtools_errors:
        problems.append("mtools: " + line)
    return problems


def not_new(view, new):
    """Song files that are not yet the new ones."""
    now, becomes = visible(view), visible(new)
    return ["%s is %s: %s" % (p, describe_file(now.get(p)), against(now.get(p), becomes.get(p), "new"))
            for p in sorted(set(now) | set(becomes)) if SONG_FILE.match(p) and now.get(p) != becomes.get(p)]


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


def song_folder_out(image, target):
    """The song folder copied out of the card image by mtools: target/SONG0001.QX0."""
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    # What mtools cannot read of a torn state is left out; the cut check has named it already.
    run(["mcopy", "-s", "-n", "-m", "-i", image, "::/" + SONG, target], check=False,
        env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
    folder = os.path.join(target, os.path.basename(SONG))
    os.makedirs(folder, exist_ok=True)
    return folder


def choose(states, fit):
    """At most fit states: the one at the returned mark and those the cut check failed first, then
    a spread of the rest in cut order."""
    if len(states) <= fit:
        return states
    first = [s for s in states if s["returned"] or s["problems"]][:fit]
    rest = [s for s in states if s not in first]
    room = fit - len(first)
    spread = [rest[int(k * len(rest) / room)] for k in range(room)] if room > 0 else []
    return [s for s in states if s in first or s in spread]


def next_writes(states, tool, work, budget, first_kind):
    """The next write, a pattern into another slot, on each state: all states mounted at once in
    one boot, the tool started once for them all. Returns the violations and the states the
    kernel set read-only."""
    for number, state in enumerate(states):
        state["image"] = os.path.join(work, "state%d.img" % number)
        write_sparse(state["image"], state["bytes"])
    command = ('for m in $QX_CARDS; do echo "$m/%s"; done | exec "$0" pattern - %d' % (SONG, NEXT_SLOT))
    batch = os.path.join(work, "next.json")
    results_path = os.path.join(work, "next-results.json")
    with open(batch, "w") as f:
        json.dump({"jobs": [{"cards": [s["image"] for s in states], "command": ["sh", "-c", command, tool]}]}, f)
    boot = run([sys.executable, UML_RUN, "--batch", batch, "--results", results_path,
                "--timeout", str(max(600, budget * 3))], check=False)
    if boot.returncode != 0:
        return ["the boot for the next writes failed (%d): %s" % (
            boot.returncode, boot.stderr.decode(errors="replace")[-3000:])], []
    with open(results_path) as f:
        result = json.load(f)[0]
    if result["status"] is None:
        unmounted = [s["where"] for s, c in zip(states, result["cards"]) if not c["mounted"]]
        return ["the kernel did not mount the states of %s" % "; ".join(unmounted) if unmounted else
                "the next writes did not run: %s" % (result["stdout"] + result["stderr"])[-2000:]], []
    said = {}
    for line in result["stdout"].splitlines():
        point, _, rest = line.partition("/%s: " % SONG)
        said[point] = rest
    violations, read_only = [], []
    for number, (state, card) in enumerate(zip(states, result["cards"])):
        where = "the next write on the state of %s" % state["where"]
        output = next((v for k, v in said.items() if k.endswith("/mnt%d" % number)), "")
        succeeded = output.endswith(": done")
        if not output:
            violations.append("%s: the write said nothing (%s)" % (where, result["stderr"][-500:]))
            continue
        if card["read_only"]:
            read_only.append("%s: the kernel set the volume read-only (%s); the write said: %s" % (
                where, " / ".join(l.split("): ", 1)[-1] for l in card["fat_messages"])[:300], output))
            if succeeded or "EROFS" not in output:
                violations.append("%s: the kernel set the volume read-only, and the write did not fail "
                                  "with EROFS: %s" % (where, output))
        if state["problems"]:
            # A torn state has no old or new to keep: only what the kernel made of it is judged.
            continue
        # What the same write makes of the state's files on an ordinary file system.
        host = os.path.join(work, "host-song")
        shutil.rmtree(host, ignore_errors=True)
        shutil.copytree(state["song_out"], host)
        host_run = run([tool, "pattern", host, str(NEXT_SLOT)], check=False)
        host_said = host_run.stdout.decode(errors="replace").strip()
        expected = {SONG + "/" + p: b for p, b in files_below(host).items()
                    if not os.path.basename(p).startswith(".qx-")}
        if not card["read_only"] and succeeded != (host_run.returncode == 0):
            violations.append("%s: the write %s on the card (%s), and %s on a copy of the state's files (%s)" % (
                where, "succeeded" if succeeded else "failed", output,
                "succeeded" if host_run.returncode == 0 else "failed", host_said))
        after = read_view(state["image"], os.path.join(work, "scratch"))
        now, before = visible(after), visible(state["view"])
        for path in sorted(set(now) | set(before) | set(expected)):
            want = expected.get(path) if SONG_FILE.match(path) and succeeded else before.get(path)
            if now.get(path) != want:
                violations.append("%s: %s is %s: %s" % (where, path, describe_file(now.get(path)),
                                                           against(now.get(path), want, "expected")))
        for line in after.cluster_faults():
            violations.append("%s: fsck: %s" % (where, line))
        if succeeded:
            landed = song_folder_out(state["image"], os.path.join(work, "landed"))
            slots = [str(NEXT_SLOT)]
            if first_kind == "pattern" and before.get(SONG + "/PATTERN.QX0") == state["new_pattern"]:
                slots.append("5")
            check = run([tool, "check", landed] + slots, check=False)
            if check.returncode != 0:
                violations.append("%s: read back: %s" % (where, check.stdout.decode(errors="replace").strip()))
    return violations, read_only


# ---------------------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kind", required=True, choices=["pattern", "arrange", "kit", "tone"])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--keep")
    parser.add_argument("--next-write-budget", type=float, default=150)
    args = parser.parse_args()

    missing = [t for t in ("mkfs.vfat", "mmd", "mcopy", "mdir", "fsck.fat") if shutil.which(t) is None]
    if not os.access(args.tool, os.X_OK):
        missing.append(args.tool)
    check = run([sys.executable, UML_RUN, "--check"], check=False)
    if check.returncode not in (0, SKIP):
        # The kernel is here but does not boot or mount: a fault, never a skip.
        print("FAIL: " + check.stderr.decode(errors="replace").strip(), file=sys.stderr)
        return 1
    if check.returncode != 0:
        missing.append(check.stderr.decode(errors="replace").strip())
    if missing:
        print("needs: " + "; ".join(missing), file=sys.stderr)
        if must_run():
            print("missing in a run that has every need of the tests (QX_TESTS_MUST_RUN)", file=sys.stderr)
            return 1
        return SKIP

    started = time.monotonic()
    work = args.keep or tempfile.mkdtemp(prefix="qx-pulled-card-")
    os.makedirs(work, exist_ok=True)
    try:
        return pulled(args, work, started)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


def pulled(args, work, started):
    image, folder = make_card(work)
    with open(image, "rb") as f:
        pristine = f.read()
    log = os.path.join(work, "log.img")
    extra = []
    if args.kind == "tone":
        wave_path = os.path.join(work, "tone.wav")
        make_wave(wave_path)
        extra = [wave_path]
    env = dict(os.environ, QX_AT_RETURN='dmsetup message "$QX_LOG_DEVICE" 0 mark returned')
    booted = time.monotonic()
    write = run([sys.executable, UML_RUN, "--card", image, "--log", log, "--",
                 "sh", "-c", 'tool=$0 kind=$1; shift; exec "$tool" "$kind" "$QX_CARD/%s" "$@"' % SONG,
                 args.tool, args.kind] + extra,
                check=False, env=env)
    boot_seconds = time.monotonic() - booted
    said = (write.stdout + write.stderr).decode(errors="replace").strip()
    print("the write under the kernel's vfat: %s (status %d), at %.0f s" % (said, write.returncode,
                                                                       time.monotonic() - started))
    if write.returncode != 0:
        print("FAIL: the write itself failed", file=sys.stderr)
        return 1
    with open(image, "rb") as f:
        final = f.read()

    entries = read_log(log)
    marks = [e for e in entries if e.flags & FLAG_MARK]
    names = [e.mark() for e in marks]
    if names[:1] != ["start"] or "returned" not in names or "end" not in names:
        print("FAIL: the log's marks are %s, not start, returned, end" % names, file=sys.stderr)
        return 1

    # The replay of the whole log must make the card the kernel left: else the log is not whole.
    card = bytearray(pristine)
    for entry in entries:
        if not entry.flags & (FLAG_MARK | FLAG_DISCARD):
            card[entry.sector * SECTOR:(entry.sector + entry.nr_sectors) * SECTOR] = entry.data
    if bytes(card) != final:
        at = first_difference(card, final)
        print("FAIL: the whole log replayed does not make the card the kernel left (first difference at sector %d)"
              % (at // SECTOR), file=sys.stderr)
        return 1

    scratch = os.path.join(work, "scratch")
    old = read_view(image_of(work, pristine, "old.img"), scratch)
    new = read_view(image, scratch)
    if torn(old, old, old):
        print("FAIL: the card as made does not read back cleanly: %s" % torn(old, old, old), file=sys.stderr)
        return 1
    changed = [p for p in set(visible(old)) | set(visible(new))
               if SONG_FILE.match(p) and visible(old).get(p) != visible(new).get(p)]
    if not changed:
        print("FAIL: the write changed no song file", file=sys.stderr)
        return 1
    print("song files the write changes: %s" % ", ".join(sorted(p.split("/")[-1] for p in changed)))

    # Every cut, in order. The card image is built up sector by sector; a cut that wrote only a
    # sector no reader looks at (the data of a cluster no FAT and no directory entry holds yet) is
    # seen as the cut before, so only cuts that can change what the readers see are read again.
    returned_at = next(e.index for e in entries if e.mark() == "returned")
    old_map, new_map = card_map(pristine), card_map(final)

    def role(sector):
        return describe_sector(sector, pristine, final, old_map, new_map)

    current = bytearray(pristine)
    state_path = os.path.join(work, "cut.img")
    violations, distinct, order, cut_count = [], {}, [], 0
    view, key, returned_key = old, None, None
    reads = 0
    for entry, done in cuts(entries):
        if entry is not None and entry.index > returned_at and returned_key is None:
            returned_key = key
            check_returned(view, new, cut_count, violations, entries, returned_at, role)
        if entry is None:
            where = "cut 0 (before the first write)"
            key = view.key()
        else:
            sector = entry.sector + done - 1
            current[sector * SECTOR:(sector + 1) * SECTOR] = entry.data[(done - 1) * SECTOR:done * SECTOR]
            cut_count += 1
            where = "cut %d (log entry %d, a %s, after %d of its sectors: sector %d, %s)" % (
                cut_count, entry.index, entry.describe(), done, sector, role(sector))
            if seen_by_readers(current, sector):
                write_sparse(state_path, current)
                view = read_view(state_path, scratch)
                key = view.key()
                reads += 1
        if key not in distinct:
            problems = torn(view, old, new)
            distinct[key] = {"where": where, "view": view, "bytes": bytes(current), "problems": problems,
                             "returned": False, "new_pattern": visible(new).get(SONG + "/PATTERN.QX0")}
            order.append(key)
            for problem in problems:
                violations.append("%s: %s" % (where, problem))
    if returned_key is None:
        returned_key = key
        check_returned(view, new, cut_count, violations, entries, returned_at, role)
    distinct[returned_key]["returned"] = True
    print("cut points: %d, from %d log entries; read again: %d; distinct states as mtools and fsck see them: %d"
          % (cut_count, len(entries), reads, len(distinct)))
    print("the log, in order:")
    for e in entries[:60]:
        print("  %2d %s%s" % (e.index, e.describe(), " [%s]" % role(e.sector)[:160] if e.nr_sectors else ""))
    print("cuts checked at %.0f s" % (time.monotonic() - started))

    states = [distinct[k] for k in order]
    for number, state in enumerate(states):
        write_sparse(state_path, state["bytes"])
        state["song_out"] = song_folder_out(state_path, os.path.join(work, "out", str(number)))
    # How many states fit the budget, from what the recording's boot took on this machine now: a
    # state costs the kernel about a fifth of a boot (measured 1-5 s a state, boots of 8-35 s).
    fit = max(1, int((args.next_write_budget - boot_seconds) / max(1.0, boot_seconds / 5)))
    chosen = choose(states, fit)
    next_violations, read_only = next_writes(chosen, os.path.abspath(args.tool), work, args.next_write_budget,
                                             args.kind)
    violations += next_violations
    print("next writes: on %d of the %d distinct states%s" % (
        len(chosen), len(states), " (the rest left out for time)" if len(chosen) < len(states) else ""))
    for line in read_only:
        print("read-only: " + line)
    if not read_only:
        print("no next write found the volume turned read-only")

    # The project's checker accepts the song folder the write left.
    final_out = song_folder_out(image, os.path.join(work, "final-song"))
    checker = [sys.executable, os.path.join(TOOLS, "check_song_files.py"), final_out,
               "--original", os.path.join(folder, SONG)]
    if args.kind == "tone":
        tones = [p.split("/")[-1] for p in changed if "/SOUND" in p]
        for tone in tones:
            checker += ["--tone", tone]
    checked = run(checker, check=False)
    if checked.returncode != 0:
        violations.append("check_song_files.py on the card as left: " +
                          (checked.stdout + checked.stderr).decode(errors="replace").strip())

    print("%.0f s" % (time.monotonic() - started))
    if violations:
        print("FAIL: %d violations; the first:" % len(violations))
        for line in violations[:12]:
            print("  " + line)
        return 1
    print("every cut left each song file old or new and the card whole; every next write landed")
    return 0


def check_returned(view, new, cut_count, violations, entries, returned_at, role):
    late = not_new(view, new)
    if late:
        # The log entries after the mark, which bring the files to the card only later.
        after = ["%s [%s]" % (e.describe(), role(e.sector)) for e in entries[returned_at + 1:]
                 if not e.flags & FLAG_MARK and e.nr_sectors][:8]
        violations.append("at the returned mark (after cut %d), the card does not hold the new files: %s. "
                          "The writes after the mark: %s" % (cut_count, "; ".join(late), ", ".join(after)))
    # A write that has returned leaves none of its hidden files on the card: one there would stay
    # after a pull at that instant until a later write took it away.
    hidden = lambda v: {v.names.get(p, "") for p in v.files if v.names.get(p, "").startswith(".qx-")}
    left = sorted(hidden(view) - hidden(new))
    if left:
        violations.append("at the returned mark (after cut %d), the card still holds hidden files the write "
                          "made: %s" % (cut_count, ", ".join(left)))


def image_of(work, data, name):
    path = os.path.join(work, name)
    write_sparse(path, data)
    return path


def geometry(image):
    bytes_per_sector, per_cluster, reserved, fats, root_entries, _, _, fat_size = \
        struct.unpack_from("<HBHBHHBH", image, 11)
    root_start = reserved + fats * fat_size
    data_start = root_start + (root_entries * 32 + SECTOR - 1) // SECTOR
    return per_cluster, reserved, fats, fat_size, root_start, data_start


def card_map(image):
    """What each sector of the card holds, as the first FAT and the directories say: for each
    directory sector, the folder and the names of its entries; for each file cluster, its path."""
    per_cluster, reserved, fats, fat_size, root_start, data_start = geometry(image)

    def chain(start):
        clusters, c = [], start
        while 2 <= c < 0xFFF0 and c not in clusters and len(clusters) < 65536:
            clusters.append(c)
            c = struct.unpack_from("<H", image, reserved * SECTOR + c * 2)[0]
        return clusters

    def sectors_of(clusters):
        return [data_start + (c - 2) * per_cluster + k for c in clusters for k in range(per_cluster)]

    owners = {}
    folders = [("the root directory", list(range(root_start, data_start)))]
    while folders:
        folder, sectors = folders.pop()
        for s in sectors:
            block = image[s * SECTOR:(s + 1) * SECTOR]
            names = []
            for at in range(0, SECTOR, 32):
                if block[at] in (0, 0xE5) or block[at + 11] == 0x0F:
                    continue
                name = block[at:at + 8].decode("latin-1").rstrip() + \
                    ("." + block[at + 8:at + 11].decode("latin-1").rstrip() if block[at + 8:at + 11].strip() else "")
                names.append(name)
                start = struct.unpack_from("<H", block, at + 26)[0]
                if name in (".", ".."):
                    continue
                path = name if folder == "the root directory" else folder + "/" + name
                if block[at + 11] & 0x10:
                    folders.append((path, sectors_of(chain(start))))
                else:
                    for sector in sectors_of(chain(start)):
                        owners[sector] = "data of " + path
            # The entries a reader of a song write cares about; the rest counted.
            shown = [n for n in names if SONG_FILE.match(SONG + "/" + n) or n.startswith("QX-")][:6]
            others = len(names) - len(shown)
            owners[s] = "directory %s (entries %s%s)" % (
                folder, ", ".join(shown) if shown else "none of the song's",
                " and %d more" % others if others else "")
    return owners


def describe_sector(sector, old, new, old_map, new_map):
    per_cluster, reserved, fats, fat_size, root_start, data_start = geometry(old)
    if sector == 0:
        return "the boot sector"
    if sector < reserved:
        return "a reserved sector"
    if sector < root_start:
        number, offset = divmod(sector - reserved, fat_size)
        first = offset * SECTOR // 2
        return "FAT %d (clusters %d-%d)" % (number + 1, first, first + SECTOR // 2 - 1)
    roles = []
    for name, where in (("before", old_map), ("after", new_map)):
        if sector in where:
            roles.append("%s: %s" % (name, where[sector]))
    if not roles:
        cluster = (sector - data_start) // per_cluster + 2 if sector >= data_start else None
        return "cluster %s, which no file or folder holds before or after (a copy's, freed since)" % cluster
    if len(roles) == 2 and old_map[sector] == new_map[sector]:
        return old_map[sector]
    return "; ".join(roles)


def seen_by_readers(image, sector):
    """Whether mtools or fsck.fat can show a change of this sector: it lies in the boot region,
    the FATs or the root directory, or in a cluster that either FAT holds or that a directory
    entry names as its first. mtools reads a file's first cluster whatever the FAT says; neither
    reads a cluster nothing names."""
    bytes_per_sector, per_cluster, reserved, fats, root_entries, _, _, fat_size = \
        struct.unpack_from("<HBHBHHBH", image, 11)
    if bytes_per_sector != SECTOR or fat_size == 0:
        return True
    root_start = reserved + fats * fat_size
    root_sectors = (root_entries * 32 + SECTOR - 1) // SECTOR
    data_start = root_start + root_sectors
    if sector < data_start:
        return True
    cluster = (sector - data_start) // per_cluster + 2

    def fat(number, c):
        return struct.unpack_from("<H", image, (reserved + number * fat_size) * SECTOR + c * 2)[0]

    if any(fat(n, cluster) != 0 for n in range(fats)):
        return True
    # Every directory reachable through either FAT, and the first clusters its entries name.
    named = set()
    folders = [list(range(root_start, data_start))]
    visited = set()
    while folders:
        for s in folders.pop():
            block = image[s * SECTOR:(s + 1) * SECTOR]
            for at in range(0, SECTOR, 32):
                if block[at] in (0, 0xE5) or block[at + 11] == 0x0F:
                    continue
                start = struct.unpack_from("<H", block, at + 26)[0]
                named.add(start)
                if block[at + 11] & 0x10 and block[at] != 0x2E and start >= 2 and start not in visited:
                    visited.add(start)
                    chain = set()
                    for n in range(fats):
                        c, walked = start, set()
                        while 2 <= c < 0xFFF0 and c not in walked and len(walked) < 4096:
                            walked.add(c)
                            c = fat(n, c)
                        chain |= walked
                    folders.append([data_start + (c - 2) * per_cluster + k for c in sorted(chain)
                                    for k in range(per_cluster)])
    return cluster in named


if __name__ == "__main__":
    sys.exit(main())
