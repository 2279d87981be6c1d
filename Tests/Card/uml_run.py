#!/usr/bin/env python3
"""Runs commands against FAT card images mounted by a real kernel's vfat driver.

The kernel is user-mode Linux (Debian's user-mode-linux: linux.uml and its modules), run as an
ordinary process: no virtualisation needed, and its root file system is the host's own (hostfs),
so the host's programs run inside it as they are and see the host's files. Each card image is
attached as a loop device and mounted the way a desktop mounts a card (vfat with
shortname=mixed,utf8=1,showexec,flush), at a private mount point named to the command as
QX_CARD. Anything the command writes outside the card lands on the host.

linux.uml always runs with PtraceXstateShim.c preloaded, built with cc on first use into
~/.cache/qx-uml (or $XDG_CACHE_HOME/qx-uml; under a test run $QX_TEST_TMPDIR/qx-uml), named by the
hash of its source. The host takes a
process's floating-point state (ptrace's NT_X86_XSTATE) only at its own XSAVE size, which on a
processor with AMX is larger than linux.uml was built for; the shim makes every such set whole,
on every host, so that the kernel boots on any x86-64 processor by one way.

One command:
  uml_run.py --card CARD.img [--log LOG.img] [--mount-options OPTS] -- COMMAND [ARGS...]

  With --log, the card is mounted through dm-log-writes, which records every write, flush and
  FUA in order onto LOG.img (made, sparse, at four times the card's size when it is missing or
  smaller); marks "start" and "end" are put around the command. Inside, QX_LOG_DEVICE names the
  dm device, so the command can put marks of its own:
      dmsetup message "$QX_LOG_DEVICE" 0 mark NAME
  The recording goes on to the unmount (after "end"), so the log replays to the card as left.

  The command runs in the caller's working folder with the caller's environment, except
  HOME and TMPDIR (a private folder), XDG_RUNTIME_DIR (see below) and QX_CARD. Its standard output and error are relayed
  once it ends. The kernel's FAT messages (dmesg lines with "FAT-fs") go to standard error.

  Exit status: the command's own, except
    92  the kernel did not boot (its first process never ran), or did not run the command to the
        end (no result); which, and its console, are printed
    93  the kernel ran out of the time given (--timeout) before the end, and was stopped (what it
        got to is printed, and in --batch's results)
    90  the card did not mount (the kernel's messages say why)
    91  the kernel set the volume read-only while the command ran (the command's status is
        printed on standard error)
    77  a need missing, the ptrace shim among them (it cannot be built, or linux.uml did not
        load it): what is missing is printed

Several commands, several cards, one boot (a boot costs seconds, and so does every process
started inside):
  uml_run.py --batch JOBS.json --results RESULTS.json [--optional-for SECONDS]

  JOBS.json: {"jobs": [{"card": PATH, "command": [ARGV...],
                        "log": PATH (optional), "env": {NAME: VALUE} (optional),
                        "mount_options": OPTS (optional), "writeback": true (optional),
                        "runtime_owner": "UID:GID" (optional), "save": [PATH, ...] (optional),
                        "optional": GROUP (optional)},
                       ...]}
  A job may name "cards": [PATH, ...] in place of "card": they are all mounted while its command
  runs, at the mount points listed in QX_CARDS (separated by spaces; QX_CARD is the first), and
  the command runs only when every one mounted (by one process for them all: a process costs
  there). "log" takes a job of one card. Jobs run one
  after another (a card may appear in several). With "writeback", the kernel's flusher writes
  dirty pages back as soon as it can while the job runs, every 10 ms and each page however young
  (vm.dirty_writeback_centisecs 1, vm.dirty_expire_centisecs 0, set before the mount and put back
  to the boot's values after the unmount): the card then gets the driver's writes in the order its
  flusher meets them, not in the order of the calls that flush them. With "save", each card is
  copied to the path at the same place in the list (null for none) once it is unmounted: the card
  as the job left it, for the jobs after it may change it.
  A job with "optional" (any name; the jobs of one group stand together in the list) is work the
  caller can do without: with --optional-for, once that many seconds from the beginning of the
  first optional job are over (the kernel says when it begins), the host makes a file in the run's
  folder that the kernel looks for (with the shell alone):
  the optional job under way is stopped, with every process it started (it runs as a session of
  its own), and no optional job begins after it, so that the rest of its group and every later
  group are left out. The caller puts its required jobs first, so that the time decides only how
  much of the rest is done, as it goes and on this machine's clock, however slow that work is.
  XDG_RUNTIME_DIR is a folder of the boot's own for the user the command's programs run as, named
  by "runtime_owner" (default root), mode 0700, on a tmpfs of the kernel's: nothing a program keeps
  there meets another boot's or the host's (the user's own runtime folder, or /tmp, are the host's
  here). A job's "env" may name another. RESULTS.json gets one record a job, in order:
    {"status": exit status or null when it did not run, "mounted": every card mounted,
     "read_only": the kernel set a card's volume read-only, "fat_messages": [lines],
     "cards": [{"mounted", "read_only", "fat_messages"} for each card, in order],
     "stdout": text, "stderr": text, "seconds": how long the job took, by the kernel's clock,
     "left_out": an optional job left out as the time for optional work was over (then "status"
     and "seconds" are null: not a failure), "stopped": of those, the one stopped under way}
  Exit status 0 when every job was run or left out as above (whatever their statuses), 92, 93 or
  77 as above.

Other options: --mem (the kernel's memory, default 384M), --timeout SECONDS for the whole run,
the shim's build and the kernel's boot and jobs (default 900): a few seconds before it ends, the
kernel is stopped, the run's folder removed and the results read (a caller with a deadline gives
what is left of it), --verbose (the kernel's console on standard error). On SIGTERM or SIGINT,
the kernel is stopped and the run's folder removed too.

  uml_run.py --needs
  Boots nothing: exit status 0 when every need above is here, 77 (what is missing printed) when
  not. A kernel that is here but does not boot shows in the first run's status instead, so that a
  test pays for no boot of its own to learn it.

  uml_run.py --check
  Boots the kernel once with no card (within five minutes, or --timeout), as every run boots it. Exit status 0
  when it booted through the ptrace shim, the shim took every xstate set, and the kernel has its
  FAT driver and mounted the tmpfs of the runtime folders (what the shim did is printed on
  standard error); 77 when a need is missing; 92 when the kernel did not boot or did not power off
  or mount that tmpfs; 90 when it has no FAT driver.

Needs: linux.uml and its modules under /usr/lib/uml/modules (Debian's user-mode-linux), insmod,
losetup, blockdev, dmsetup, mount, umount and dmesg on the host (the kernel runs the host's),
and a C compiler (cc) with the C library's headers for the shim. Needs no terminal, and no root
on the host (the mounts and devices are the kernel's own); works in a private mount namespace
and beside other runs: each run keeps its files in a folder of its own under $TMPDIR, and its
programs' runtime folder on a tmpfs of its kernel's. The
kernel's memory is a file in /dev/shm, or that folder where /dev/shm is not writable or is
mounted noexec.
"""

