#!/usr/bin/env python3
"""Checks the song files of a QX-410TR song folder against the device's byte layouts.

Written from the file layouts of the device, not from the editor's code. For PATTERN.QX0,
ARRANGE2.QX0 and DRUMKIT.QX0 it checks sizes, headers, table fields, note-area addresses and
terminators, fill records, map terminators and value ranges; tone files named with --tone are
checked as files the program wrote. With --original DIR (the same song folder before the
program wrote it) it also checks that bytes 16..47 and every reserved field of the three
in-place files are unchanged, so that nothing the device owns changed.

Usage: check_song_files.py FOLDER [--original DIR] [--tone SOUNDnnn.QX0]... [--tone-only]
Exit status 0 when every check passes; each failure is printed on its own line.
"""

import os
import re
import struct
import sys

FAMILY = b"VELT QX0 Format "

errors = []


def fail(file_name, message):
    errors.append("%s: %s" % (file_name, message))


def u32(data, offset):
    return struct.unpack_from("<I", data, offset)[0]


def i32(data, offset):
    return struct.unpack_from("<i", data, offset)[0]


def u16(data, offset):
    return struct.unpack_from("<H", data, offset)[0]


def reserved_ranges_pattern():
    ranges = [(16, 48)]
    for p in range(100):
        r = 64 + 28 * p
        ranges += [(r + 13, r + 14), (r + 16, r + 20), (r + 24, r + 28)]
    return ranges


def reserved_ranges_arrange():
    ranges = [(16, 48)]
    for a in range(5):
        r = 64 + 16 * a
        ranges.append((r + 14, r + 16))
    for m in range(5 * 50):
        r = 144 + 12 * m
        ranges += [(r + 4, r + 5), (r + 8, r + 12)]
    return ranges


def reserved_ranges_drumkit():
    ranges = [(16, 48), (49, 50)]
    for k in range(5):
        r = 52 + 16 * k
        ranges.append((r + 12, r + 16))
    for n in range(5 * 65):
        r = 132 + 8 * n
        ranges.append((r + 5, r + 8))
    return ranges


def check_pattern(data, name="PATTERN.QX0"):
    if len(data) != 42864:
        fail(name, "size %d, not 42864" % len(data))
        return
    if data[:16] != FAMILY:
        fail(name, "family text %r" % data[:16])
    table = struct.unpack_from("<iiii", data, 48)
    if table != (28, 100, 8, 5000):
        fail(name, "table fields %r" % (table,))
    area = 2864
    expected = 0x08000000
    used = 0
    for p in range(100):
        r = 64 + 28 * p
        address = u32(data, r + 20)
        if address == 0:
            continue
        if address != expected:
            fail(name, "pattern %d address 0x%08X, expected 0x%08X" % (p, address, expected))
            return
        index = (address - 0x08000000) // 8
        count = 0
        while True:
            if index + count >= 5000:
                fail(name, "pattern %d runs off the note area" % p)
                return
            tick, length, note, velocity = struct.unpack_from("<IHBB", data, area + 8 * (index + count))
            record = data[area + 8 * (index + count): area + 8 * (index + count) + 8]
            if tick == 0xFFFFFFFF or length == 0xFFFF or note == 0xFF or velocity == 0xFF:
                if record != b"\xff" * 8:
                    fail(name, "pattern %d ends with %r, not a terminator of eight 0xFF" % (p, record))
                break
            count += 1
        if count == 0:
            fail(name, "pattern %d has an address but no notes" % p)
        if count > 4999:
            fail(name, "pattern %d holds %d notes" % (p, count))
        used += count + 1
        expected += 8 * (count + 1)
    if used > 5000:
        fail(name, "%d note records used" % used)
    for i in range(used, 5000):
        record = data[area + 8 * i: area + 8 * i + 8]
        if record != b"\xff\xff\xff\xff\x00\x00\xff\x00":
            fail(name, "note record %d is %r, not a fill record" % (i, record))
            break


