#!/usr/bin/env python3
"""Hidden files and short names of ours beside the song files, written on as the card's user: a
desktop's mount that gives the files to that user (uid=, gid=), the writes run as that user. There
the library cannot ask the kernel for a file's first cluster (FIBMAP needs the raw device), so it
tells a leftover that may stand on a song file's clusters by its bytes alone, whatever its time (why,
see GT::SLeftovers in Library/GT/Com/FileSystemAbstract.h): a set-aside tone (.qx-gone-NNN-...)
only against SOUNDNNN.QX0, a copy (.qx-copy-...) and a short name of ours with its long name gone
(QX-COP~n, QX-GON~n, QX and four hex digits) against the files it could have shared a rename with.
Such a short name tells only its form, which a file the musician made may have too: a write takes
one away only where it is empty, and leaves one holding bytes as it is. A card check cannot change
what the library goes by, so a refusal on a leftover that only looks like a shared one would stand
until the musician deletes it.

The cards, each a FAT16 image of the rich song folder made by mkfs.vfat and mtools:
  twin-tones: .qx-gone-028-Twin00 with the bytes and the times of SOUND027.QX0 (two slots that held
    one tone, copied onto the card in one go; a clean-up cut off after it set slot 28's aside). It
    pairs with SOUND028.QX0 alone, which is not there: pattern and kit writes land, on the card as
    made and on the card once fsck.fat -a has run.
  alike-copies: .qx-copy-Head (the first 16 KB of PATTERN.QX0) and .qx-copy-Whol (all of it), with
    the pattern file's times: nothing tells them from copies on its clusters, so a write refuses
    (EUCLEAN) and names both, and so it does after fsck.fat -a; once the musician deletes them,
    pattern and kit writes land.
  shared-alias: QX-COP~1, a short entry without a long name made the entry of PATTERN.QX0 (its
    first cluster, size and times), as a pull inside a rename leaves it: a write refuses and names
    it; fsck.fat -a empties it (its entry comes after the pattern file's), and then a write lands
    and takes it away.
  shared-alias-older: the same, its entry's times then put 10 minutes before the pattern file's, as
    where the pattern file was rewritten in place on its chain since the pull: a write refuses and
    names it; after fsck.fat -a a write lands and leaves a card on which fsck.fat -n finds nothing
    and no short name of ours is left.
  lone-aliases: QX-COP~2 with the pattern file's bytes and an earlier time, and QX1B14~1, empty,
    put there by mtools under those 8.3 names: a write refuses, naming QX-COP~2, and leaves the
    empty QX1B14~1 too; so it does after fsck.fat -a; once the musician deletes QX-COP~2, a write
    lands and takes QX1B14~1 away.
  shared-and-strays: QX-COP~1 on PATTERN.QX0's entry as in shared-alias, beside the empty QX-GON~3
    and QX1B14~1 and QX-GON~4, whose bytes no song file begins with: a write refuses naming
    QX-COP~1 and changes nothing, the empty ones included; after fsck.fat -a a write lands, takes
    the empty ones away and leaves QX-GON~4 whole.
Each card is written on under three mounts as the card's user: the desktop's (flush), the same with
dirsync, and sync. Each write runs in user-mode Linux (uml_run.py), one mount a step, the card saved
after each, every card and mount sharing the boots. On the host, by mtools and fsck.fat: a write
that refuses changes nothing on the card; one that lands leaves the song folder as the same writes
leave a copy of it on the host, less the empty short names of ours, every other file as it was;
fsck.fat finds nothing it did not find before.

Usage: leftover_as_user_test.py --card-write QX_CARD_WRITE [--uml-run UML_RUN.PY] [--deadline SECONDS]
Exit status 0 when it holds, 1 when not, 77 when a need is missing (a failure instead where
QX_TESTS_MUST_RUN is set).
"""

import os
import re
import shlex
import shutil
import sys
import tempfile

from card_test_common import (SONG, OutOfTime, begin, boot, card_test_arguments, copy_card, ends_by_deadline,
                               make_rich_card, plan, ran_out, run, share_entry, stamp)
from pulled_card import (ALIAS, CARD_USER, DESKTOP, against, changes, describe_file, make_wave, read_view,
                         song_folder_out, user_prelude, visible)

USER = ",uid=1000,gid=1000"
# Where the writes run: a name, the mount options, the user the writes run as (None: root).
MOUNTS = [("flush", DESKTOP + ",flush" + USER, CARD_USER), ("dirsync", DESKTOP + ",flush,dirsync" + USER, CARD_USER),
          ("sync", DESKTOP + ",sync" + USER, CARD_USER)]
ALIKE = [".qx-copy-Head", ".qx-copy-Whol"]
# The musician's bytes, which no song file begins with.
OWN_BYTES = b"a musician's own notes, kept beside the song "