import argparse
import hashlib
import json
import os
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

DESKTOP_MOUNT_OPTIONS = "shortname=mixed,utf8=1,showexec,flush"
MODULES = ["fs/fat/fat", "fs/fat/vfat", "fs/nls/nls_cp437", "fs/nls/nls_utf8",
           "fs/nls/nls_iso8859-1", "drivers/md/dm-mod", "drivers/md/dm-log-writes",
           "drivers/block/loop"]
TOOLS_INSIDE = ["insmod", "losetup", "blockdev", "dmsetup", "mount", "umount", "dmesg"]

EXIT_NOT_MOUNTED = 90
EXIT_READ_ONLY = 91
EXIT_NO_RESULT = 92
EXIT_OUT_OF_TIME = 93
EXIT_MISSING = 77

RO_MESSAGE = "Filesystem has been set read-only"
# Made in the run's folder by the host once the time for optional work is over: no optional group
# of jobs is started after it.
STOP_OPTIONAL = "stop-optional"
# Made in the run's folder by the kernel as the first optional job begins: the time for optional
# work counts from there.
OPTIONAL_BEGUN = "optional-begun"
# Where the kernel names the optional job under way ("PID INDEX"), for the watcher that stops it.
CURRENT_OPTIONAL = "optional-under-way"
# Of the time given, what is kept after the kernel is stopped for reading its results and
# removing the run's folder.
AFTER_KERNEL = 5.0
HERE = os.path.dirname(os.path.abspath(__file__))
SHIM_SOURCE = os.path.join(HERE, "PtraceXstateShim.c")
# Enough for a panic with its stack, and what the kernel said before it (it boots "quiet").
CONSOLE_TAIL = 200


class Missing(Exception):
    """Something the kernel needs is not here; the message names it."""