def check_arrange(data, name="ARRANGE2.QX0"):
    if len(data) != 3144:
        fail(name, "size %d, not 3144" % len(data))
        return
    if data[:16] != FAMILY:
        fail(name, "family text %r" % data[:16])
    table = struct.unpack_from("<iiii", data, 48)
    if table != (16, 5, 12, 50):
        fail(name, "table fields %r" % (table,))
    for a in range(5):
        r = 64 + 16 * a
        if data[r + 12] not in (0, 1):
            fail(name, "arrangement %d kit group %d" % (a, data[r + 12]))
        if data[r + 13] > 8:
            fail(name, "arrangement %d kit number %d" % (a, data[r + 13]))
        ended = False
        previous = -1
        for m in range(50):
            q = 144 + 600 * a + 12 * m
            start, tempo = struct.unpack_from("<HH", data, q)
            group, number = data[q + 5], u16(data, q + 6)
            terminate = start == 0xFFFF or tempo == 0xFFFF or number == 0xFFFF
            if terminate:
                if (start, tempo, group, number) != (0xFFFF, 0xFFFF, 0xFF, 0xFFFF):
                    fail(name, "arrangement %d map %d: terminate map %r" % (a, m, (start, tempo, group, number)))
                ended = True
                continue
            if ended:
                fail(name, "arrangement %d map %d follows a terminate map" % (a, m))
            if start <= previous:
                fail(name, "arrangement %d map %d starts at %d after %d" % (a, m, start, previous))
            if start > 998 and m > 0:
                fail(name, "arrangement %d map %d starts at %d" % (a, m, start))
            if not 250 <= tempo <= 2500:
                fail(name, "arrangement %d map %d tempo %d" % (a, m, tempo))
            if number > (326 if group == 0 else 99):
                fail(name, "arrangement %d map %d pattern %d/%d" % (a, m, group, number))
            previous = start


def check_drumkit(data, name="DRUMKIT.QX0"):
    if len(data) != 2732:
        fail(name, "size %d, not 2732" % len(data))
        return
    if data[:16] != FAMILY:
        fail(name, "family text %r" % data[:16])
    if (data[48], data[50], data[51]) != (5, 24, 88):
        fail(name, "kit count and note range %r" % ((data[48], data[50], data[51]),))
    for k in range(5):
        for n in range(65):
            r = 132 + 8 * (65 * k + n)
            group, number, level, pan, mute = data[r:r + 5]
            where = "kit %d note %d" % (k, 24 + n)
            if group not in (0, 1, 255):
                fail(name, "%s tone group %d" % (where, group))
            if group == 0 and number not in range(41) and number != 255:
                fail(name, "%s preset tone %d" % (where, number))
            if group == 1 and number not in range(200) and number != 255:
                fail(name, "%s song tone %d" % (where, number))
            if pan > 127:
                fail(name, "%s pan %d" % (where, pan))
            if mute not in (0, 255):
                fail(name, "%s mute-group byte %d" % (where, mute))


def check_tone(data, name):
    if len(data) < 84:
        fail(name, "size %d" % len(data))
        return
    if data[:48] != FAMILY + b"RHY TONE Ver1.00" + b"QX-410          ":
        fail(name, "header %r" % data[:48])
    if u32(data, 52) != 0 or data[62] != 255 or data[63:69] != bytes(6) or data[70] != 0 or data[71] != 0:
        fail(name, "fixed head bytes differ")
    if data[69] not in (0, 1, 2, 3):
        fail(name, "loop code %d" % data[69])
    start, loop, end = struct.unpack_from("<iii", data, 72)
    frames = end - start + 1
    if frames < 4400:
        fail(name, "%d frames" % frames)
    if len(data) != 84 + 2 * frames:
        fail(name, "size %d for %d frames" % (len(data), frames))
    samples = struct.unpack_from("<%dh" % ((len(data) - 84) // 2), data, 84)
    if -32768 in samples:
        fail(name, "sample -32768, below the writer's range")


def compare_reserved(name, data, original, ranges):
    if len(data) != len(original):
        fail(name, "size changed from %d to %d" % (len(original), len(data)))
        return
    for begin, end in ranges:
        if data[begin:end] != original[begin:end]:
            fail(name, "reserved bytes %d..%d changed: %r -> %r" % (begin, end - 1, original[begin:end],
                                                                   data[begin:end]))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main(argv):
    if not argv:
        print(__doc__)
        return 2
    folder = argv[0]
    original = None
    if "--original" in argv:
        original = argv[argv.index("--original") + 1]
    checks = [("PATTERN.QX0", check_pattern, reserved_ranges_pattern),
              ("ARRANGE2.QX0", check_arrange, reserved_ranges_arrange),
              ("DRUMKIT.QX0", check_drumkit, reserved_ranges_drumkit)]
    if "--tone-only" not in argv:
        for file_name, check, ranges in checks:
            path = os.path.join(folder, file_name)
            if not os.path.isfile(path):
                fail(file_name, "missing")
                continue
            data = read(path)
            check(data, file_name)
            if original is not None:
                compare_reserved(file_name, data, read(os.path.join(original, file_name)), ranges())
    for i, arg in enumerate(argv):
        if arg == "--tone" and i + 1 < len(argv):
            entry = argv[i + 1]
            if not re.fullmatch(r"SOUND\d{3}\.QX0", entry):
                fail(entry, "not a tone file name")
            elif not os.path.isfile(os.path.join(folder, entry)):
                fail(entry, "missing")
            else:
                check_tone(read(os.path.join(folder, entry)), entry)
    for line in errors:
        print(line)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
