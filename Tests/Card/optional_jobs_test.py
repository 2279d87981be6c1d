#!/usr/bin/env python3
"""uml_run.py --batch with optional groups of jobs and --optional-for, in one boot: the time for
optional work counts from the beginning of the first optional job (a required job before it takes
longer than that time), and once it is over the optional job under way is stopped, with every
process it started ("left_out" and "stopped", no status, no seconds, not a failure; what it said
before kept), the rest of its group and the next optional group are left out whole, and a required
job after them still runs, with nothing of the stopped job left running. A pulled-card test keeps
to its budget by this alone: a kernel that went on with optional work, or began more, would make
it run over however slow that work is.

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

# The time given to optional work: long enough that a kernel slowed by a busy machine has set up the
# job under way and heard it begin (its cards mounted, its shell started) well before it is stopped.
FOR = 10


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
        # The job under way starts a process of its own beside it: stopped with it, it is gone by the
        # time the required job after looks for it.
        under_way = "sh -c 'sleep 3600' & echo begun; sleep 3600; echo never"
        left = ("if grep -qsa 'slee[p].3600' /proc/[0-9]*/cmdline; then echo 'the stopped job left a process'; "
                "else echo required; fi")
        jobs = [{"card": card, "command": ["sh", "-c", "sleep %d; echo required first" % (FOR + 5)]},
                {"card": card, "command": ["sh", "-c", under_way], "optional": "under way"},
                {"card": card, "command": ["sh", "-c", "echo rest of its group"], "optional": "under way"},
                {"card": card, "command": ["sh", "-c", "echo not to run"], "optional": "after"},
                {"card": card, "command": ["sh", "-c", "echo not to run either"], "optional": "after"},
                {"card": card, "command": ["sh", "-c", left]}]
        batch, results = os.path.join(work, "jobs.json"), os.path.join(work, "results.json")
        with open(batch, "w") as f:
            json.dump({"jobs": jobs}, f)
        begin("the boot")
        booted(uml_run_bounded(args.uml_run, ["--batch", batch, "--results", results, "--optional-for", str(FOR)]),
               results)
        begin("reading the results")
        with open(results) as f:
            ran = json.load(f)
        # What each job said, whether it was left out, and whether it was stopped under way.
        want = [("required first", False, False), ("begun", True, True), ("", True, False), ("", True, False),
                ("", True, False), ("required", False, False)]
        failures = []
        for number, (job, result, (said, left_out, stopped)) in enumerate(zip(jobs, ran, want)):
            got = (result["stdout"].strip(), bool(result.get("left_out")), bool(result.get("stopped")))
            if got != (said, left_out, stopped) or (left_out and result["seconds"] is not None) \
                    or (not left_out and result["status"] != 0):
                failures.append("job %d (%s): status %s, said %r, left out %s, stopped %s, seconds %s; wanted %s" % (
                    number, job.get("optional") or "required", result["status"], result["stdout"].strip(),
                    result.get("left_out"), result.get("stopped"), result["seconds"],
                    "stopped under way" if stopped else "left out" if left_out else "to say %r" % said))
        if len(ran) != len(jobs):
            failures.append("%d results for %d jobs" % (len(ran), len(jobs)))
        for line in failures:
            print("FAIL " + line)
        if not failures:
            print("PASS: the required jobs ran, the optional job begun after the long first one was stopped %d s "
                  "later with what it started, the rest of its group and the next group were left out, and each "
                  "said so" % FOR)
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(ends_by_deadline(main))