def write(kind, argument, refuses=()):
    """A write (qx_card_write KIND SONG ARGUMENT; {wave}: a tone to load): it lands, or it refuses as
    on a card to check and names the items refuses lists."""
    return {"step": "write", "kind": kind, "argument": str(argument), "refuses": sorted(refuses)}


CHECK = {"step": "check"}


def delete(names):
    """The musician deletes the items of the song folder named."""
    return {"step": "delete", "names": names}


def put(image, work, name, data):
    """Puts a file of the bytes into the song folder under name, by mtools."""
    path = os.path.join(work, "put")
    with open(path, "wb") as f:
        f.write(data)
    run(["mcopy", "-i", image, path, "::/%s/%s" % (SONG, name)], check=True)


def make_twin_tones(image, source, work):
    tone = os.path.join(source, "SOUND027.QX0")
    run(["mcopy", "-i", image, tone, "::/%s/.qx-gone-028-Twin00" % SONG], check=True)
    stamp(image, [".qx-gone-028-Twin00"], like="SOUND027.QX0")


def make_alike_copies(image, source, work):
    with open(os.path.join(source, "PATTERN.QX0"), "rb") as f:
        pattern = f.read()
    put(image, work, ALIKE[0], pattern[:16 * 1024])
    run(["mcopy", "-i", image, os.path.join(source, "PATTERN.QX0"), "::/%s/%s" % (SONG, ALIKE[1])], check=True)
    stamp(image, ALIKE, like="PATTERN.QX0")


def make_shared_alias(image, source, work):
    run(["mcopy", "-i", image, os.path.join(source, "SONGINF2.QX0"), "::/%s/QX-COP~1" % SONG], check=True)
    share_entry(image, "QX-COP~1", "PATTERN.QX0")


def make_shared_alias_older(image, source, work):
    make_shared_alias(image, source, work)
    stamp(image, ["QX-COP~1"], like="PATTERN.QX0", minutes=-10)


def make_lone_aliases(image, source, work):
    run(["mcopy", "-i", image, os.path.join(source, "PATTERN.QX0"), "::/%s/QX-COP~2" % SONG], check=True)
    put(image, work, "QX1B14~1", b"")
    stamp(image, ["QX-COP~2"])


def make_shared_and_strays(image, source, work):
    make_shared_alias(image, source, work)
    put(image, work, "QX-GON~3", b"")
    put(image, work, "QX1B14~1", b"")
    put(image, work, "QX-GON~4", OWN_BYTES * 20)


# Each card: its name, how it is made, whether it is made with two files on one chain, and its
# steps in order. A card check (fsck.fat -a on the host) after a write takes the steps after it
# into the next boot.
CARDS = [
    ("twin-tones", make_twin_tones, False, [write("pattern", 5), write("kit-pan", 20)]),
    ("twin-tones-checked", make_twin_tones, False, [CHECK, write("pattern", 5), write("kit-pan", 20)]),
    ("alike-copies", make_alike_copies, False, [write("pattern", 5, ALIKE), CHECK, write("pattern", 5, ALIKE),
                                                delete(ALIKE), write("pattern", 5), write("kit-pan", 20)]),
    ("shared-alias", make_shared_alias, True, [write("pattern", 5, ["QX-COP~1"]), CHECK, write("pattern", 5)]),
    ("shared-alias-older", make_shared_alias_older, True, [write("pattern", 5, ["QX-COP~1"]), CHECK,
                                                           write("pattern", 5)]),
    ("lone-aliases", make_lone_aliases, False, [write("pattern", 5, ["QX-COP~2"]), CHECK,
                                                write("pattern", 5, ["QX-COP~2"]), delete(["QX-COP~2"]),
                                                write("pattern", 5)]),
    ("shared-and-strays", make_shared_and_strays, True, [write("pattern", 5, ["QX-COP~1"]), CHECK,
                                                         write("pattern", 5)]),
]


def fsck_lines(image):
    """What fsck.fat -n says of the card, less its banner and its count of files."""
    checked = run(["fsck.fat", "-n", image])
    return {line.replace(image, "CARD") for line in (checked.stdout + checked.stderr).splitlines()
            if line.strip() and not re.match(r"fsck\.fat \d|.*: \d+ files, \d+/\d+ clusters$", line)}


def song_folder(view):
    """The song folder's files in a view: {long name, or 8.3 name where there is none: bytes}."""
    return {view.names[p] or os.path.basename(p): b for p, b in view.files.items() if os.path.dirname(p) == SONG}


def boots_of(steps):
    """The boot each step runs in (0 the first; None for a card check, run on the host before the
    boot given by the steps after it)."""
    boot, wrote, placed = 0, False, []
    for step in steps:
        if step["step"] == "check":
            boot += wrote
            wrote = False
            placed.append(None)
        else:
            wrote = True
            placed.append(boot)
    return placed


