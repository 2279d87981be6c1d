#!/usr/bin/env python3
"""Prints the 100 patterns of a song folder's PATTERN.QX0, one line each, read from the device's
byte layout independently of the editor: slot, name, time signature, length in measures, then
each note as tick:length:note:velocity. Addresses are left out, so that two folders print the
same lines for a pattern whose content did not change even where its notes moved in the file.

Usage: song_patterns.py SONG_FOLDER
"""

import os
import struct
import sys


def main(folder):
    data = open(os.path.join(folder, "PATTERN.QX0"), "rb").read()
    table, count, record, capacity = struct.unpack_from("<iiii", data, 48)
    area = 64 + table * count
    for p in range(count):
        r = 64 + table * p
        name = data[r:r + 12].decode("latin-1").rstrip()
        ts = data[r + 12]
        measure = struct.unpack_from("<H", data, r + 14)[0]
        address = struct.unpack_from("<I", data, r + 20)[0]
        notes = []
        if address:
            index = (address - 0x08000000) // record
            while index < capacity:
                tick, length, note, velocity = struct.unpack_from("<IHBB", data, area + record * index)
                if tick == 0xFFFFFFFF:
                    break
                notes.append("%d:%d:%d:%d" % (tick, length, note, velocity))
                index += 1
        print("%d %r %d %d %s" % (p, name, ts, measure, " ".join(notes)))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
