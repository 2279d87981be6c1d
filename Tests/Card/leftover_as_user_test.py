#!/usr/bin/env python3
"""Hidden files and short names of ours beside the song files, written on as the card's user: a
desktop's mount that gives the files to that user (uid=, gid=), the writes run as that user. There
the library cannot ask the kernel for a file's first cluster (FIBMAP needs the raw device), so it
tells a leftover that may stand on a song file's clusters by its time and its bytes: a set-aside
tone (.qx-gone-NNN-...) only against SOUNDNNN.QX0, a copy (.qx-copy-...) and a short name of ours
with its long name gone (QX-COP~n, QX-GON~n, QX and four hex digits) against the files it could
have shared a rename with. A card check cannot change what the library goes by, so a refusal on a
leftover that only looks like a shared one would stand until the musician deletes it.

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
  lone-aliases: QX-COP~2 with the pattern file's bytes and an earlier time, and QX1B14~1, empty,
    put there by mtools under those 8.3 names: the next write lands and takes both away.
Each write runs in user-mode Linux (uml_run.py), one mount a step, the card saved after each. On
the host, by mtools and fsck.fat: a write that refuses changes nothing on the card; one that lands
leaves the song folder as the same writes leave a copy of it on the host (the short names of ours
gone), every other file as it was; fsck.fat finds nothing it did not find before.

Usage: leftover_as_user_test.py --card-write QX_CARD_WRITE [--uml-run UML_RUN.PY]
Exit status 0 when it holds, 1 when not, 77 when a need is missing (a failure instead where
QX_TESTS_MUST_RUN is set).
"""

import os
import re
import shutil
import sys
import tempfile

from card_test_common import SONG, boot, card_test_arguments, make_rich_card, run, share_entry, stamp
from pulled_card import (ALIAS, CARD_USER, DESKTOP, against, changes, describe_file, read_view, song_folder_out,
                         user_prelude, visible)

MOUNT = DESKTOP + ",flush,uid=1000,gid=1000"
ALIKE = [".qx-copy-Head", ".qx-copy-Whol"]


def write(kind, argument, refuses=()):
    """A write as the card's user (qx_card_write KIND SONG ARGUMENT): it lands, or it refuses as on a
    card to check and names the items refuses lists."""
    return {"step": "write", "kind": kind, "argument": argument, "refuses": sorted(refuses)}


CHECK = {"step": "check"}


def delete(names):
    """The musician deletes the items of the song folder named."""
    return {"step": "delete", "names": names}


def make_twin_tones(image, source, work):
    tone = os.path.join(source, "SOUND027.QX0")
    run(["mcopy", "-i", image, tone, "::/%s/.qx-gone-028-Twin00" % SONG], check=True)
    stamp(image, [".qx-gone-028-Twin00"], like="SOUND027.QX0")


def make_alike_copies(image, source, work):
    with open(os.path.join(source, "PATTERN.QX0"), "rb") as f:
        pattern = f.read()
    head = os.path.join(work, "head")
    with open(head, "wb") as f:
        f.write(pattern[:16 * 1024])
    run(["mcopy", "-i", image, head, "::/%s/%s" % (SONG, ALIKE[0])], check=True)
    run(["mcopy", "-i", image, os.path.join(source, "PATTERN.QX0"), "::/%s/%s" % (SONG, ALIKE[1])], check=True)
    stamp(image, ALIKE, like="PATTERN.QX0")


def make_shared_alias(image, source, work):
    run(["mcopy", "-i", image, os.path.join(source, "SONGINF2.QX0"), "::/%s/QX-COP~1" % SONG], check=True)
    share_entry(image, "QX-COP~1", "PATTERN.QX0")


def make_lone_aliases(image, source, work):
    empty = os.path.join(work, "empty")
    open(empty, "wb").close()
    run(["mcopy", "-i", image, os.path.join(source, "PATTERN.QX0"), "::/%s/QX-COP~2" % SONG], check=True)
    run(["mcopy", "-i", image, empty, "::/%s/QX1B14~1" % SONG], check=True)
    stamp(image, ["QX-COP~2"])


