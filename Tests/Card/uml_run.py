#!/usr/bin/env python3
"""Runs commands against FAT card images mounted by a real kernel's vfat driver.

The kernel is user-mode Linux (Debian's user-mode-linux: linux.uml and its modules), run as an
ordinary process: no virtualisation needed, and its root file system is the host's own (hostfs),
so the host's programs run inside it as they are and see the host's files. Each card image is
attached as a loop device and mounted the way a desktop mounts a card (vfat with
shortname=mixed,utf8=1,showexec,flush), at a private mount point named to the command as
QX_CARD. Anything the command writes outside the card lands on the host.

One command:
  uml_run.py --card CARD.img [--log LOG.img] [--mount-options OPTS] -- COMMAND [ARGS...]

  With --log, the card is mounted through dm-log-writes, which records every write, flush and
  FUA in order onto LOG.img (made, sparse, at four times the card's size when it is missing or
  smaller); marks "start" and "end" are put around the command. Inside, QX_LOG_DEVICE names the
  dm device, so the command can put marks of its own:
      dmsetup message "$QX_LOG_DEVICE" 0 mark NAME
  The recording goes on to the unmount (after "end"), so the log replays to the card as left.

  The command runs in the caller's working folder with the caller's environment, except
  HOME and TMPDIR (a private folder) and QX_CARD. Its standard output and error are relayed
  once it ends. The kernel's FAT messages (dmesg lines with "FAT-fs") go to standard error.

  Exit status: the command's own, except
    90  the card did not mount (the kernel's messages say why)
    91  the kernel set the volume read-only while the command ran (the command's status is
        printed on standard error)
    92  the kernel did not run the command to the end (no result; its console is printed)
    77  with --check, or a need missing: what is missing is printed

Several commands, several cards, one boot (a boot costs seconds, and so does every process
started inside):
  uml_run.py --batch JOBS.json --results RESULTS.json

  JOBS.json: {"jobs": [{"card": PATH, "command": [ARGV...],
                        "log": PATH (optional), "env": {NAME: VALUE} (optional),
                        "mount_options": OPTS (optional)}, ...]}
  A job may name "cards": [PATH, ...] in place of "card": they are all mounted while its command
  runs, at the mount points listed in QX_CARDS (separated by spaces; QX_CARD is the first), and
  the command runs only when every one mounted. "log" takes a job of one card. Jobs run one
  after another (a card may appear in several). RESULTS.json gets one record a job, in order:
    {"status": exit status or null when it did not run, "mounted": every card mounted,
     "read_only": the kernel set a card's volume read-only, "fat_messages": [lines],
     "cards": [{"mounted", "read_only", "fat_messages"} for each card, in order],
     "stdout": text, "stderr": text}
  Exit status 0 when every job was run (whatever their statuses), 92 or 77 as above.

Other options: --mem (the kernel's memory, default 384M), --timeout SECONDS for the whole
boot (default 900), --verbose (the kernel's console on standard error), --check (only whether
everything needed is here: exit 0, or 77 naming what is missing).

Needs no terminal, and no root on the host (the mounts and devices are the kernel's own); works
in a private mount namespace and beside other runs: each run keeps its files in a folder of its
own under $TMPDIR.
"""

import argparse
import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

DESKTOP_MOUNT_OPTIONS = "shortname=mixed,utf8=1,showexec,flush"
MODULES = ["fs/fat/fat", "fs/fat/vfat", "fs/nls/nls_cp437", "fs/nls/nls_utf8",
           "fs/nls/nls_iso8859-1", "drivers/md/dm-mod", "drivers/md/dm-log-writes",
           "drivers/block/loop"]
TOOLS_INSIDE = ["insmod", "losetup", "blockdev", "dmsetup", "mount", "umount", "dmesg"]

EXIT_NOT_MOUNTED = 90
EXIT_READ_ONLY = 91
EXIT_NO_RESULT = 92
EXIT_MISSING = 77