def kernel_release(kernel):
    """The release of linux.uml's modules: the one folder under /usr/lib/uml/modules."""
    base = "/usr/lib/uml/modules"
    try:
        releases = sorted(os.listdir(base))
    except OSError:
        return None
    return releases[-1] if releases else None


def missing_needs():
    missing = []
    kernel = shutil.which("linux.uml")
    if kernel is None:
        missing.append("linux.uml (Debian package user-mode-linux)")
        return missing
    release = kernel_release(kernel)
    if release is None:
        missing.append("the modules of linux.uml under /usr/lib/uml/modules")
        return missing
    for module in MODULES:
        path = "/usr/lib/uml/modules/%s/kernel/%s.ko" % (release, module)
        if not os.path.exists(path):
            missing.append("module %s" % path)
    for tool in TOOLS_INSIDE:
        if shutil.which(tool, path="/usr/sbin:/usr/bin:/sbin:/bin") is None:
            missing.append(tool)
    if shutil.which("cc") is None:
        missing.append("a C compiler (cc) for the ptrace shim (Debian package gcc)")
    return missing


def executable_folder(path):
    """Whether a shared library or the kernel's memory file may be mapped to run from the folder
    (not on a file system mounted noexec)."""
    try:
        return os.access(path, os.W_OK) and not os.statvfs(path).f_flag & os.ST_NOEXEC
    except OSError:
        return False


