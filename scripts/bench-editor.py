#!/usr/bin/env python3
"""Measures the whole editor as a process, on the display and sound server of the session:

- start: the time from launching the program to its main window drawn on the screen, less the
  3 s the splash stays at least (median of several runs, without a card), and the CPU time
  (user and system, all threads) the program has used by then;
- idle: the CPU the program uses over 60 s while connected to a card with nothing playing, as a
  share of one core (median of several runs);
- preview: the CPU the program uses over 30 s while the preset arrangement 0 previews, without a
  card, as a share of one core (median of several runs);
- memory: the resident memory of the program once it has connected by itself to a card whose
  current song has 200 tones, and read it (the card is a tmpfs mounted in a mount namespace of
  the program's own, so it needs root or CAP_SYS_ADMIN; without them that figure is left out).

Usage: scripts/with-test-services.sh scripts/bench-editor.py [BUILD_DIR] [--runs N] [--cpu-runs N]
       [--only start,memory,idle,preview]
BUILD_DIR is where the program was built (default: build); each run uses a copy of it in a
temporary folder, with HOME and the XDG folders there too.
"""

import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SPLASH_MINIMUM = 3.0
TITLE = "QX-410TR Rhythm Editor"
IDLE_SECONDS = 60.0
PREVIEW_SECONDS = 30.0
# The arrangement section's play button, in the main window's content (below the menu bar).
ARRANGEMENT_PLAY = (28, 637)
ARRANGEMENT_STOP = (58, 637)
CONTENT_HEIGHT = 660


def windows(pattern):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                         capture_output=True, text=True).stdout
    return out.split()


def height(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("HEIGHT="):
            return int(line[7:])
    return 0


def main_window(pattern):
    for window in windows(pattern):
        if height(window) > 600:
            return window
    return None


def cpu_seconds(pid):
    """User and system time of the whole process, every thread, so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def click(window, at):
    top = height(window) - CONTENT_HEIGHT
    subprocess.run(["xdotool", "mousemove", "--window", window, "--sync", str(at[0]), str(at[1] + top),
                    "click", "1"], check=True)
    subprocess.run(["xdotool", "mousemove", "1270", "1010"], check=True)


def drawn(window):
    """True once the window's content on the screen is more than one flat colour."""
    out = subprocess.run(["import", "-window", window, "-format", "%k", "info:"], capture_output=True, text=True)
    try:
        return int(out.stdout.strip() or "0") > 16
    except ValueError:
        return False


def wait(condition, seconds=120.0, pause=0.005):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(pause)
    raise SystemExit("gave up waiting after %.0f s" % seconds)


class Home:
    """The program, its script and data copied into a temporary folder that is its home too."""

    def __init__(self, build):
        self.root = tempfile.mkdtemp(prefix="qx-bench-")
        self.app = os.path.join(self.root, "app")
        os.makedirs(os.path.join(self.app, "Script"))
        shutil.copy2(os.path.join(build, "qx410tr-editor"), self.app)
        for folder in ("Resources", "Manual"):
            shutil.copytree(os.path.join(build, folder), os.path.join(self.app, folder))
        shutil.copytree(os.path.join(build, "Script", "QXE"), os.path.join(self.app, "Script", "QXE"))
        data = os.path.join(self.root, "data", "VELT", "QX-410TR Rhythm Editor")
        os.makedirs(data)
        os.makedirs(os.path.join(self.root, "config"))
        with open(os.path.join(data, "WindowPosition.txt"), "w") as f:
            f.write("main\n0,30\n")
        self.env = dict(os.environ, HOME=self.root, XDG_CONFIG_HOME=os.path.join(self.root, "config"),
                        XDG_DATA_HOME=os.path.join(self.root, "data"), LANG="C.UTF-8", GSETTINGS_BACKEND="memory")

    def start(self, launcher=()):
        return subprocess.Popen(list(launcher) + [os.path.join(self.app, "qx410tr-editor")], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self, process):
        process.kill()
        process.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def measure_start(build):
    """(seconds from launch to the main window drawn less the splash minimum, CPU seconds by then)"""
    home = Home(build)
    begun = time.monotonic()
    process = home.start()
    try:
        window = wait(lambda: main_window("^" + TITLE + "$"))
        wait(lambda: drawn(window))
        return time.monotonic() - begun - SPLASH_MINIMUM, cpu_seconds(process.pid)
    finally:
        home.close(process)


def cpu_share(pid, seconds):
    """The share of one core the process uses over the next `seconds`."""
    used, begun = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds(pid) - used) / (time.monotonic() - begun)


def alert(pattern):
    """A small window of the program's name beside the main window: an alert."""
    for window in windows(pattern):
        if 0 < height(window) < 200:
            return window
    return None