def step_job(card, step, tool, save, wave):
    song = '"$QX_CARD/%s"' % SONG
    user = card["user"]
    if step["step"] == "delete":
        # As the musician: their files on their card.
        names = " ".join("%s/%s" % (song, shlex.quote(n)) for n in step["names"])
        command = "%srm -- %s && echo deleted" % (
            "setpriv --reuid=%s --regid=%s --clear-groups " % tuple(user.split(":")) if user else "", names)
    else:
        command = '"$0" %s%s %s %s' % ("--as %s " % user if user else "", step["kind"], song,
                                        shlex.quote(step["argument"].format(wave=wave)))
    job = {"card": card["image"], "save": [save], "mount_options": card["options"],
           "command": ["sh", "-c", (user_prelude() if user else "") + command, tool]}
    if user:
        job["runtime_owner"] = user
    return job


def host_step(folder, step, tool, wave):
    """The step on the host's copy of the song folder; a failure to do so as text, else None."""
    if step["step"] == "delete":
        for name in step["names"]:
            # A write that was to refuse and landed instead may have taken it: the card's step says so.
            if os.path.lexists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
        return None
    if step["refuses"]:
        return None
    done = run([tool, step["kind"], folder, step["argument"].format(wave=wave)])
    return None if done.returncode == 0 else "on the host, it failed: " + done.stdout + done.stderr


def judge_step(name, number, step, output, result, before, after, host, before_fsck, after_fsck):
    """What the step broke, as text lines; a step that was to land and did not is judged by that
    alone."""
    where = "%s, step %d (%s)" % (name, number + 1, " ".join(
        str(step[k]) for k in ("step", "kind", "argument", "names") if step.get(k)))
    failures = []
    if result["read_only"]:
        failures.append("%s: the kernel set the card read-only: %s" % (where, " / ".join(result["fat_messages"])[-400:]))
    if step["step"] == "write" and step["refuses"]:
        found = re.search(r"the card check found: (.*)$", output)
        if "EUCLEAN" not in output or output.endswith(": done"):
            failures.append("%s: it did not refuse as on a card to check: %s" % (where, output or "nothing said"))
        elif not found or sorted(found.group(1).split(", ")) != step["refuses"]:
            failures.append("%s: it refused naming %s, not %s" % (where, found.group(1) if found else "nothing",
                                                                  ", ".join(step["refuses"])))
        for line in changes(before, after):
            failures.append("%s: it %s %s" % (where, "refused, yet changed" if "EUCLEAN" in output else "changed",
                                              line))
    else:
        meant = "deleted" if step["step"] == "delete" else ": done"
        if not output.endswith(meant):
            return failures + ["%s: it did not land: %s" % (
                where, output or "nothing said: " + result["stderr"][-300:])]
        # A write takes the empty short names of ours away; on the host such names are plain files,
        # which the library leaves alone.
        expected = {n: b for n, b in host.items() if not (step["step"] == "write" and ALIAS.match(n) and not b)}
        now = song_folder(after)
        for item in sorted(set(now) | set(expected)):
            if now.get(item) != expected.get(item):
                failures.append("%s: %s in the song folder is %s%s: %s" % (
                    where, item, describe_file(now.get(item)),
                    (" (a short name of ours, which the write takes away where it is empty and leaves as it is "
                     "where it holds bytes)") if ALIAS.match(item) else "",
                    against(now.get(item), expected.get(item), "host's")))
        was, is_ = visible(before), visible(after)
        for path in sorted(p for p in set(was) | set(is_) if os.path.dirname(p) != SONG):
            if was.get(path) != is_.get(path):
                failures.append("%s: %s, outside the song folder, is %s: it was %s" % (
                    where, path, describe_file(is_.get(path)), describe_file(was.get(path))))
    for line in sorted(after_fsck - before_fsck):
        failures.append("%s: fsck.fat -n finds what it did not before: %s" % (where, line))
    return failures