def ptrace_shim(work, timeout=None):
    """The ptrace shim preloaded into linux.uml (see PtraceXstateShim.c), built with cc on first
    use into the user's cache, named by its source's hash, so that a change of the source builds
    it again. Where the cache cannot take it, built into the run's own folder. Raises Missing when
    it cannot be built."""
    with open(SHIM_SOURCE, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()[:16]
    name = "PtraceXstateShim-%s.so" % digest
    # Under a test run, in the tests' folder, which goes with the test: a test leaves nothing else.
    tests = os.environ.get("QX_TEST_TMPDIR")
    cache = os.path.join(tests or os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "qx-uml")
    try:
        os.makedirs(cache, mode=0o700, exist_ok=True)
    except OSError:
        pass
    folder = cache if executable_folder(cache) else work
    shim = os.path.join(folder, name)
    if os.path.exists(shim):
        return shim
    # Built under a name of its own and renamed into place: runs beside this one may build it too.
    fd, building = tempfile.mkstemp(prefix=name + ".", dir=folder)
    os.close(fd)
    try:
        built = subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-Wall", "-o", building, SHIM_SOURCE, "-ldl"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        if built.returncode != 0:
            raise Missing("a C compiler that builds the ptrace shim %s (cc said: %s)" % (
                SHIM_SOURCE, built.stdout.decode(errors="replace").strip()))
        os.chmod(building, 0o755)
        os.replace(building, shim)
    finally:
        if os.path.exists(building):
            os.unlink(building)
    return shim


def shim_counts(path):
    """What the shim counted in a boot: (times loaded, xstate sets seen, sets laid over and taken)."""
    try:
        with open(path, "rb") as f:
            data = f.read(24)
    except OSError:
        return 0, 0, 0
    return struct.unpack("=QQQ", data) if len(data) == 24 else (0, 0, 0)


def describe_shim(counts):
    loads, sets, laid = counts
    if not loads:
        return "linux.uml did not load the ptrace shim"
    return "the ptrace shim laid %d of %d xstate sets over the tracee's present state" % (laid, sets)


def ensure_log_image(log, card):
    wanted = 4 * os.path.getsize(card)
    if not os.path.exists(log) or os.path.getsize(log) < wanted:
        with open(log, "wb") as f:
            f.truncate(wanted)
    else:
        # A stale header would make an empty recording look like an old one.
        with open(log, "r+b") as f:
            f.write(b"\0" * 4096)


def fstab_field(path):
    """A path as a mount table writes it: the characters that part its fields escaped in octal."""
    return "".join("\\%03o" % ord(c) if c in " \t\n\\" else c for c in path)


def job_script(index, job, work):
    """The shell lines inside the kernel that run one job and leave its results in work/jobN."""
    q = shlex.quote
    out = "%s/job%d" % (work, index)
    cards = [os.path.abspath(c) for c in (job.get("cards") or [job["card"]])]
    log = os.path.abspath(job["log"]) if job.get("log") else None
    if log and len(cards) != 1:
        raise ValueError("a job records the writes of one card only")
    options = job.get("mount_options") or DESKTOP_MOUNT_OPTIONS
    points = ["%s/mnt%d" % (out, i) for i in range(len(cards))]
    owner = job.get("runtime_owner") or "0:0"
    if not all(part.isdigit() for part in owner.split(":")) or owner.count(":") != 1:
        raise ValueError("a job's runtime_owner is UID:GID, not %r" % owner)
    runtime = "%s/run/%s" % (work, owner.split(":")[0])
    saved = list(job.get("save") or [])
    if len(saved) > len(cards):
        raise ValueError("a job saves at most one copy of each of its cards")
    # Made here rather than by a process of the kernel's, which costs there: the folders are the host's.
    for folder in [out] + points:
        os.makedirs(folder, exist_ok=True)
    lines = ["# job %d" % index,
             # The kernel's clock as the job begins and ends, read without starting a process.
             "read up rest < /proc/uptime; begun=${up%.*}${up#*.}",
             "echo $begun > %s/begun" % q(out),
             "[ -d %s ] || { mkdir -m 0700 %s && chown %s %s; }" % (q(runtime), q(runtime), owner, q(runtime)),
             "dm= all=1"]
    if job.get("writeback"):
        lines.append("echo 0 > /proc/sys/vm/dirty_expire_centisecs; echo 1 > /proc/sys/vm/dirty_writeback_centisecs")
    if log:
        lines += [
            "card=$(losetup -f --show %s)" % q(cards[0]),
            "logdev=$(losetup -f --show %s)" % q(log),
            "dm=qxlog%d" % index,
            'echo "0 $(blockdev --getsz $card) log-writes $card $logdev" | '
            'dmsetup create --noudevsync $dm',
            'target=/dev/dm-$(dmsetup info -c --noheadings -o minor $dm | tr -d " ")',
            "dmsetup message $dm 0 mark start",
            "mount -t vfat -o %s $target %s && echo ${target#/dev/} > %s/device0 || all=0" % (
                q(options), q(points[0]), q(out)),
        ]
    else:
        # Every card of the job mounted by one process, from a table of their own: a process costs
        # here, about as much as the kernel's own work of mounting a card. Each a loop device that
        # goes with the unmount; its name is what the kernel's messages name.
        table = os.path.join(work, "fstab%d" % index)
        with open(table, "w") as f:
            for card, point in zip(cards, points):
                f.write("%s %s vfat loop,%s 0 0\n" % (fstab_field(card), fstab_field(point), options))
        lines.append("mount -a -T %s 2>/dev/null" % q(table))
        for i, point in enumerate(points):
            lines += [
                "while read -r d m rest; do [ \"$m\" = %s ] && echo ${d#/dev/} > %s/device%d; done < /proc/mounts"
                % (q(fstab_field(point)), q(out), i),
                "[ -s %s/device%d ] || all=0" % (q(out), i),
            ]
    env = dict(job.get("env") or {})
    exports = ["  export %s=%s" % (k, shlex.quote(str(v))) for k, v in env.items()]
    command = " ".join(shlex.quote(a) for a in job["command"])
    # The command runs only with every card mounted: an empty mount point is a folder of the host.
    lines += [
        "if [ $all = 1 ]; then",
        "( cd \"$QX_CWD\" 2>/dev/null || cd /",
        "  . %s/environment" % q(work),
        "  export HOME=%s/home TMPDIR=%s/home XDG_RUNTIME_DIR=%s QX_CARD=%s QX_CARDS=%s QX_LOG_DEVICE=$dm" % (
            q(work), q(work), q(runtime), q(points[0]), q(" ".join(points))),
    ] + exports
    if job.get("optional") is None:
        lines += [
            "  exec %s ) >%s/stdout 2>%s/stderr </dev/null" % (command, q(out), q(out)),
            "echo $? > %s/status" % q(out),
        ]
    else:
        # Optional work runs as a session of its own, so that the watcher (init_script) can stop it
        # whole, the processes it started with it, once the time for optional work is over.
        current = q(os.path.join(work, CURRENT_OPTIONAL))
        lines += [
            "  exec setsid %s ) >%s/stdout 2>%s/stderr </dev/null &" % (command, q(out), q(out)),
            "echo \"$! %d\" > %s" % (index, current),
            "wait $!; status=$?",
            ": > %s" % current,
            "[ -e %s ] || echo $status > %s/status" % (q(os.path.join(work, "stopped%d" % index)), q(out)),
        ]
    lines += [
        "fi",
        # Read-only as the mount table says it, read with the shell alone: a process costs here.
        "while read d m t o rest; do case \"$m $o\" in %s/mnt*\\ ro,*|%s/mnt*\\ ro) echo \"$m\" >> %s/read_only;; esac;"
        " done < /proc/mounts" % (out, out, q(out)),
        "[ -n \"$dm\" ] && dmsetup message $dm 0 mark end",
    ]
    # One process for every card; one at a time, and lazily where a card is still busy, only where
    # that fails.
    lines.append("umount %s 2>/dev/null || for p in %s; do umount \"$p\" 2>/dev/null || umount -l \"$p\" 2>/dev/null; "
                 "done" % (" ".join(q(p) for p in points), " ".join(q(p) for p in points)))
    if log:
        lines += ["dmsetup remove $dm", "losetup -d $card", "losetup -d $logdev"]
    if job.get("writeback"):
        lines.append("echo $expire > /proc/sys/vm/dirty_expire_centisecs; "
                     "echo $every > /proc/sys/vm/dirty_writeback_centisecs")
    for card, copy in zip(cards, saved):
        if copy:
            lines.append("cp --sparse=always %s %s" % (q(card), q(os.path.abspath(copy))))
    # Read and cleared: the next job's are its own (the boot's were cleared before the first).
    lines += ["dmesg -c > %s/dmesg" % q(out),
              "read up rest < /proc/uptime; echo ${up%%.*}${up#*.} > %s/ended" % q(out), ""]
    return "\n".join(lines)


def job_groups(jobs):
    """The jobs in runs: [(group, [index, ...])], group None for a required job (a run of one)
    and a job's "optional" for the jobs of an optional group, which must stand together."""
    runs, seen = [], set()
    for index, job in enumerate(jobs):
        group = job.get("optional")
        if group is not None and runs and runs[-1][0] == group:
            runs[-1][1].append(index)
            continue
        if group is not None:
            if group in seen:
                raise ValueError("the jobs of optional group %r do not stand together" % (group,))
            seen.add(group)
        runs.append((group, [index]))
    return runs


def init_script(jobs, work, release, check=False):
    q = shlex.quote
    head = """#!/bin/bash
# The kernel's first process: tells that the kernel booted, sets up devices, runs the jobs, powers
# off. Mounts made here are the kernel's own; only writes to files reach the host.
: > %s/booted
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in %s; do insmod /usr/lib/uml/modules/%s/kernel/$m.ko 2>/dev/null; done
mkdir -p %s/home %s/run
# The programs' runtime folders: the kernel's own, so that no other boot and nothing of the host's
# meets what they keep there.
mount -t tmpfs -o mode=0755 qxrun %s/run
dmesg -C
# The flusher's settings as the kernel booted, put back after each job that hurries it.
expire=$(cat /proc/sys/vm/dirty_expire_centisecs) every=$(cat /proc/sys/vm/dirty_writeback_centisecs)
""" % (q(work), " ".join(MODULES), release, q(work), q(work), q(work))
    if check:
        head += "grep -qw vfat /proc/filesystems && : > %s/vfat\n" % q(work)
        head += "grep -q ' %s/run tmpfs ' /proc/mounts && : > %s/tmpfs\n" % (work, q(work))
    body = ""
    stop = q(os.path.join(work, STOP_OPTIONAL))
    watching = False
    for group, members in job_groups(jobs):
        if group is None:
            body += "".join(job_script(i, jobs[i], work) for i in members)
            continue
        if not watching:
            # The host makes its file once the time for optional work is over (--optional-for);
            # the watcher looks for it with the shell alone and then stops the optional job under
            # way, and again any that begins as the file comes. A fifo no one writes is the wait.
            body += """: > %s
mkfifo /dev/qx-wait; exec 9<>/dev/qx-wait
( while [ ! -e %s ]; do read -t 0.1 -u 9; done
  while :; do
    pid= index=
    read -r pid index < %s 2>/dev/null
    if [ -n "$pid" ]; then : > %s/stopped$index; kill -KILL -- -$pid 2>/dev/null; kill -KILL $pid 2>/dev/null; fi
    read -t 0.1 -u 9
  done ) &
watcher=$!
""" % (q(os.path.join(work, OPTIONAL_BEGUN)), stop, q(os.path.join(work, CURRENT_OPTIONAL)), q(work))
            watching = True
        # No optional job begins once the file is there: the rest of its group is left out too.
        for i in members:
            body += "if [ -e %s ]; then\n: > %s\nelse\n%sfi\n" % (
                stop, q(os.path.join(work, "left-out%d" % i)), job_script(i, jobs[i], work))
    tail = """[ -n "$watcher" ] && kill -KILL $watcher
sync
touch %s/done
echo o > /proc/sysrq-trigger
sleep 600
""" % q(work)
    return head + body + tail


def give_optional_work(kernel, work, seconds, until):
    """Waits for the kernel (while it runs, and not past until, by time.monotonic()) to begin its
    optional work, and then for that many seconds more; then makes the file that stops it."""
    begun = None
    while kernel.poll() is None and time.monotonic() < until:
        if begun is None and os.path.exists(os.path.join(work, OPTIONAL_BEGUN)):
            begun = time.monotonic()
        if begun is not None and time.monotonic() >= begun + seconds:
            with open(os.path.join(work, STOP_OPTIONAL), "w"):
                pass
            return
        try:
            kernel.wait(timeout=0.2 if begun is None else max(0.0, min(begun + seconds, until) - time.monotonic()))
        except subprocess.TimeoutExpired:
            pass


def memory_folder(work):
    """Where the kernel keeps the file of its memory (unlinked at once): a tmpfs where there is
    one, so that the host does not write the kernel's memory out to a disk. The kernel runs code
    from that file, so not a folder mounted noexec."""
    shm = "/dev/shm"
    if os.path.isdir(shm) and executable_folder(shm):
        return shm
    return work


def environment_file(work):
    skip = {"HOME", "TMPDIR", "XDG_RUNTIME_DIR", "QX_CARD", "QX_CARDS", "QX_LOG_DEVICE", "PWD", "OLDPWD", "SHLVL",
            "_"}
    lines = []
    for name, value in os.environ.items():
        if name in skip or not name.replace("_", "a").isalnum() or name[0].isdigit():
            continue
        lines.append("export %s=%s" % (name, shlex.quote(value)))
    with open(os.path.join(work, "environment"), "w") as f:
        f.write("\n".join(lines) + "\n")


def console_tail(console):
    lines = console.rstrip("\n").splitlines()
    return "\n".join(lines[-CONSOLE_TAIL:])


def boot(jobs, mem, timeout, verbose, check=False, optional_for=None):
    """Runs the jobs in one boot, within timeout seconds from now, the kernel stopped a few seconds
    before; optional work is stopped once optional_for seconds from its beginning are over
    (None: every group runs). Returns a record: "results" (one a job, as --batch writes them), "console" (the
    kernel's console), "booted" (its first process ran), "completed" (every job was run and the
    kernel went on to power off), "timed_out" (the kernel was stopped as the time ran out), "vfat"
    (with check: the kernel has its FAT driver), "shim" (the ptrace shim's counts). Raises Missing
    when the shim cannot be built."""
    begun = time.monotonic()
    ends = begun + timeout
    release = kernel_release(shutil.which("linux.uml"))
    work = tempfile.mkdtemp(prefix="qx-uml-")
    timed_out = False
    try:
        try:
            shim = ptrace_shim(work, max(1.0, ends - time.monotonic()))
        except subprocess.TimeoutExpired:
            shim, timed_out = None, True
        counts_path = os.path.join(work, "shim-counts")
        preload = " ".join(p for p in [shim, os.environ.get("LD_PRELOAD", "")] if p)
        for job in jobs:
            if job.get("log"):
                ensure_log_image(job["log"], job["card"])
        environment_file(work)
        init = os.path.join(work, "init.sh")
        with open(init, "w") as f:
            f.write(init_script(jobs, work, release, check))
        os.chmod(init, 0o755)
        args = ["linux.uml", "mem=" + mem, "root=/dev/root", "rootfstype=hostfs", "rootflags=/",
                "rw", "init=" + init, "con=null", "con0=fd:0,fd:1", "quiet",
                "uml_dir=" + work, "umid=qx", "QX_CWD=" + os.getcwd()]
        console_path = os.path.join(work, "console")
        with open(console_path, "wb") as console:
            if timed_out:
                console.write(b"(not booted: the ptrace shim's build outlasted the time given)\n")
        with open(console_path, "ab") as console:
            kernel = None if timed_out else subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=console,
                                      stderr=subprocess.STDOUT, start_new_session=True,
                                      env=dict(os.environ, TMPDIR=memory_folder(work), LD_PRELOAD=preload,
                                               QX_PTRACE_SHIM_COUNTS=counts_path))
            try:
                if kernel and optional_for is not None:
                    give_optional_work(kernel, work, optional_for, ends - AFTER_KERNEL)
                if kernel:
                    kernel.wait(timeout=max(0.0, ends - AFTER_KERNEL - time.monotonic()))
            except subprocess.TimeoutExpired:
                timed_out = True
            finally:
                # The kernel's own processes are host processes of its session: stopped however
                # this run ends (a SIGTERM raises SystemExit in the wait).
                if kernel:
                    try:
                        os.killpg(kernel.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                    kernel.wait()
        with open(console_path, "rb") as f:
            console_text = f.read().decode("utf-8", "replace")
        if verbose:
            sys.stderr.write(console_text)
        results = []
        for index, job in enumerate(jobs):
            out = os.path.join(work, "job%d" % index)

            def read(name, default=""):
                try:
                    with open(os.path.join(out, name), "rb") as f:
                        return f.read().decode("utf-8", "replace")
                except OSError:
                    return default

            status = read("status", None)
            started, ended = read("begun").strip(), read("ended").strip()
            messages = [line for line in read("dmesg").splitlines() if "FAT-fs" in line]
            read_only_points = read("read_only").split()
            cards = []
            for i in range(len(job.get("cards") or [job["card"]])):
                device = read("device%d" % i).strip()
                mine = [line for line in messages if device and "FAT-fs (%s)" % device in line]
                cards.append({
                    "mounted": bool(device),
                    "read_only": "%s/mnt%d" % (out, i) in read_only_points or any(RO_MESSAGE in m for m in mine),
                    "fat_messages": mine,
                })
            # Stopped under way as the time for optional work ended: left out as a job never begun is.
            cut_short = os.path.exists(os.path.join(work, "stopped%d" % index))
            if cut_short:
                status, started = None, ""
            results.append({
                "status": int(status) if status and status.strip().isdigit() else None,
                "mounted": all(c["mounted"] for c in cards),
                "read_only": any(c["read_only"] for c in cards),
                "fat_messages": messages,
                "cards": cards,
                "stdout": read("stdout"),
                "stderr": read("stderr"),
                "seconds": (int(ended) - int(started)) / 100 if started.isdigit() and ended.isdigit() else None,
                "left_out": cut_short or os.path.exists(os.path.join(work, "left-out%d" % index)),
                "stopped": cut_short,
            })
        return {"results": results, "console": console_text,
                "booted": os.path.exists(os.path.join(work, "booted")),
                "completed": os.path.exists(os.path.join(work, "done")),
                "timed_out": timed_out and not os.path.exists(os.path.join(work, "done")), "timeout": timeout,
                "vfat": os.path.exists(os.path.join(work, "vfat")),
                "tmpfs": os.path.exists(os.path.join(work, "tmpfs")),
                "shim": shim_counts(counts_path)}
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description="Runs commands on card images under user-mode Linux's vfat.")
    parser.add_argument("--card")
    parser.add_argument("--log")
    parser.add_argument("--mount-options", default=DESKTOP_MOUNT_OPTIONS)
    parser.add_argument("--batch")
    parser.add_argument("--results")
    parser.add_argument("--mem", default="384M")
    parser.add_argument("--timeout", type=float, default=900)
    parser.add_argument("--optional-for", type=float)
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--needs", action="store_true")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    # Asked to end (a caller out of time): the kernel is stopped and the folder removed on the way
    # out of boot().
    for ending in (signal.SIGTERM, signal.SIGINT):
        signal.signal(ending, stopped)

    missing = missing_needs()
    if missing:
        print("uml_run: missing: " + "; ".join(missing), file=sys.stderr)
        return EXIT_MISSING
    if args.needs:
        return 0
    if args.check:
        return check_boot(args)

    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if args.batch:
        if not args.results:
            parser.error("--batch needs --results")
        with open(args.batch) as f:
            jobs = json.load(f)["jobs"]
    else:
        if not args.card or not command:
            parser.error("give --card CARD.img -- COMMAND, or --batch JOBS.json --results FILE")
        jobs = [{"card": args.card, "log": args.log, "command": command,
                 "mount_options": args.mount_options}]

    try:
        run = boot(jobs, args.mem, args.timeout, args.verbose, optional_for=args.optional_for)
    except Missing as missing:
        print("uml_run: missing: %s" % missing, file=sys.stderr)
        return EXIT_MISSING
    results = run["results"]

    if args.batch:
        with open(args.results, "w") as f:
            json.dump(results, f, indent=1)
        if run["timed_out"]:
            return out_of_time(run)
        if not run["booted"]:
            return did_not_boot(run)
        if not run["completed"]:
            print("uml_run: the kernel did not run every job; its console:\n" + run["console"], file=sys.stderr)
            return EXIT_NO_RESULT
        return shim_not_loaded(run) or 0

    result = results[0]
    sys.stdout.write(result["stdout"])
    sys.stdout.flush()
    sys.stderr.write(result["stderr"])
    for line in result["fat_messages"]:
        print("kernel: " + line, file=sys.stderr)
    if run["timed_out"]:
        return out_of_time(run)
    if not run["booted"]:
        return did_not_boot(run)
    if not result["mounted"]:
        print("uml_run: the card did not mount", file=sys.stderr)
        if not run["completed"]:
            print(run["console"], file=sys.stderr)
        return EXIT_NOT_MOUNTED
    if result["status"] is None or not run["completed"]:
        print("uml_run: the kernel did not run the command to the end; its console:\n" + run["console"],
              file=sys.stderr)
        return EXIT_NO_RESULT
    if shim_not_loaded(run):
        return EXIT_MISSING
    if result["read_only"]:
        print("uml_run: the kernel set the volume read-only; the command's status was %d"
              % result["status"], file=sys.stderr)
        return EXIT_READ_ONLY
    return result["status"]


