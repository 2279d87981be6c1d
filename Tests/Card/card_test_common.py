"""What the card tests that boot user-mode Linux share: their deadline, the skip or failure for a
missing need, mtools run quietly, and the card image made of the rich device folder."""

import argparse
import atexit
import datetime
import json
import math
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

import fat_image

HERE = os.path.dirname(os.path.abspath(__file__))
UML_RUN = os.path.join(HERE, "uml_run.py")
MAKE_DEVICE_FOLDER = os.path.join(HERE, "..", "General", "Tools", "make_device_folder.py")
SONG = "CORVAN/QX0/SONG0001.QX0"
# uml_run.py's status when its kernel ran out of the time given it (--timeout), killed.
EXIT_OUT_OF_TIME = 93


class OutOfTime(Exception):
    """The test's deadline came before the work it was doing was done."""


class AskedToEnd(BaseException):
    """The test was asked to end (SIGTERM, SIGINT) before its work was done: raised where it is, so
    that the kernel it runs is stopped and its folders removed on the way out, not left behind."""

    def __init__(self, number):
        super().__init__(signal.Signals(number).name)
        self.number = number


class TimeOver(Exception):
    """The time given to work the test can do without (Deadline.given) was over before it was done:
    never the test's failure."""


def process_started():
    """When this process started, by time.monotonic()'s clock: ctest's clock runs from there, and a
    loaded machine may take seconds to start Python and load the test's modules."""
    try:
        with open("/proc/self/stat") as f:
            # Past the command's name, which may hold spaces: the 22nd field, in clock ticks since boot.
            ticks = int(f.read().rsplit(")", 1)[1].split()[19])
        with open("/proc/uptime") as f:
            up = float(f.read().split()[0])
        return time.monotonic() - max(0.0, up - ticks / os.sysconf("SC_CLK_TCK"))
    except (OSError, ValueError, IndexError):
        return time.monotonic()


class Deadline:
    """The time a card test has (--deadline, the seconds of its ctest TIMEOUT). Its work ends a
    margin before that, which leaves the time to stop the kernel, remove the run folders and say
    what it did and did not get to, so that ctest never kills it with a bare "Timeout". No wait of
    the test's (a boot, a tool) outlasts what is left. Without a deadline (run by hand) it has all
    the time it needs. The steps name what the test does, in order, for its report."""

    def __init__(self, seconds=None):
        self.started = process_started()
        self.seconds = seconds
        # Enough for a last tool to be killed, the kernel stopped and the folders removed on a
        # loaded machine; a tenth of a short deadline.
        self.margin = min(60.0, seconds / 10) if seconds else 0.0
        self.steps, self.at, self.begun = [], 0, False
        # While work the test can do without runs (given), when its time is over.
        self.given_until = None

    def left(self):
        if not self.seconds:
            return math.inf
        return self.started + self.seconds - self.margin - time.monotonic()

    def limit(self, keep=0.0):
        """What a wait may take, keeping keep seconds for the work after it: raises OutOfTime where
        nothing is left, or TimeOver where the time given to the work under way is over."""
        left = self.left() - keep
        if left <= 0:
            raise OutOfTime("no time left%s" % (" (%.0f s kept for what comes after)" % keep if keep else ""))
        if self.given_until is not None:
            given = self.given_until - time.monotonic()
            if given <= 0:
                raise TimeOver("the time given to it was over")
            return min(left, given)
        return left

    def given(self, seconds):
        """A scope for work the test can do without, given that many seconds (and no more than the
        deadline leaves): a tool's wait in it that outlasts them raises TimeOver, and so does the
        work itself however it spends the time (an alarm, on the main thread), the tool under way
        killed."""
        deadline = self

        def over(number, frame):
            raise TimeOver("the time given to it was over")

        class Given:
            def __enter__(self):
                deadline.given_until = time.monotonic() + seconds
                self.handler = signal.signal(signal.SIGALRM, over)
                signal.setitimer(signal.ITIMER_REAL, max(0.001, seconds))

            def __exit__(self, *exception):
                signal.setitimer(signal.ITIMER_REAL, 0)
                signal.signal(signal.SIGALRM, self.handler)
                deadline.given_until = None
                return False

        return Given()

    def plan(self, steps):
        """The test's steps, in order, for its report of what it did not get to."""
        self.steps, self.at, self.begun = list(steps), 0, False

    def step(self, what):
        """The test begins the step what (added to the plan where it is not there)."""
        if what in self.steps[self.at:]:
            self.at = self.steps.index(what, self.at)
        else:
            # After the step under way, before those planned.
            self.at += 1 if self.begun else 0
            self.steps.insert(self.at, what)
        self.begun = True
        print("[%.0f s] %s" % (time.monotonic() - self.started, what), flush=True)

    def ran_out(self, why, how="out of time"):
        """The report of a test that ran out of time (or ended how): what it did, what it did not
        get to."""
        done, missed = self.steps[:self.at], self.steps[self.at:]
        if missed and self.begun:
            missed[0] += " (under way)"
        return ("%s: %.0f s gone%s: %s; done: %s; not reached: %s" % (
            how, time.monotonic() - self.started,
            " of the %.0f s deadline (its last %.0f s kept for ending)" % (self.seconds, self.margin) if self.seconds
            else "", why, "; ".join(done) or "nothing", "; ".join(missed) or "nothing"))


