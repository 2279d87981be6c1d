#!/usr/bin/env python3
"""The ptrace shim that uml_run.py preloads into linux.uml (PtraceXstateShim.c), on this host and
on one whose XSAVE area is larger than linux.uml was built for (a processor with AMX), which
LargerXsaveHost.c makes of this one by answering ptrace's NT_X86_XSTATE as such a host does.

1. XstateSetProbe sets a traced child's xstate with a buffer shorter than the host's area, as
   linux.uml does on the larger host: with the shim, the set is taken, the child gets the bytes
   given and keeps its state past them, and the calls the shim passes on keep their meaning; the
   shim counts every set it saw and laid over. Without the shim, the probe tells whether this
   host refuses the short set (it does wherever the area is not 576 bytes).
2. uml_run.py --check on the larger host: the kernel boots through the shim, which takes every
   xstate set.
3. The same without the shim: the kernel cannot boot there, and uml_run.py says so with status
   92, for --check, for one command, and for a batch.

Usage: ptrace_shim_test.py [--uml-run UML_RUN.PY] [--deadline SECONDS]
Exit status 0 when it holds, 1 when not, 77 when a need is missing (a failure instead where
QX_TESTS_MUST_RUN is set).
"""

import argparse
import json
import os
import re
import shutil
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import uml_run  # noqa: E402
from card_test_common import (EXIT_OUT_OF_TIME, OutOfTime, add_deadline_argument, begin, bounded,  # noqa: E402
                              deadline_from, ends_by_deadline, plan, ran_out, uml_run_bounded)

EXIT_MISSING = 77
EXIT_NO_RESULT = 92


def need_missing(reason):
    if os.environ.get("QX_TESTS_MUST_RUN", "") not in ("", "0"):
        print("missing in a run that has every need of the tests (QX_TESTS_MUST_RUN): " + reason)
        sys.exit(1)
    print("skipped: " + reason)
    sys.exit(EXIT_MISSING)


def build(source, output, shared):
    flags = ["-shared", "-fPIC"] if shared else []
    built = bounded(["cc", "-O2", "-Wall"] + flags + ["-o", output, os.path.join(HERE, source), "-ldl"],
                           capture_output=True, text=True)
    if built.returncode != 0:
        need_missing("cc could not build %s: %s" % (source, built.stderr.strip()))


def kernel_wrapper(folder, preload):
    """A linux.uml first on PATH that runs the real one with LD_PRELOAD given by the shell text."""
    real = shutil.which("linux.uml")
    os.makedirs(folder)
    wrapper = os.path.join(folder, "linux.uml")
    with open(wrapper, "w") as f:
        f.write('#!/bin/sh\nLD_PRELOAD=%s exec %s "$@"\n' % (preload, real))
    os.chmod(wrapper, 0o755)
    return dict(os.environ, PATH=folder + os.pathsep + os.environ.get("PATH", ""))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--uml-run", default=os.path.join(HERE, "uml_run.py"))
    add_deadline_argument(parser)
    args = parser.parse_args()
    deadline_from(args.deadline)
    if shutil.which("cc") is None:
        need_missing("a C compiler (cc)")
    missing = uml_run.missing_needs()
    if missing:
        need_missing("user-mode Linux: " + "; ".join(missing))

    failures = []
    work = tempfile.mkdtemp(prefix="qx-ptrace-shim-")
    plan("building the shim and the probes", "the probe's calls", "the boot on the larger host with the shim",
         "the boots on the larger host without it")
    try:
        begin("building the shim and the probes")
        shim = uml_run.ptrace_shim(work)
        probe = os.path.join(work, "probe")
        larger = os.path.join(work, "larger-xsave.so")
        build("XstateSetProbe.c", probe, shared=False)
        build("LargerXsaveHost.c", larger, shared=True)

        begin("the probe's calls")
        native = bounded([probe, "--native"], capture_output=True, text=True)
        if native.returncode == EXIT_MISSING:
            print("this processor has no XSAVE: linux.uml keeps no xstate, and the shim has nothing to do\n"
                  + native.stdout)
            return 0
        print("without the shim:\n" + native.stdout)
        if native.returncode != 0:
            failures.append("the probe's calls without the shim")

        for host, preload in [("this host", shim), ("the larger host", shim + " " + larger)]:
            counts = os.path.join(work, "counts-" + host.replace(" ", "-"))
            probed = bounded([probe], capture_output=True, text=True,
                                    env=dict(os.environ, LD_PRELOAD=preload, QX_PTRACE_SHIM_COUNTS=counts))
            print("with the shim, on %s:\n%s" % (host, probed.stdout + probed.stderr))
            if probed.returncode != 0:
                failures.append("the probe with the shim on %s" % host)
            told = re.search(r"xstate sets: (\d+), taken: (\d+)", probed.stdout)
            with open(counts, "rb") as f:
                loads, sets, laid = struct.unpack("=QQQ", f.read(24))
            if not told or loads != 1 or (sets, laid) != (int(told.group(1)), int(told.group(2))):
                failures.append("on %s the shim counted %d loads, %d sets, %d laid over; the probe: %s" % (
                    host, loads, sets, laid, told.group(0) if told else "nothing"))

        # The kernel on the larger host, with the shim as uml_run.py gives it, and without.
        env = kernel_wrapper(os.path.join(work, "with"), '"$LD_PRELOAD %s"' % larger)
        begin("the boot on the larger host with the shim")
        checked = uml_run_bounded(args.uml_run, ["--check"], env=env)
        if checked.returncode == EXIT_OUT_OF_TIME:
            raise OutOfTime(checked.stderr.strip().splitlines()[0])
        print("uml_run.py --check on the larger host, with the shim: status %d: %s" % (
            checked.returncode, checked.stderr.strip()[-2000:]))
        laid = re.search(r"laid (\d+) of (\d+) xstate sets", checked.stderr)
        if checked.returncode != 0 or not laid or laid.group(1) != laid.group(2) or laid.group(1) == "0":
            failures.append("the kernel on the larger host with the shim")

        begin("the boots on the larger host without it")
        env = kernel_wrapper(os.path.join(work, "without"), larger)
        card = os.path.join(work, "card.img")
        with open(card, "wb") as f:
            f.truncate(1 << 20)
        jobs = os.path.join(work, "jobs.json")
        with open(jobs, "w") as f:
            json.dump({"jobs": [{"card": card, "command": ["true"]}]}, f)
        for what, command in [("--check", ["--check"]),
                              ("one command", ["--card", card, "--", "true"]),
                              ("a batch", ["--batch", jobs, "--results", os.path.join(work, "results.json")])]:
            run = uml_run_bounded(args.uml_run, command, env=env)
            said = run.stderr.strip()
            print("uml_run.py %s on the larger host, without the shim: status %d: %s" % (what, run.returncode, said[:1500]))
            if run.returncode != EXIT_NO_RESULT or "the kernel did not boot" not in said:
                failures.append("%s on a kernel that cannot boot: status %d, not 92 saying it did not boot" % (
                    what, run.returncode))
            elif "ptrace set fp regs failed" not in said:
                failures.append("%s on a kernel that cannot boot: its console's end does not say why" % what)
    except OutOfTime as out:
        failures.append(ran_out(out))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(ends_by_deadline(main))
