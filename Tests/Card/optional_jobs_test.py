#!/usr/bin/env python3
"""uml_run.py --batch with optional groups of jobs and --optional-until, in one boot: the host
makes its file once the time is over and the kernel sees it (a required job waits for it, and
takes it away again, so that what follows does not hang on how fast the kernel booted); an
optional group begun before the file comes again (its first job makes it) runs to its end, the next
optional group is left out whole ("left_out", no status, no seconds, not a failure), and a
required job after it still runs. A
pulled-card test keeps to its budget by this alone: a kernel that went on starting optional work,
or a group cut in the middle, would make it run over or judge half a chain.

Usage: optional_jobs_test.py [--uml-run UML_RUN.PY] [--deadline SECONDS]
Exit status 0 when it holds, 1 when not, 77 when a need is missing (a failure instead where
QX_TESTS_MUST_RUN is set).
"""

import argparse
import json
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from card_test_common import (UML_RUN, add_deadline_argument, booted, check_needs, deadline_from,  # noqa: E402
                              ends_by_deadline, plan, begin, run, uml_run_bounded)
from uml_run import STOP_OPTIONAL  # noqa: E402

# How long the first job waits for the host's file, at most.
WAIT = 120


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--uml-run", default=UML_RUN)
    add_deadline_argument(parser)
    args = parser.parse_args()
    deadline_from(args.deadline)
    check_needs(args.uml_run, ["mkfs.vfat"])
    plan("making the card", "the boot", "reading the results")
    work = tempfile.mkdtemp(prefix="qx-optional-jobs-")
    try:
        begin("making the card")
        card = os.path.join(work, "card.img")
        run(["mkfs.vfat", "-C", card, "2048"], check=True)
        # The run's folder is the one above each job's: QX_CARD is RUN/jobN/mnt0.
        stop = '"$(dirname "$(dirname "$QX_CARD")")/%s"' % STOP_OPTIONAL
        wait = ('i=0; while [ ! -e %s ] && [ $i -lt %d ]; do sleep 1; i=$((i+1)); done; '
                'if rm %s; then echo seen; else echo "not seen in %d s"; fi' % (stop, WAIT, stop, WAIT))
        jobs = [{"card": card, "command": ["sh", "-c", wait]},
                {"card": card, "command": ["sh", "-c", ": > %s; echo begun" % stop], "optional": "under way"},
                {"card": card, "command": ["sh", "-c", "echo rest of its group"], "optional": "under way"},
                {"card": card, "command": ["sh", "-c", "echo not to run"], "optional": "after"},
                {"card": card, "command": ["sh", "-c", "echo not to run either"], "optional": "after"},
                {"card": card, "command": ["sh", "-c", "echo required"]}]
        batch, results = os.path.join(work, "jobs.json"), os.path.join(work, "results.json")
        with open(batch, "w") as f:
            json.dump({"jobs": jobs}, f)
        begin("the boot")
        booted(uml_run_bounded(args.uml_run, ["--batch", batch, "--results", results, "--optional-until", "5"]),
               results)
        begin("reading the results")
        with open(results) as f:
            ran = json.load(f)
        want = [("seen", False), ("begun", False), ("rest of its group", False), (None, True), (None, True),
                ("required", False)]
        failures = []
        for number, (job, result, (said, left_out)) in enumerate(zip(jobs, ran, want)):
            got = (result["stdout"].strip() if result["status"] is not None else None, bool(result.get("left_out")))
            if got != (said, left_out) or (left_out and result["seconds"] is not None) \
                    or (not left_out and result["status"] != 0):
                failures.append("job %d (%s): status %s, said %r, left out %s, seconds %s; wanted %s" % (
                    number, job.get("optional") or "required", result["status"], result["stdout"].strip(),
                    result.get("left_out"), result["seconds"], "left out" if left_out else "to say %r" % said))
        if len(ran) != len(jobs):
            failures.append("%d results for %d jobs" % (len(ran), len(jobs)))
        for line in failures:
            print("FAIL " + line)
        if not failures:
            print("PASS: the required jobs ran, the group under way as the time ended ran to its end, the next "
                  "one was left out whole and said so")
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(ends_by_deadline(main))