# The deadline of the test that runs, set by its arguments (card_test_arguments, deadline_from).
DEADLINE = Deadline()


def deadline_from(seconds):
    """Sets the running test's deadline (seconds, or None for none)."""
    global DEADLINE
    DEADLINE = Deadline(seconds)
    return DEADLINE


def plan(*steps):
    """The running test's steps, in order (Deadline.plan)."""
    DEADLINE.plan(steps)


def begin(what):
    """The running test begins the step (Deadline.step)."""
    DEADLINE.step(what)


def ran_out(out):
    """What a test that ran out of time (OutOfTime out) did and did not get to, as a failure."""
    return DEADLINE.ran_out(str(out))


def asked_to_end(number, frame):
    # Once: asked again while it stops its kernel, it would leave that stopping half done.
    for ending in (signal.SIGTERM, signal.SIGINT):
        signal.signal(ending, signal.SIG_IGN)
    raise AskedToEnd(number)


def ends_by_deadline(main):
    """Runs a test's main: where it runs out of time, its work folders already removed as the
    exception left them, it says so and fails. Asked to end, it stops what it runs the same way and
    ends as that signal would have ended it, saying what it did and did not get to."""
    for ending in (signal.SIGTERM, signal.SIGINT):
        signal.signal(ending, asked_to_end)
    try:
        return main()
    except OutOfTime as out:
        print("FAILED: " + ran_out(out), flush=True)
        return 1
    except AskedToEnd as asked:
        print("FAILED: " + DEADLINE.ran_out(str(asked), how="asked to end"), flush=True)
        return 128 + asked.number


def bounded(args, **kwargs):
    """subprocess.run, its wait bounded by what is left of the test's deadline: a tool that outlasts
    it is killed and the test runs out of time."""
    limit = DEADLINE.limit()
    try:
        return subprocess.run(args, timeout=None if limit == math.inf else limit, **kwargs)
    except subprocess.TimeoutExpired:
        if DEADLINE.given_until is not None and DEADLINE.given_until <= time.monotonic():
            raise TimeOver("%s outlasted the time given to it" % os.path.basename(str(args[0])))
        raise OutOfTime("%s outlasted the time left" % os.path.basename(str(args[0])))