RO_MESSAGE = "Filesystem has been set read-only"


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
    return missing


def ensure_log_image(log, card):
    wanted = 4 * os.path.getsize(card)
    if not os.path.exists(log) or os.path.getsize(log) < wanted:
        with open(log, "wb") as f:
            f.truncate(wanted)
    else:
        # A stale header would make an empty recording look like an old one.
        with open(log, "r+b") as f:
            f.write(b"\0" * 4096)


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
    lines = ["# job %d" % index,
             "mkdir -p %s %s" % (q(out), " ".join(q(p) for p in points)),
             "dmesg -C",
             "dm= all=1"]
    for i, (card, point) in enumerate(zip(cards, points)):
        if log:
            lines += [
                "card=$(losetup -f --show %s)" % q(card),
                "logdev=$(losetup -f --show %s)" % q(log),
                "dm=qxlog%d" % index,
                'echo "0 $(blockdev --getsz $card) log-writes $card $logdev" | '
                'dmsetup create --noudevsync $dm',
                'target=/dev/dm-$(dmsetup info -c --noheadings -o minor $dm | tr -d " ")',
                "dmsetup message $dm 0 mark start",
                "mount -t vfat -o %s $target %s && echo ${target#/dev/} > %s/device%d || all=0" % (
                    q(options), q(point), q(out), i),
            ]
        else:
            # A loop device that goes with the unmount; its name is what the kernel's messages name.
            lines += [
                "if mount -t vfat -o loop,%s %s %s; then" % (q(options), q(card), q(point)),
                "  while read d m rest; do [ \"$m\" = %s ] && echo ${d#/dev/} > %s/device%d; done < /proc/mounts"
                % (q(point), q(out), i),
                "else all=0",
                "fi",
            ]
    env = dict(job.get("env") or {})
    exports = ["  export %s=%s" % (k, shlex.quote(str(v))) for k, v in env.items()]
    command = " ".join(shlex.quote(a) for a in job["command"])
    # The command runs only with every card mounted: an empty mount point is a folder of the host.
    lines += [
        "if [ $all = 1 ]; then",
        "( cd \"$QX_CWD\" 2>/dev/null || cd /",
        "  . %s/environment" % q(work),
        "  export HOME=%s/home TMPDIR=%s/home QX_CARD=%s QX_CARDS=%s QX_LOG_DEVICE=$dm" % (
            q(work), q(work), q(points[0]), q(" ".join(points))),
    ] + exports + [
        "  exec %s ) >%s/stdout 2>%s/stderr </dev/null" % (command, q(out), q(out)),
        "echo $? > %s/status" % q(out),
        "fi",
        # Read-only as the mount table says it, read with the shell alone: a process costs here.
        "while read d m t o rest; do case \"$m $o\" in %s/mnt*\\ ro,*|%s/mnt*\\ ro) echo \"$m\" >> %s/read_only;; esac;"
        " done < /proc/mounts" % (out, out, q(out)),
        "[ -n \"$dm\" ] && dmsetup message $dm 0 mark end",
    ]
    for point in points:
        lines.append("umount %s 2>/dev/null || umount -l %s 2>/dev/null" % (q(point), q(point)))
    if log:
        lines += ["dmsetup remove $dm", "losetup -d $card", "losetup -d $logdev"]
    lines += ["dmesg > %s/dmesg" % q(out), ""]
    return "\n".join(lines)


def init_script(jobs, work, release):
    q = shlex.quote
    head = """#!/bin/sh
# The kernel's first process: sets up devices, runs the jobs, powers off. Mounts made here are
# the kernel's own; only writes to files reach the host.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in %s; do insmod /usr/lib/uml/modules/%s/kernel/$m.ko 2>/dev/null; done
mkdir -p %s/home
""" % (" ".join(MODULES), release, q(work))
    body = "".join(job_script(i, job, work) for i, job in enumerate(jobs))
    tail = """sync
touch %s/done
echo o > /proc/sysrq-trigger
sleep 600
""" % q(work)
    return head + body + tail