def stopped(number, frame):
    # Once: a Ctrl-C reaches this process and its caller, which then asks it to end again, and a
    # second SystemExit raised inside the stopping would leave the kernel running.
    for ending in (signal.SIGTERM, signal.SIGINT):
        signal.signal(ending, signal.SIG_IGN)
    print("uml_run: asked to end (%s): the kernel is stopped and the run's folder removed"
          % signal.Signals(number).name, file=sys.stderr)
    raise SystemExit(EXIT_OUT_OF_TIME)


def out_of_time(run):
    ran = [r for r in run["results"] if r["seconds"] is not None]
    left_out = [r for r in run["results"] if r["left_out"]]
    print("uml_run: the kernel ran out of its %.0f s and was stopped, %s\nthe end of its console:\n%s" % (
        run["timeout"], "before it booted" if not run["booted"] else
        "having run %d of its %d jobs to the end%s" % (
            len(ran), len(run["results"]), " (%d optional ones left out)" % len(left_out) if left_out else "")
        if run["results"] else "before it powered off", console_tail(run["console"])), file=sys.stderr)
    return EXIT_OUT_OF_TIME


def did_not_boot(run):
    print("uml_run: the kernel did not boot (its first process never ran; %s); the end of its console:\n%s"
          % (describe_shim(run["shim"]), console_tail(run["console"])), file=sys.stderr)
    return EXIT_NO_RESULT