def run_cards(args, cards, mounts, prefix, judge_more=None):
    """Makes each card (name, make, shares, steps: see CARDS) and runs its steps on a copy of it under
    each mount (name, options, user), every card and mount sharing the boots. judge_more(card, step,
    image), where given, adds what a step left on the card image saved after it broke. Returns what
    each step said and the failures, as lines; ends the test where a card is not as meant."""
    tool = os.path.abspath(args.card_write)
    failures, said = [], []
    work = tempfile.mkdtemp(prefix=prefix)
    # The card's user reaches the cards and the wave here.
    os.chmod(work, 0o755)
    plan("making the cards")
    try:
        begin("making the cards")
        wave = os.path.join(work, "tone.wav")
        make_wave(wave)
        os.chmod(wave, 0o644)
        runs = []
        for name, make, shares, steps in cards:
            made = os.path.join(work, name)
            os.makedirs(made)
            image, source = make_rich_card(made)
            make(image, source, made)
            found = fsck_lines(image)
            if shares != any("share clusters" in line for line in found) or (found and not shares):
                print("the %s card is not as meant: %s\n%s" % (
                    name, "two files on one chain" if shares else "sound", "\n".join(sorted(found))))
                sys.exit(1)
            for mount, options, user in mounts:
                folder = os.path.join(made, mount)
                os.makedirs(folder)
                copy = os.path.join(folder, "card.img")
                copy_card(image, copy)
                os.chmod(copy, 0o666)
                if steps[0]["step"] == "check":
                    run(["fsck.fat", "-a", copy])
                host = os.path.join(folder, "host")
                shutil.copytree(song_folder_out(copy, os.path.join(folder, "out")), host)
                runs.append({"name": "%s (%s)" % (name, mount), "image": copy, "folder": folder, "steps": steps,
                             "placed": boots_of(steps), "options": options, "user": user, "host": host,
                             "view": read_view(copy, os.path.join(folder, "scratch")), "fsck": fsck_lines(copy)})
        boots = max(p for r in runs for p in r["placed"] if p is not None) + 1
        plan("making the cards", *[what % number for number in range(boots)
                                   for what in ("the boot%d boot", "judging the steps of boot %d")])
        begin("making the cards")
        for number_of_boot in range(boots):
            jobs, where = [], []
            for card in runs:
                for number, (step, placed) in enumerate(zip(card["steps"], card["placed"])):
                    if placed == number_of_boot:
                        save = os.path.join(card["folder"], "step%d.img" % number)
                        jobs.append(step_job(card, step, tool, save, wave))
                        where.append((card, number, save))
            ran = boot(args.uml_run, jobs, work, "boot%d" % number_of_boot)
            begin("judging the steps of boot %d" % number_of_boot)
            for (card, number, save), result in zip(where, ran):
                step = card["steps"][number]
                output = (result["stdout"].strip().splitlines() or [""])[-1]
                said.append("%s, step %d: %s" % (card["name"], number + 1, output or result["stderr"].strip()[-300:]))
                after = read_view(save, os.path.join(card["folder"], "scratch"))
                after_fsck = fsck_lines(save)
                trouble = host_step(card["host"], step, tool, wave)
                if trouble:
                    failures.append("%s, step %d: %s" % (card["name"], number + 1, trouble))
                found = judge_step(card["name"], number, step, output, result, card["view"], after,
                                   song_folder_for_host(card["host"]), card["fsck"], after_fsck)
                if judge_more:
                    found += judge_more(card, step, save)
                if found:
                    # The steps after are judged from the card as this one left it.
                    shutil.rmtree(card["host"])
                    shutil.copytree(song_folder_out(save, os.path.join(card["folder"], "out")), card["host"])
                failures += found
                card["view"], card["fsck"] = after, after_fsck
                # A card check after this step, on the host: it empties a short name of ours on the
                # pattern file's clusters and changes nothing else.
                if number + 1 < len(card["steps"]) and card["steps"][number + 1]["step"] == "check":
                    failures += checked(card)
    except OutOfTime as out:
        failures.append(ran_out(out))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return said, failures


def song_folder_for_host(folder):
    found = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            found[name] = f.read()
    return found


def checked(card):
    """fsck.fat -a on the card between two boots: afterwards fsck.fat -n finds nothing, and only
    short names of ours differ."""
    image = card["image"]
    run(["fsck.fat", "-a", image])
    after = read_view(image, os.path.join(card["folder"], "scratch"))
    failures = ["%s, the card check: fsck.fat -n still finds %s" % (card["name"], line)
                for line in sorted(fsck_lines(image))]
    for line in changes(card["view"], after):
        if not ALIAS.match(os.path.basename(line.split(" (")[0])):
            failures.append("%s, the card check changed %s" % (card["name"], line))
    shutil.rmtree(card["host"])
    shutil.copytree(song_folder_out(image, os.path.join(card["folder"], "out")), card["host"])
    card["view"], card["fsck"] = after, fsck_lines(image)
    return failures


def main():
    args = card_test_arguments(["mkfs.vfat", "mcopy", "mdir", "fsck.fat", "setpriv"])
    said, failures = run_cards(args, CARDS, MOUNTS, "qx-leftover-as-user-")
    print("\n".join(said))
    for failure in failures:
        print("FAILED: " + failure)
    if not failures:
        print("every write that was to land landed, leaving the song folder as on the host less the empty short "
              "names of ours; every one that was to refuse refused naming what it found and changed nothing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(ends_by_deadline(main))
