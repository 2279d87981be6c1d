#!/usr/bin/env python3
"""Measures the whole editor as a process, on the display and sound server of the session:

- start: the time from launching the program to its main window drawn on the screen, less the
  3 s the splash stays at least (median of several runs, without a card);
- memory: the resident memory of the program once it has connected by itself to a card whose
  current song has 200 tones, and read it (the card is a tmpfs mounted in a mount namespace of
  the program's own, so it needs root or CAP_SYS_ADMIN; without them that figure is left out).

Usage: scripts/with-test-services.sh scripts/bench-editor.py [BUILD_DIR] [--runs N]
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
    home = Home(build)
    begun = time.monotonic()
    process = home.start()
    try:
        window = wait(lambda: main_window("^" + TITLE + "$"))
        wait(lambda: drawn(window))
        return time.monotonic() - begun - SPLASH_MINIMUM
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


def measure_memory(build, tones):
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


def main(argv):
    runs = 5
    build = os.path.join(ROOT, "build")
    args = list(argv)
    while args:
        arg = args.pop(0)
        if arg == "--runs":
            runs = int(args.pop(0))
        else:
            build = os.path.abspath(arg)
    if not os.environ.get("DISPLAY"):
        raise SystemExit("needs a display: run it through scripts/with-test-services.sh")
    starts = [measure_start(build) for _ in range(runs)]
    print("start: launch to main window drawn, less the splash's %.0f s: median %.3f s (min %.3f, max %.3f, %d runs)"
          % (SPLASH_MINIMUM, statistics.median(starts), min(starts), max(starts), runs))
    memory = measure_memory(build, 200)
    if memory is None:
        print("memory: left out (mounting a tmpfs is refused here)")
    else:
        print("memory: resident after reading a song with 200 tones: %.1f MiB" % (memory / 1024.0))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
