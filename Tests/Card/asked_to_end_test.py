#!/usr/bin/env python3
"""A card test asked to end while its kernel runs a job (SIGTERM to the test, as a developer's kill
or a runner that stops early sends it, or SIGINT to its whole process group, as a terminal's Ctrl-C
does): it stops its uml_run.py, which stops the kernel with every process of it, and ends as the
signal would have ended it, saying it was asked to end and what it did not get to. Nothing it
started runs on after it (before, the kernel ran on to the end of the test's own deadline, minutes
later, holding its memory and a processor), and the kernel's run folder is gone.

The test under test is this script run with --under-test: a card test's boot, through the same
path every card test boots by, of one job that says it has begun (in a file on the host) and
sleeps. This script is made the subreaper of what it starts, so that a process left running
after its parent ended is still seen, and killed at the end.

Usage: asked_to_end_test.py [--uml-run UML_RUN.PY] [--deadline SECONDS]
Exit status 0 when it holds, 1 when not, 77 when a need is missing (a failure instead where
QX_TESTS_MUST_RUN is set).
"""

import argparse
import ctypes
import glob
import json
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import card_test_common  # noqa: E402
from card_test_common import (UML_RUN, add_deadline_argument, begin, booted, check_needs, deadline_from,  # noqa: E402
                              ends_by_deadline, plan, run, uml_run_bounded)

PR_SET_CHILD_SUBREAPER = 36
# How long the test asked to end may take to be gone with all it started: its uml_run.py is given
# at most ten seconds before it is killed, and stopping a kernel is a kill of its session.
GONE_WITHIN = 30


def under_test(card, begun, uml_run, deadline):
    """The card test asked to end: one boot of a job that says it has begun and sleeps."""
    deadline_from(deadline)
    plan("the boot", "reading the results")
    work = tempfile.mkdtemp(prefix="qx-asked-to-end-")
    try:
        batch, results = os.path.join(work, "jobs.json"), os.path.join(work, "results.json")
        with open(batch, "w") as f:
            json.dump({"jobs": [{"card": card, "command": ["sh", "-c", "echo begun > '%s'; sleep 3600" % begun]}]},
                      f)
        begin("the boot")
        booted(uml_run_bounded(uml_run, ["--batch", batch, "--results", results]), results)
        begin("reading the results")
        print("the job ended, which it never should")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


def descendants():
    """The processes below this one, by their parents in /proc (zombies left out)."""
    children = {}
    for stat in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(stat) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if fields[0] != "Z":
            children.setdefault(int(fields[1]), []).append(int(stat.split("/")[2]))
    found, look = [], [os.getpid()]
    while look:
        for child in children.get(look.pop(), []):
            found.append(child)
            look.append(child)
    return found


def command_of(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()[:100]
    except OSError:
        return "?"


def reap(test=None):
    """Reaps every child that has ended, those handed to this subreaper included; the test under
    test through its Popen, which keeps its status."""
    while True:
        try:
            ended = os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOHANG | os.WNOWAIT)
        except ChildProcessError:
            return
        if ended is None:
            return
        if test is not None and ended.si_pid == test.pid:
            test.wait()
            test = None
        else:
            os.waitpid(ended.si_pid, 0)


def kill_all():
    for pid in descendants():
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    time.sleep(0.5)
    reap()


def asked_to_end(ending, card, work, uml_run):
    """Starts the test under test, asks it to end by ending (a signal) once its job has begun, and
    returns what went wrong (an empty list when nothing did)."""
    begun = os.path.join(work, "begun-%s" % ending.name)
    output = os.path.join(work, "output-%s" % ending.name)
    runs_before = set(glob.glob(os.path.join(tempfile.gettempdir(), "qx-uml-*")))
    with open(output, "w") as out:
        left = card_test_common.DEADLINE.left()
        test = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--under-test", card, begun,
                                 "--uml-run", uml_run] + (["--deadline", "%.0f" % max(60, left)] if left != math.inf else []),
                                stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
    try:
        while not os.path.exists(begun):
            if test.poll() is not None:
                with open(output) as f:
                    return ["the test under test ended (%d) before its job began: %s" % (test.returncode, f.read()[-3000:])]
            card_test_common.DEADLINE.limit(GONE_WITHIN + 10)
            time.sleep(0.2)
        running = [(pid, command_of(pid)) for pid in descendants()]
        if not any("linux.uml" in command for _, command in running):
            return ["its job had begun, but no kernel ran below it: %s" % running]
        asked = time.monotonic()
        if ending == signal.SIGINT:
            # As a terminal's Ctrl-C: to every process of the foreground group, the test's
            # uml_run.py among them (its kernel runs as a session of its own).
            os.killpg(test.pid, ending)
        else:
            test.send_signal(ending)
        gone = None
        while time.monotonic() - asked < GONE_WITHIN:
            reap(test)
            if test.returncode is not None and not descendants():
                gone = time.monotonic() - asked
                break
            time.sleep(0.1)
        failures = []
        left = [(pid, command_of(pid)) for pid in descendants()]
        if left:
            failures.append("%d of the %d processes it ran were still running %d s after it was asked to end: %s" % (
                len(left), len(running), GONE_WITHIN, "; ".join("%d %s" % p for p in left[:6])))
        if test.returncode is None:
            failures.append("it had not ended %d s after it was asked to" % GONE_WITHIN)
        elif test.returncode != 128 + ending:
            failures.append("it ended with %d, not %d as %s would have ended it" % (
                test.returncode, 128 + ending, ending.name))
        with open(output) as f:
            said = f.read()
        if "FAILED: asked to end" not in said or ending.name not in said or "not reached: the boot (under way)" not in said:
            failures.append("it did not say it was asked to end by %s, under way in its boot: %r" % (ending.name, said[-2000:]))
        left_runs = set(glob.glob(os.path.join(tempfile.gettempdir(), "qx-uml-*"))) - runs_before
        if left_runs:
            failures.append("its kernel's run folder was left: %s" % ", ".join(sorted(left_runs)))
        if not failures:
            print("PASS (%s): it ended %.1f s after it was asked to, with the %d processes it ran (its kernel's among "
                  "them), its run folder removed, saying: %s" % (ending.name, gone, len(running),
                                                  [line for line in said.splitlines() if "asked to end" in line][0]))
        return failures
    finally:
        kill_all()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--uml-run", default=UML_RUN)
    parser.add_argument("--under-test", nargs=2, metavar=("CARD", "BEGUN"))
    add_deadline_argument(parser)
    args = parser.parse_args()
    if args.under_test:
        return under_test(*args.under_test, args.uml_run, args.deadline)
    deadline_from(args.deadline)
    check_needs(args.uml_run, ["mkfs.vfat"])
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print("FAIL: this process cannot be made a subreaper: %s" % os.strerror(ctypes.get_errno()))
        return 1
    plan("making the card", "SIGTERM", "SIGINT")
    work = tempfile.mkdtemp(prefix="qx-asked-to-end-")
    failures = []
    try:
        begin("making the card")
        card = os.path.join(work, "card.img")
        run(["mkfs.vfat", "-C", card, "2048"], check=True)
        for ending in (signal.SIGTERM, signal.SIGINT):
            begin(ending.name)
            failures += ["%s: %s" % (ending.name, line) for line in asked_to_end(ending, card, work, args.uml_run)]
    finally:
        kill_all()
        shutil.rmtree(work, ignore_errors=True)
    for line in failures:
        print("FAIL " + line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(ends_by_deadline(main))
