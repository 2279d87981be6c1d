#!/usr/bin/env python3
"""Writes the seed inputs of the song-file fuzzers into a folder, from the device folders that
make_device_folder.py makes (its hostile variants included).

Usage: make_fuzz_seeds.py songfiles|songlist FOLDER
- songfiles: every song, tone, disk-info and song-info file, one seed each;
- songlist: one seed per device folder: its disk info file (52 bytes), then per song folder
  the 4-byte song id and the song info file (81 bytes).
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def fixed(data, size):
    return data[:size] + b"\0" * (size - len(data[:size]))


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("songfiles", "songlist"):
        sys.exit(__doc__)
    kind, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as root:
        subprocess.run([sys.executable, os.path.join(HERE, "make_device_folder.py"), root, "--hostile"],
                       check=True, stdout=subprocess.DEVNULL)
        count = 0
        if kind == "songfiles":
            for folder, _, files in os.walk(root):
                for name in sorted(files):
                    if name.upper().endswith(".QX0"):
                        with open(os.path.join(folder, name), "rb") as source:
                            data = source.read()
                        with open(os.path.join(out, "seed-%04d-%s" % (count, name)), "wb") as seed:
                            seed.write(data)
                        count += 1
        else:
            device = os.path.join(root, "CORVAN", "QX0")
            with open(os.path.join(device, "DISKINF2.QX0"), "rb") as source:
                seed = fixed(source.read(), 52)
            for name in sorted(os.listdir(device)):
                info = os.path.join(device, name, "SONGINF2.QX0")
                if len(name) == 12 and os.path.isfile(info):
                    with open(info, "rb") as source:
                        seed += name[4:8].encode("latin-1") + fixed(source.read(), 81)
            with open(os.path.join(out, "seed-device"), "wb") as target:
                target.write(seed)
            with open(os.path.join(out, "seed-no-disk-info"), "wb") as target:
                target.write(b"\0" * 52 + seed[52:])
            count = 2
    print("%d seeds" % count)


if __name__ == "__main__":
    main()