def memory_folder(work):
    """Where the kernel keeps the file of its memory (unlinked at once): a tmpfs where there is
    one, so that the host does not write the kernel's memory out to a disk."""
    shm = "/dev/shm"
    if os.path.isdir(shm) and os.access(shm, os.W_OK):
        return shm
    return work


def environment_file(work):
    skip = {"HOME", "TMPDIR", "QX_CARD", "QX_LOG_DEVICE", "PWD", "OLDPWD", "SHLVL", "_"}
    lines = []
    for name, value in os.environ.items():
        if name in skip or not name.replace("_", "a").isalnum() or name[0].isdigit():
            continue
        lines.append("export %s=%s" % (name, shlex.quote(value)))
    with open(os.path.join(work, "environment"), "w") as f:
        f.write("\n".join(lines) + "\n")


def boot(jobs, mem, timeout, verbose):
    """Runs the jobs in one boot; returns (results, console text)."""
    release = kernel_release(shutil.which("linux.uml"))
    work = tempfile.mkdtemp(prefix="qx-uml-")
    try:
        for job in jobs:
            if job.get("log"):
                ensure_log_image(job["log"], job["card"])
        environment_file(work)
        init = os.path.join(work, "init.sh")
        with open(init, "w") as f:
            f.write(init_script(jobs, work, release))
        os.chmod(init, 0o755)
        args = ["linux.uml", "mem=" + mem, "root=/dev/root", "rootfstype=hostfs", "rootflags=/",
                "rw", "init=" + init, "con=null", "con0=fd:0,fd:1", "quiet",
                "uml_dir=" + work, "umid=qx", "QX_CWD=" + os.getcwd()]
        console_path = os.path.join(work, "console")
        with open(console_path, "wb") as console:
            kernel = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=console,
                                      stderr=subprocess.STDOUT, start_new_session=True,
                                      env=dict(os.environ, TMPDIR=memory_folder(work)))
            try:
                kernel.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                pass
            finally:
                # The kernel's own processes are host processes of its session.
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
            results.append({
                "status": int(status) if status and status.strip().isdigit() else None,
                "mounted": all(c["mounted"] for c in cards),
                "read_only": any(c["read_only"] for c in cards),
                "fat_messages": messages,
                "cards": cards,
                "stdout": read("stdout"),
                "stderr": read("stderr"),
            })
        completed = os.path.exists(os.path.join(work, "done"))
        return results, console_text, completed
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
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()

    missing = missing_needs()
    if missing:
        print("uml_run: missing: " + "; ".join(missing), file=sys.stderr)
        return EXIT_MISSING
    if args.check:
        return 0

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

    results, console, completed = boot(jobs, args.mem, args.timeout, args.verbose)

    if args.batch:
        with open(args.results, "w") as f:
            json.dump(results, f, indent=1)
        if not completed:
            print("uml_run: the kernel did not run every job; its console:\n" + console, file=sys.stderr)
            return EXIT_NO_RESULT
        return 0

    result = results[0]
    sys.stdout.write(result["stdout"])
    sys.stdout.flush()
    sys.stderr.write(result["stderr"])
    for line in result["fat_messages"]:
        print("kernel: " + line, file=sys.stderr)
    if not result["mounted"]:
        print("uml_run: the card did not mount", file=sys.stderr)
        if not completed:
            print(console, file=sys.stderr)
        return EXIT_NOT_MOUNTED
    if result["status"] is None or not completed:
        print("uml_run: the kernel did not run the command to the end; its console:\n" + console,
              file=sys.stderr)
        return EXIT_NO_RESULT
    if result["read_only"]:
        print("uml_run: the kernel set the volume read-only; the command's status was %d"
              % result["status"], file=sys.stderr)
        return EXIT_READ_ONLY
    return result["status"]


if __name__ == "__main__":
    sys.exit(main())