def measure_preview(build):
    home = Home(build)
    process = home.start()
    try:
        window = wait(lambda: main_window("^" + TITLE + "$"))
        wait(lambda: drawn(window))
        # Without a card the program says so in an alert, which holds the main window's input.
        told = wait(lambda: alert("^" + TITLE + "$"), 60.0)
        subprocess.run(["xdotool", "windowfocus", "--sync", told, "key", "--clearmodifiers", "Return"], check=True)
        wait(lambda: alert("^" + TITLE + "$") is None, 60.0)
        time.sleep(2.0)
        click(window, ARRANGEMENT_PLAY)
        time.sleep(1.0)
        share = cpu_share(process.pid, PREVIEW_SECONDS)
        click(window, ARRANGEMENT_STOP)
        return share
    finally:
        home.close(process)


def song_with_tones(root, count):
    """The fixture's device folder, its current song's kits pointing at `count` tones of its own."""
    subprocess.run([sys.executable, os.path.join(ROOT, "Tests", "General", "Tools", "make_device_folder.py"), root],
                   check=True)
    song = os.path.join(root, "CORVAN", "QX0", "SONG0002.QX0")
    path = os.path.join(song, "DRUMKIT.QX0")
    data = bytearray(open(path, "rb").read())
    kits, first, last = data[48], data[50], data[51]
    notes = last - first + 1
    base = 52 + 16 * kits
    assert kits * notes >= count
    for tone in range(count):
        record = base + 8 * tone
        data[record:record + 5] = bytes([1, tone, 100, 64, 255])
    open(path, "wb").write(bytes(data))
    template = open(os.path.join(song, "SOUND000.QX0"), "rb").read()
    for tone in range(count):
        with open(os.path.join(song, "SOUND%03d.QX0" % tone), "wb") as f:
            f.write(template)


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def start_connected(build, tones):
    """The program started on a card whose current song has `tones` tones, and its home; None where
    mounting is refused."""
    home = Home(build)
    card = os.path.join(home.root, "QXCARD")
    original = os.path.join(home.root, "original")
    os.makedirs(card)
    if subprocess.run(["unshare", "--mount", "--propagation", "private", "--", "mount", "-t", "tmpfs", "probe", card],
                      capture_output=True).returncode != 0:
        shutil.rmtree(home.root, ignore_errors=True)
        return None
    song_with_tones(original, tones)
    process = home.start(["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                          'mount -t tmpfs -o size=256m qxcard "$0" && cp -a "$1"/. "$0"/ && exec "$2"', card, original])
    return home, process


def measure_memory(build, tones):
    started = start_connected(build, tones)
    if started is None:
        return None
    home, process = started
    try:
        wait(lambda: main_window("^" + TITLE + " - "))
        # Settled: the resident size no longer grows over a second.
        last = -1
        while True:
            now = resident_kib(process.pid)
            if now == last:
                return now
            last = now
            time.sleep(1.0)
    finally:
        home.close(process)


def measure_idle(build, tones):
    started = start_connected(build, tones)
    if started is None:
        return None
    home, process = started
    try:
        window = wait(lambda: main_window("^" + TITLE + " - "))
        wait(lambda: drawn(window))
        time.sleep(5.0)
        return cpu_share(process.pid, IDLE_SECONDS)
    finally:
        home.close(process)


def summary(values, scale=1.0):
    values = [v * scale for v in values]
    return "median %.3f (min %.3f, max %.3f, %d runs)" % (statistics.median(values), min(values), max(values),
                                                       len(values))


def main(argv):
    runs = 5
    cpu_runs = 3
    only = {"start", "memory", "idle", "preview"}
    build = os.path.join(ROOT, "build")
    args = list(argv)
    while args:
        arg = args.pop(0)
        if arg == "--runs":
            runs = int(args.pop(0))
        elif arg == "--cpu-runs":
            cpu_runs = int(args.pop(0))
        elif arg == "--only":
            only = set(args.pop(0).split(","))
        else:
            build = os.path.abspath(arg)
    if not os.environ.get("DISPLAY"):
        raise SystemExit("needs a display: run it through scripts/with-test-services.sh")
    if "start" in only:
        starts = [measure_start(build) for _ in range(runs)]
        print("start: launch to main window drawn, less the splash's %.0f s: %s s"
              % (SPLASH_MINIMUM, summary([s[0] for s in starts])), flush=True)
        print("start: CPU used by then: %s s" % summary([s[1] for s in starts]), flush=True)
    if "memory" in only:
        memory = measure_memory(build, 200)
        if memory is None:
            print("memory: left out (mounting a tmpfs is refused here)")
        else:
            print("memory: resident after reading a song with 200 tones: %.1f MiB" % (memory / 1024.0), flush=True)
    if "idle" in only:
        idles = [measure_idle(build, 200) for _ in range(cpu_runs)]
        if None in idles:
            print("idle: left out (mounting a tmpfs is refused here)")
        else:
            print("idle: CPU over %.0f s connected, nothing playing: %s %% of a core"
                  % (IDLE_SECONDS, summary(idles, 100.0)), flush=True)
    if "preview" in only:
        previews = [measure_preview(build) for _ in range(cpu_runs)]
        print("preview: CPU over %.0f s of preset arrangement 0 previewing: %s %% of a core"
              % (PREVIEW_SECONDS, summary(previews, 100.0)), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
