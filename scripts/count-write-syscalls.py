#!/usr/bin/env python3
"""System calls a pattern-slot write makes on a volume in memory, a figure that the machine's load
does not move as it moves times.

  scripts/count-write-syscalls.py build-rel/Tests/General/bench_general

Runs BM_WritePatternSlotInMemory twice under `strace -f -c`, for two lengths of time; the
difference between the two counts, divided by the difference in renames (one a write), leaves out
what the benchmark's start-up and fixture cost.
"""
import collections
import os
import subprocess
import sys
import tempfile


def counts(binary, min_time, folder):
    out = os.path.join(folder, "strace-%s.txt" % min_time)
    subprocess.run(["strace", "-f", "-c", "-o", out, binary, "--benchmark_filter=BM_WritePatternSlotInMemory",
                    "--benchmark_min_time=%s" % min_time],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    calls = collections.Counter()
    with open(out) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 5 and fields[0][0].isdigit() and fields[-1] != "total":
                calls[fields[-1]] += int(fields[3])
    return calls


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as folder:
        short = counts(sys.argv[1], "0.2", folder)
        long = counts(sys.argv[1], "1.5", folder)
    writes = long["renameat"] - short["renameat"]
    if writes <= 0:
        sys.exit("no writes were counted")
    per = {name: (long[name] - short[name]) / writes for name in set(short) | set(long)}
    per = {name: value for name, value in per.items() if round(value, 2) != 0}
    print("%d writes, %.1f system calls a write" % (writes, sum(per.values())))
    for name, value in sorted(per.items(), key=lambda item: -item[1]):
        print("  %-18s %.2f" % (name, value))


if __name__ == "__main__":
    main()