# Each card: how it is made, and its steps in order. A card check (fsck.fat -a on the host) after a
# write takes the steps after it into the next boot.
CARDS = [
    ("twin-tones", make_twin_tones, [write("pattern", 5), write("kit-pan", 20)]),
    ("twin-tones-checked", make_twin_tones, [CHECK, write("pattern", 5), write("kit-pan", 20)]),
    ("alike-copies", make_alike_copies, [write("pattern", 5, ALIKE), CHECK, write("pattern", 5, ALIKE), delete(ALIKE),
                                         write("pattern", 5), write("kit-pan", 20)]),
    ("shared-alias", make_shared_alias, [write("pattern", 5, ["QX-COP~1"]), CHECK, write("pattern", 5)]),
    ("lone-aliases", make_lone_aliases, [write("pattern", 5)]),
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


def step_job(card, step, tool, image, save):
    song = '"$QX_CARD/%s"' % SONG
    if step["step"] == "delete":
        # As the musician: their files on their card.
        command = "setpriv --reuid=%s --regid=%s --clear-groups rm -- %s && echo deleted" % (
            CARD_USER.split(":")[0], CARD_USER.split(":")[1], " ".join("%s/'%s'" % (song, n) for n in step["names"]))
    else:
        command = '"$0" --as %s %s %s %d' % (CARD_USER, step["kind"], song, step["argument"])
    return {"card": image, "save": [save], "mount_options": MOUNT, "runtime_owner": CARD_USER,
            "command": ["sh", "-c", user_prelude() + command, tool]}


def host_step(folder, step, tool):
    """The step on the host's copy of the song folder; a failure to do so as text, else None."""
    if step["step"] == "delete":
        for name in step["names"]:
            os.remove(os.path.join(folder, name))
        return None
    if step["refuses"]:
        return None
    done = run([tool, step["kind"], folder, str(step["argument"])])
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
        expected = {n: b for n, b in host.items() if not ALIAS.match(n)}
        now = song_folder(after)
        for item in sorted(set(now) | set(expected)):
            if now.get(item) != expected.get(item):
                failures.append("%s: %s in the song folder is %s%s: %s" % (
                    where, item, describe_file(now.get(item)),
                    " (a short name of ours, which the write takes away)" if ALIAS.match(item) else "",
                    against(now.get(item), expected.get(item), "host's")))
        was, is_ = visible(before), visible(after)
        for path in sorted(p for p in set(was) | set(is_) if os.path.dirname(p) != SONG):
            if was.get(path) != is_.get(path):
                failures.append("%s: %s, outside the song folder, is %s: it was %s" % (
                    where, path, describe_file(is_.get(path)), describe_file(was.get(path))))
    for line in sorted(after_fsck - before_fsck):
        failures.append("%s: fsck.fat -n finds what it did not before: %s" % (where, line))
    return failures


def main():
    args = card_test_arguments(["mkfs.vfat", "mcopy", "mdir", "fsck.fat", "setpriv"])
    tool = os.path.abspath(args.card_write)

    failures, said = [], []
    work = tempfile.mkdtemp(prefix="qx-leftover-as-user-")
    # The card's user reaches the cards here.
    os.chmod(work, 0o755)
    try:
        cards = []
        for name, make, steps in CARDS:
            folder = os.path.join(work, name)
            os.makedirs(folder)
            image, source = make_rich_card(folder)
            make(image, source, folder)
            os.chmod(image, 0o666)
            placed = boots_of(steps)
            if steps[0]["step"] == "check":
                run(["fsck.fat", "-a", image])
            views = [read_view(image, os.path.join(folder, "scratch"))]
            host = os.path.join(folder, "host")
            shutil.copytree(song_folder_out(image, os.path.join(folder, "out")), host)
            cards.append({"name": name, "image": image, "folder": folder, "steps": steps, "placed": placed,
                          "host": host, "view": views[0], "fsck": fsck_lines(image)})
            if cards[-1]["fsck"] and name != "shared-alias":
                print("the %s card is not sound as made:\n%s" % (name, "\n".join(sorted(cards[-1]["fsck"]))))
                return 1
        for number_of_boot in range(max(p for c in cards for p in c["placed"] if p is not None) + 1):
            jobs, where = [], []
            for card in cards:
                for number, (step, placed) in enumerate(zip(card["steps"], card["placed"])):
                    if placed == number_of_boot:
                        save = os.path.join(card["folder"], "step%d.img" % number)
                        jobs.append(step_job(card, step, tool, card["image"], save))
                        where.append((card, number, save))
            for (card, number, save), result in zip(where, boot(args.uml_run, jobs, work, "boot%d" % number_of_boot)):
                step = card["steps"][number]
                output = (result["stdout"].strip().splitlines() or [""])[-1]
                said.append("%s, step %d: %s" % (card["name"], number + 1, output or result["stderr"].strip()[-300:]))
                after = read_view(save, os.path.join(card["folder"], "scratch"))
                after_fsck = fsck_lines(save)
                trouble = host_step(card["host"], step, tool)
                if trouble:
                    failures.append("%s, step %d: %s" % (card["name"], number + 1, trouble))
                found = judge_step(card["name"], number, step, output, result, card["view"], after,
                                   song_folder_for_host(card["host"]), card["fsck"], after_fsck)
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
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("\n".join(said))
    for failure in failures:
        print("FAILED: " + failure)
    if not failures:
        print("every write that was to land landed, leaving the song folder as on the host and no short name of ours; "
              "every one that was to refuse refused naming what it found and changed nothing")
    return 1 if failures else 0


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


if __name__ == "__main__":
    sys.exit(main())
