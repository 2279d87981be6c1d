#!/usr/bin/env python3
"""A write on the kernel's FAT driver is on the card only once the folder's sector holding the new
name's entry is: where the kernel's flusher came first, the file's own flush returns with that
sector still held, and only a flush of the whole volume (syncfs) writes it. The pulled-card tests
see a write that leaves it out only where the flusher comes in between at the wrong moment; so this
test reads what the write asks of the kernel. Each write (qx_card_write: a pattern, a tone load that
makes a new tone file, a kit with its tone clean-up) runs under strace -f inside user-mode Linux on
a card mounted as a desktop mounts it; after the write's last rename onto a song file, its flushes
(the file's and the folder's), then a syncfs, then a file's flush again (syncfs writes the sectors
but never asks the device to put what it holds in its cache on the card; a file's flush on this
driver always does) must come before the library's call returns (the QX_AT_RETURN hook's sh) and
before any other change to the card.

The kernel's FAT driver also takes a file's clusters without putting the allocation table on the
card, on the desktop's mount and on one mounted dirsync alike (only a mount `sync` writes it as it
takes them): so where a write reserves a hidden copy's clusters (fallocate), the folder's flush,
which writes the table, must come before any of the copy's bytes are written, or the kernel's
flusher may put the copy's entry on the card long before the table that gives it its clusters. A
tone load, whose copy is large, runs so traced (strace -y, which names each descriptor's file) on
a card mounted each way.

Usage: write_trace_test.py --card-write QX_CARD_WRITE [--uml-run UML_RUN.PY] [--deadline SECONDS]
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
                               make_rich_card, plan, ran_out)
from pulled_card import SONG_FILE, make_wave

# Each write: the tool's arguments after the song folder ({wave}: a tone to load).
WRITES = {"pattern": ["pattern", "5"], "tone load": ["tone", "{wave}"], "kit": ["kit"]}
DESKTOP = "shortname=mixed,utf8=1,showexec"
# The mounts on which the kernel writes the table only at a flush, where the reservation is traced.
TABLE_LATER = {"the desktop's mount": DESKTOP + ",flush", "a mount dirsync": DESKTOP + ",flush,dirsync"}
RESERVING = ["fallocate", "fsync", "write", "pwrite64", "sync_file_range"]
# A call on a descriptor strace -y names: "fallocate(5</path/.qx-copy-AbCd>, 0, 0, 12084) = 0".
NAMED = re.compile(r"^(?P<pid>\d+) +(?P<name>\w+)\(\d+<(?P<path>[^>]*)>(?P<rest>.*)\) += (?P<result>-?\d+)")
RETURNED = "qx-returned"
FLUSHES = {"fsync", "fdatasync", "syncfs", "sync_file_range"}
# Calls that change what the card holds, besides the flushes.
CHANGES = re.compile(r"^(rename|renameat2?|unlink|unlinkat|rmdir|mkdir|mkdirat|link|linkat|symlink|symlinkat|truncate)$")
CALL = re.compile(r"^(?P<pid>\d+) +(?P<name>\w+)\((?P<args>.*)\) += (?P<result>-?\d+|\?)")


def calls_of(trace):
    """The trace's finished calls in order: (pid, name, arguments, result). A call strace shows cut
    in two by another process's (unfinished ... resumed) is put back together."""
    found, pending = [], {}
    for line in trace.splitlines():
        unfinished = re.match(r"^(\d+) +(.*) <unfinished \.\.\.>$", line)
        if unfinished:
            pending[unfinished.group(1)] = unfinished.group(2)
            continue
        resumed = re.match(r"^(\d+) +<\.\.\. \w+ resumed>(.*)$", line)
        if resumed and resumed.group(1) in pending:
            line = "%s %s%s" % (resumed.group(1), pending.pop(resumed.group(1)), resumed.group(2))
        match = CALL.match(line)
        if match:
            found.append((match.group("pid"), match.group("name"), match.group("args"), match.group("result")))
    return found


def renamed_onto(call):
    """The song file a rename call gives a name to (its new name's last part), or None."""
    pid, name, args, result = call
    if not name.startswith("rename") or result != "0":
        return None
    names = re.findall(r'"((?:[^"\\]|\\.)*)"', args)
    target = names[1] if len(names) > 1 else ""
    basename = target.rsplit("/", 1)[-1]
    return basename if SONG_FILE.match(SONG + "/" + basename) else None