def shim_not_loaded(run):
    """77 when the kernel ran without the ptrace shim, which every boot goes through (a linux.uml
    that takes no preloaded library, or a shim on a folder mounted noexec), else None."""
    if run["shim"][0]:
        return None
    print("uml_run: missing: %s (is linux.uml linked statically? the kernel's console:\n%s)"
          % (describe_shim(run["shim"]), console_tail(run["console"])), file=sys.stderr)
    return EXIT_MISSING


def check_boot(args):
    """Boots the kernel once with no card, as every run does: 0 when it booted with the ptrace
    shim, which took every xstate set, and has its FAT driver; else the status a run would give."""
    try:
        run = boot([], args.mem, min(args.timeout, 300), args.verbose, check=True)
    except Missing as missing:
        print("uml_run: missing: %s" % missing, file=sys.stderr)
        return EXIT_MISSING
    if run["timed_out"]:
        return out_of_time(run)
    if not run["booted"]:
        return did_not_boot(run)
    if not run["completed"]:
        print("uml_run: the kernel booted but did not power off; the end of its console:\n"
              + console_tail(run["console"]), file=sys.stderr)
        return EXIT_NO_RESULT
    missing = shim_not_loaded(run)
    if missing:
        return missing
    loads, sets, laid = run["shim"]
    if laid != sets:
        print("uml_run: %s" % describe_shim(run["shim"]), file=sys.stderr)
        return EXIT_NO_RESULT
    if not run["vfat"]:
        print("uml_run: the kernel booted without its FAT driver (the modules of /usr/lib/uml/modules "
              "did not load); the end of its console:\n" + console_tail(run["console"]), file=sys.stderr)
        return EXIT_NOT_MOUNTED
    if not run["tmpfs"]:
        print("uml_run: the kernel booted without a tmpfs for the programs' runtime folders; the end of its "
              "console:\n" + console_tail(run["console"]), file=sys.stderr)
        return EXIT_NO_RESULT
    print("uml_run: the kernel boots; %s" % describe_shim(run["shim"]), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