def uml_run_bounded(uml_run, arguments, keep=0.0, cap=900, env=None):
    """uml_run.py with the arguments, its kernel given what is left of the deadline but keep seconds
    (without a deadline, cap seconds): a CompletedProcess (text). uml_run.py stops its kernel and
    removes its folders as that time ends, with status 93 (see EXIT_OUT_OF_TIME); should it not
    end, it is asked to (SIGTERM, on which it does the same), and the test runs out of time."""
    timeout = DEADLINE.limit(keep) if DEADLINE.seconds else cap
    # Each of the two waits past its time is taken out of the margin.
    grace = min(10, DEADLINE.margin / 3) if DEADLINE.margin else 10
    process = subprocess.Popen([sys.executable, uml_run, "--timeout", "%.0f" % max(1, timeout)] + arguments,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)

    def stop():
        process.send_signal(signal.SIGTERM)
        try:
            process.communicate(timeout=grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()

    try:
        out, err = process.communicate(timeout=timeout + grace)
    except subprocess.TimeoutExpired:
        stop()
        raise OutOfTime("uml_run.py did not end when its %.0f s were over" % timeout)
    except BaseException:
        # The test asked to end, or its given time over (an alarm): its kernel would otherwise run
        # on to the end of its own timeout.
        stop()
        raise
    return subprocess.CompletedProcess(process.args, process.returncode, out, err)


def need_missing(reason):
    if os.environ.get("QX_TESTS_MUST_RUN"):
        print("missing in a run that has every need of the tests (QX_TESTS_MUST_RUN): " + reason)
        sys.exit(1)
    print("skipped: " + reason)
    sys.exit(77)


def run(args, **kwargs):
    return bounded(args, capture_output=True, text=True, env=dict(os.environ, MTOOLS_SKIP_CHECK="1"), **kwargs)


def runtime_folder_of_its_own():
    """Gives the programs the test runs on the host (a write on a host copy of a song folder) a
    runtime folder of the test's own for their records of hidden copies, under its TMPDIR, which
    goes with the test: not the session's, which every test shares and which outlives a test killed
    part-way. Inside the kernel each boot gives them one of its own."""
    folder = tempfile.mkdtemp(prefix="qx-runtime-")
    os.environ["XDG_RUNTIME_DIR"] = folder
    atexit.register(shutil.rmtree, folder, True)


def check_needs(uml_run, tools):
    """Skips (or fails, where every need must be there) when a tool or the kernel is missing. The
    kernel is not booted for this: a kernel that is there but does not boot or mount fails the
    test's first boot (boot, or booted), never skips it."""
    for tool in tools:
        if shutil.which(tool) is None:
            need_missing(tool + " (dosfstools, mtools)")
    needs = bounded([sys.executable, uml_run, "--needs"], capture_output=True, text=True)
    if needs.returncode != 0:
        need_missing("the kernel's FAT driver under user-mode Linux: " + needs.stderr.strip())
    runtime_folder_of_its_own()


def booted(run, results=None, name="the"):
    """A run of uml_run.py --batch (a CompletedProcess, text) that did not run the jobs ends the
    test: skipped (or failed, see need_missing) where a need of the kernel's is missing, such as
    a ptrace shim that cannot be built or loaded; out of time (OutOfTime, naming the jobs it got
    to from the results file) where the time left ran out; else failed, saying why."""
    if run.returncode == EXIT_OUT_OF_TIME:
        try:
            with open(results) as f:
                ran = json.load(f)
        except (OSError, ValueError, TypeError):
            ran = []
        raise OutOfTime("the kernel of the %s boot, stopped as the time left ran out, had run %d of its %s jobs" % (
            name, len([r for r in ran if r.get("seconds") is not None]), len(ran) or "?"))
    if run.returncode == 77:
        need_missing("the kernel's FAT driver under user-mode Linux: " + run.stderr.strip())
    if run.returncode != 0:
        print("the kernel did not run the jobs (%d): %s" % (run.returncode, run.stderr[-3000:]))
        sys.exit(1)


def add_deadline_argument(parser):
    parser.add_argument("--deadline", type=float,
                        help="the seconds the test has (its ctest TIMEOUT): it ends itself before, saying what it "
                             "did not get to")


def card_test_arguments(tools):
    """The arguments every such test takes (--card-write QX_CARD_WRITE, --uml-run UML_RUN.PY,
    --deadline SECONDS, which sets DEADLINE), once the tools and the kernel are known to be here
    (else skips, or fails: check_needs)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--card-write", required=True)
    parser.add_argument("--uml-run", default=UML_RUN)
    add_deadline_argument(parser)
    args = parser.parse_args()
    deadline_from(args.deadline)
    check_needs(args.uml_run, tools)
    return args


def boot(uml_run, jobs, work, name):
    """Runs the jobs (uml_run.py --batch) in one boot of the kernel, given what is left of the
    deadline: their results, one a job. A kernel that does not run them ends the test as failed,
    saying why (OutOfTime where the time ran out)."""
    batch, results = os.path.join(work, name + ".json"), os.path.join(work, name + "-results.json")
    with open(batch, "w") as f:
        json.dump({"jobs": jobs}, f)
    started = time.monotonic()
    begin("the %s boot" % name)
    booted(uml_run_bounded(uml_run, ["--batch", batch, "--results", results]), results, name)
    with open(results) as f:
        ran = json.load(f)
    print("the %s boot: %.0f s; its jobs took %s s by the kernel's clock" % (
        name, time.monotonic() - started,
        ", ".join("%.1f" % r["seconds"] if r.get("seconds") is not None else "?" for r in ran)))
    return ran


def copy_card(image, copy):
    """A copy of a card image that takes room only for what the card holds (most of it is free and
    zero), as the test's folder is held in memory."""
    bounded(["cp", "--sparse=always", image, copy], check=True)


def make_rich_card(work, extra=()):
    """A FAT16 card image of the rich device folder, with extra files (name in the song folder,
    file to copy) put there by mtools; the image and the song folder it was made of."""
    device = os.path.join(work, "device")
    bounded([sys.executable, MAKE_DEVICE_FOLDER, device, "--rich"], check=True)
    image = os.path.join(work, "card.img")
    run(["mkfs.vfat", "-F", "16", "-n", "QXCARD", "-C", image, "32768"], check=True)
    run(["mcopy", "-s", "-i", image, os.path.join(device, "CORVAN"), "::/"], check=True)
    for name, source in extra:
        run(["mcopy", "-i", image, source, "::/%s/%s" % (SONG, name)], check=True)
    return image, os.path.join(device, SONG)


def song_entries(data):
    """The song folder's entries of a card image's bytes, by long name (by 8.3 name for an entry
    without one), and the card's geometry."""
    geometry = fat_image.Geometry(data)
    sectors = geometry.sectors_of(fat_image.folder_chain(data, geometry, SONG))
    return {e.long_name or e.name: e for e in fat_image.entries_in(data, geometry, sectors)}, geometry


def share_entry(image, hidden, target):
    """Gives the entry of hidden (a name in the song folder) the target's first cluster, size and
    times, and frees the clusters of its own in every FAT: what a rename cut between its two
    entries leaves."""
    with open(image, "rb") as f:
        data = bytearray(f.read())
    entries, geometry = song_entries(data)
    mine, theirs = entries[hidden], entries[target]
    for number in range(geometry.fats):
        for cluster in geometry.chain(data, mine.start, number):
            at = (geometry.reserved + number * geometry.fat_size) * fat_image.SECTOR + 2 * cluster
            data[at:at + 2] = b"\0\0"
    source = theirs.sector * fat_image.SECTOR + theirs.offset
    place = mine.sector * fat_image.SECTOR + mine.offset
    # Everything after the name and the attributes: times, dates, first cluster, size.
    data[place + 13:place + 32] = data[source + 13:source + 32]
    with open(image, "wb") as f:
        f.write(data)


def fat_moment(time, date):
    """The moment a FAT entry's time and date fields give (FAT's clock counts two seconds)."""
    return datetime.datetime(1980 + (date >> 9), date >> 5 & 15, date & 31, time >> 11, time >> 5 & 63, (time & 31) * 2)


def fat_fields(moment):
    """A moment as a FAT entry's time and date fields."""
    return (moment.hour << 11 | moment.minute << 5 | moment.second // 2,
            (moment.year - 1980) << 9 | moment.month << 5 | moment.day)


def stamp(image, names, like=None, minutes=0):
    """Gives the entries of names (in the song folder) the times and dates of the entry of like, a
    name there, as a file written in the same moment (FAT's clock counts two seconds), or, with
    minutes, that many minutes later (earlier where negative); without like, 2020-01-01 12:00, as
    files of a write of another moment than the song files' last one."""
    with open(image, "rb") as f:
        data = bytearray(f.read())
    entries, _ = song_entries(data)
    for name in names:
        at = entries[name].sector * fat_image.SECTOR + entries[name].offset
        if like is None:
            struct.pack_into("<HH", data, at + 22, 12 << 11, (2020 - 1980) << 9 | 1 << 5 | 1)
        else:
            source = entries[like].sector * fat_image.SECTOR + entries[like].offset
            # Made, read and written: all but the first cluster's high half, which lies between.
            data[at + 13:at + 20] = data[source + 13:source + 20]
            data[at + 22:at + 26] = data[source + 22:source + 26]
            # Made (after its hundredths of a second) and written.
            for field in (14, 22) if minutes else ():
                moment = fat_moment(*struct.unpack_from("<HH", data, at + field)) + datetime.timedelta(minutes=minutes)
                struct.pack_into("<HH", data, at + field, *fat_fields(moment))
    with open(image, "wb") as f:
        f.write(data)