def judge(what, trace):
    """What the write's trace breaks, as text lines; and the calls after its last rename onto a
    song file, for the report."""
    calls = calls_of(trace)
    if not calls:
        return ["the %s: strace recorded no calls" % what], []
    writer = calls[0][0]
    returned = next((i for i, c in enumerate(calls) if c[1] == "execve" and RETURNED in c[2]), None)
    if returned is None:
        return ["the %s: the trace does not show the library's call returning (the %s hook)" % (what, RETURNED)], []
    ours = [(i, c) for i, c in enumerate(calls[:returned]) if c[0] == writer]
    renames = [(i, c) for i, c in ours if renamed_onto(c)]
    if not renames:
        return ["the %s: no rename onto a song file before it returned" % what], []
    at, rename = renames[-1]
    folder = rename[2].split(",")[0].strip()
    after = [c for i, c in ours if i > at and (c[1] in FLUSHES or CHANGES.match(c[1])
                                                or (c[1] == "openat" and "O_CREAT" in c[2]))]
    shown = ["%s(%s) = %s" % (c[1], c[2], c[3]) for c in [rename] + after[:8]]
    # The flushes up to the next change to the card, or to the return.
    flushes = []
    for call in after:
        if call[1] not in FLUSHES:
            break
        flushes.append(call)
    failures = []
    names = [c[1] for c in flushes]
    if "syncfs" not in names:
        failures.append("the %s: after its last rename onto %s, no syncfs before %s" % (
            what, renamed_onto(rename), "the next change to the card" if len(flushes) < len(after) else "it returned"))
    else:
        last_sync = len(names) - 1 - names[::-1].index("syncfs")
        before_sync = flushes[:last_sync]
        if not any(c[1] == "fsync" and c[2].strip() == folder for c in before_sync):
            failures.append("the %s: after its last rename onto %s, no flush of the folder (fd %s) before its syncfs" % (
                what, renamed_onto(rename), folder))
        if not any(c[1] == "fsync" and c[2].strip() != folder for c in before_sync):
            failures.append("the %s: after its last rename onto %s, no flush of the file before its syncfs" % (
                what, renamed_onto(rename)))
        if not any(c[1] == "fsync" for c in flushes[last_sync + 1:]):
            failures.append("the %s: after its last rename onto %s, no flush of a file after its syncfs, which "
                            "leaves what it wrote in the device's cache" % (what, renamed_onto(rename)))
        if any(c[3] != "0" for c in flushes):
            failures.append("the %s: a flush after its last rename failed" % what)
    return failures, shown


def judge_reserving(where, trace):
    """What a traced write on a mount whose table the kernel writes later breaks: after a hidden
    copy's clusters are reserved (fallocate of mode 0), a flush of a folder before the copy's next
    byte is written. The number of reservations seen, and the failures as text lines."""
    failures, reserved, waiting = [], 0, {}
    for line in trace.splitlines():
        call = NAMED.match(line)
        if not call or call.group("result").startswith("-"):
            continue
        name, path = call.group("name"), call.group("path")
        copy = os.path.basename(path).startswith(".qx-copy-")
        if name == "fallocate" and copy and call.group("rest").startswith(", 0,"):
            reserved += 1
            waiting[path] = True
        elif name == "fsync" and not os.path.basename(path).startswith(".qx-") and path.endswith(SONG):
            waiting.clear()
        elif name in ("write", "pwrite64") and waiting.pop(path, False):
            failures.append("the tone load on %s: %s was written after its clusters were reserved with no flush of its "
                            "folder in between, which puts the allocation table on the card" % (where,
                                                                                                 os.path.basename(path)))
    if not reserved:
        failures.append("the tone load on %s reserved no hidden copy's clusters: the check no longer sees what it is "
                        "there for" % where)
    return failures


def main():
    args = card_test_arguments(["mkfs.vfat", "mcopy", "strace"])
    tool = os.path.abspath(args.card_write)

    failures = []
    plan("making the cards", "the writes boot", "judging the traces")
    work = tempfile.mkdtemp(prefix="qx-write-trace-")
    try:
        begin("making the cards")
        image, _ = make_rich_card(work)
        wave = os.path.join(work, "tone.wav")
        make_wave(wave)
        traces = {what: os.path.join(work, "trace-%d" % number) for number, what in enumerate(WRITES)}
        lines = []
        for what, arguments in WRITES.items():
            command = [tool, arguments[0], "$QX_CARD/" + SONG] + [a.format(wave=wave) for a in arguments[1:]]
            lines.append("strace -f -qq -o %s -e trace=%%file,%s,execve %s; echo \"%s: $?\"" % (
                shlex.quote(traces[what]), ",".join(sorted(FLUSHES)),
                " ".join('"%s"' % c if c.startswith("$") else shlex.quote(c) for c in command), what))
        jobs = [{"card": image, "command": ["sh", "-c", "\n".join(lines)], "env": {"QX_AT_RETURN": ": " + RETURNED}}]
        reserving = {}
        for number, (where, options) in enumerate(TABLE_LATER.items()):
            card = os.path.join(work, "reserving-%d.img" % number)
            copy_card(image, card)
            reserving[where] = os.path.join(work, "reserving-trace-%d" % number)
            jobs.append({"card": card, "mount_options": options, "command": [
                "sh", "-c", 'strace -f -qq -y -o "$1" -e trace=%s "$0" tone "$QX_CARD/%s" "$2"; echo "tone load: $?"' % (
                    ",".join(RESERVING), SONG), tool, reserving[where], wave]})
        result, *reserved = boot(args.uml_run, jobs, work, "writes")
        begin("judging the traces")
        print(result["stdout"].strip())
        for (where, trace), done in zip(reserving.items(), reserved):
            if "tone load: 0" not in done["stdout"].splitlines():
                failures.append("the tone load on %s did not land: %s" % (where, (done["stdout"] + done["stderr"])[-1000:]))
                continue
            with open(trace) as f:
                failures += judge_reserving(where, f.read())
        for what in WRITES:
            if "%s: 0" % what not in result["stdout"].splitlines():
                failures.append("the %s did not land: %s" % (what, (result["stdout"] + result["stderr"])[-1000:]))
                continue
            try:
                with open(traces[what]) as f:
                    trace = f.read()
            except OSError:
                failures.append("the %s left no trace" % what)
                continue
            found, shown = judge(what, trace)
            print("the %s, from its last rename onto a song file: %s" % (what, "; ".join(shown)))
            failures += found
    except OutOfTime as out:
        failures.append(ran_out(out))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(ends_by_deadline(main))
