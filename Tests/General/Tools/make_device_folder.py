#!/usr/bin/env python3
"""Makes a device folder "CORVAN/QX0/" of the QX-410TR under a given root, byte by byte.

Written from the device's file layouts, independently of the editor's code:
- several songs whose header texts (bytes 16..47) and reserved fields hold non-zero bytes,
  so that a rewrite that does not keep them shows;
- tone files, one of them unreadable while a kit still refers to it;
- badly named folders beside the songs;
- with --hostile, a folder "hostile/" of song folders that each carry one damaged file;
- with --songs N, in place of all that, N sound songs with eight tones of one second each, as a
  device full of songs holds them (the reading benchmark's fixture);
- with --rich, in place of all that, two rich songs ("RICH ONE", current, and "RICH TWO"): every
  note of every kit has a tone, song tones and preset tones; notes 27, 35, 40 and 75 of the first
  kit each play a song tone of their own that no other note uses; the first pattern plays note 40
  alone; the five arrangements end on song patterns of different lengths, the same pattern
  numbers with other lengths in the other song (RICH_LAST_PATTERNS).

Usage: make_device_folder.py ROOT [--hostile | --songs N | --rich]
"""

import os
import random
import struct
import sys
import zlib

FAMILY = b"VELT QX0 Format "


def text16(text):
    data = text.encode("latin-1")
    assert len(data) == 16, text
    return data


def name_field(name, size):
    data = name.encode("latin-1")[:size]
    return data + b" " * (size - len(data))


class Song:
    """The content of one song, as plain lists."""

    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.patterns = [dict(name="", ts=19, measure=1, notes=[]) for _ in range(100)]
        self.arranges = [dict(name="", kit_group=0, kit_number=0, maps=[]) for _ in range(5)]
        self.kits = [dict(name="", notes=[dict(group=255, number=255, level=0, pan=64, mute=255)
                                          for _ in range(65)]) for _ in range(5)]

    def reserved(self, count):
        # never all zero, so that zero-filling writers are caught
        return bytes(self.rng.randrange(1, 256) for _ in range(count))


def header(kind, product, rng, scramble):
    if scramble:
        # the device may carry other texts; readers test only the family text
        return FAMILY + text16(kind[:8] + "#" + "".join(chr(rng.randrange(65, 91)) for _ in range(7))) + \
            bytes(rng.randrange(1, 256) for _ in range(16))
    return FAMILY + text16(kind) + text16(product)


def pattern_file(song, scramble=True):
    out = bytearray(header("PATTERN  Ver1.00", "QX-410TR        ", song.rng, scramble))
    out += struct.pack("<iiii", 28, 100, 8, 5000)
    address = 0x08000000
    for p in song.patterns:
        addr = 0
        if p["notes"]:
            addr = address
            address += 8 * (len(p["notes"]) + 1)
        out += name_field(p["name"], 12)
        out += bytes([p["ts"] & 0xFF]) + song.reserved(1)
        out += struct.pack("<H", p["measure"] & 0xFFFF) + song.reserved(4)
        out += struct.pack("<I", addr) + song.reserved(4)
    written = 0
    for p in song.patterns:
        if not p["notes"]:
            continue
        for tick, length, note, velocity in p["notes"]:
            out += struct.pack("<IHBB", tick, length, note, velocity)
            written += 1
        out += b"\xff" * 8
        written += 1
    out += b"\xff\xff\xff\xff\x00\x00\xff\x00" * (5000 - written)
    assert len(out) == 42864
    return bytes(out)


def arrange_file(song, scramble=True):
    out = bytearray(header("ARRANGE  Ver2.00", "QX-410TR        ", song.rng, scramble))
    out += struct.pack("<iiii", 16, 5, 12, 50)
    for a in song.arranges:
        out += name_field(a["name"], 12) + bytes([a["kit_group"], a["kit_number"]]) + song.reserved(2)
    for a in song.arranges:
        maps = list(a["maps"])
        for start, tempo, group, number in maps:
            out += struct.pack("<HH", start, tempo) + song.reserved(1) + bytes([group]) + \
                struct.pack("<H", number) + song.reserved(4)
        for _ in range(50 - len(maps)):
            out += b"\xff\xff\xff\xff" + song.reserved(1) + b"\xff\xff\xff" + song.reserved(4)
    assert len(out) == 3144
    return bytes(out)


def drumkit_file(song, scramble=True, first=24, last=88, kit_count=5):
    out = bytearray(header("DRUMKIT  Ver1.00", "QX-410          ", song.rng, scramble))
    out += bytes([kit_count]) + song.reserved(1) + bytes([first, last])
    kits = song.kits + [song.kits[0]] * (kit_count - len(song.kits))
    for k in kits:
        out += name_field(k["name"], 12) + song.reserved(4)
    for k in kits:
        notes = k["notes"] + [dict(group=255, number=255, level=0, pan=64, mute=255)] * max(0, last - first + 1 - 65)
        for n in notes[: last - first + 1]:
            out += bytes([n["group"], n["number"], n["level"], n["pan"], n["mute"]]) + song.reserved(3)
    return bytes(out)


def song_info_file(name, protect, rng):
    out = bytearray(FAMILY + text16("SONGINFO Ver2.00") + text16("QX-410          "))
    out += name_field(name, 32) + bytes([protect])
    out += bytes(rng.randrange(0, 256) for _ in range(47))  # the device pads its files
    return bytes(out)


def disk_info_file(song_id):
    out = FAMILY + text16("DISKINFO Ver2.00") + text16("QX-410          ") + song_id.encode("latin-1")
    return out + b"\x00" * 28


def tone_file(frames, seed, loop_code=1, byte70=0, end_offset=0, low=-32768):
    rng = random.Random(seed)
    out = bytearray(FAMILY + text16("RHY TONE Ver1.00") + text16("QX-410          "))
    out += struct.pack("<iii", 0, 0, 300) + bytes([255, 128, 255]) + b"\x00" * 6
    out += bytes([loop_code, byte70, 0]) + struct.pack("<iii", 0, frames // 2, frames - 1 + end_offset)
    for i in range(frames):
        out += struct.pack("<h", rng.randrange(low, 32768))
    return bytes(out)


def fill_song(song, index):
    rng = song.rng
    names = ["GROOVE%02d" % index, "Fill-In ", "BREAK  1"]
    for p in range(0, 100, 7):
        pat = song.patterns[p]
        pat["name"] = names[p % 3][:8]
        pat["ts"] = [19, 18, 26, 27][p % 4]
        pat["measure"] = 1 + p % 4
        count = rng.randrange(0, 24)
        ticks = sorted(rng.randrange(0, 384 * pat["measure"]) for _ in range(count))
        pat["notes"] = [(t, rng.randrange(0, 96), rng.choice([36, 38, 42, 46, 49]), rng.randrange(1, 128))
                        for t in ticks]
    for a, arrange in enumerate(song.arranges[:3]):
        arrange["name"] = "SONG-%d-%d" % (index, a)
        arrange["kit_group"] = a % 2
        arrange["kit_number"] = a
        start = 0
        for m in range(3 + a * 4):
            group = m % 2
            number = (m * 7) % 100
            arrange["maps"].append((start, 1200 + 10 * m, group, number))
            start += 1 + m % 3
    for k, kit in enumerate(song.kits):
        kit["name"] = "KIT %d" % k
        for i, note in enumerate(kit["notes"]):
            if i % 5 == 0:
                note.update(group=0, number=i % 41, level=rng.randrange(0, 256), pan=rng.randrange(0, 128),
                            mute=0 if i in (18, 22) else 255)
    # song tones 0 and 5 exist; 7 is referred to but its file does not read
    song.kits[0]["notes"][12].update(group=1, number=0, level=0, pan=64, mute=255)
    song.kits[1]["notes"][14].update(group=1, number=5, level=10, pan=30, mute=255)
    song.kits[2]["notes"][16].update(group=1, number=7, level=20, pan=90, mute=255)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_song(folder, song, name, protect=0):
    write(os.path.join(folder, "SONGINF2.QX0"), song_info_file(name, protect, song.rng))
    write(os.path.join(folder, "PATTERN.QX0"), pattern_file(song))
    write(os.path.join(folder, "ARRANGE2.QX0"), arrange_file(song))
    write(os.path.join(folder, "DRUMKIT.QX0"), drumkit_file(song))


def make_device(root):
    qx = os.path.join(root, "CORVAN", "QX0")
    os.makedirs(qx, exist_ok=True)
    write(os.path.join(qx, "DISKINF2.QX0"), disk_info_file("0002"))
    for index, (song_id, name) in enumerate([("0001", "MY SONG "), ("0002", "ANOTHER"), ("0003", "ABC")]):
        song = Song(1000 + index)
        fill_song(song, index)
        folder = os.path.join(qx, "SONG%s.QX0" % song_id)
        write_song(folder, song, name, protect=index == 2)
        write(os.path.join(folder, "SOUND000.QX0"), tone_file(4400, index * 10))
        write(os.path.join(folder, "SOUND005.QX0"), tone_file(4410, index * 10 + 1, loop_code=2))
        write(os.path.join(folder, "SOUND007.QX0"), tone_file(4400, index * 10 + 2, byte70=1))
        write(os.path.join(folder, "SOUND009.QX0"), tone_file(4400, index * 10 + 3))  # no kit uses slot 9
    # folders that are not songs
    for bad in ["SONG001.QX0", "song0009.QX0", "SONG0004.qx0", "SONG0008.QX0", "NOTES"]:
        os.makedirs(os.path.join(qx, bad), exist_ok=True)
    write(os.path.join(qx, "SONG0006.QX0"), b"a file, not a folder")
    song = Song(77)
    fill_song(song, 7)
    write_song(os.path.join(qx, "SONGABCD.QX0"), song, "ZZ LAST ")


def make_hostile(root):
    base = os.path.join(root, "hostile")

    def variant(label, song=None, **files):
        folder = os.path.join(base, label)
        song = song or Song(zlib.crc32(label.encode()))
        if song.patterns[0]["name"] == "":
            fill_song(song, 3)
        contents = {"PATTERN.QX0": pattern_file(song), "ARRANGE2.QX0": arrange_file(song),
                    "DRUMKIT.QX0": drumkit_file(song)}
        contents.update({k.replace("_", "."): v for k, v in files.items()})
        for file_name, data in contents.items():
            write(os.path.join(folder, file_name), data)

    song = Song(5)
    fill_song(song, 5)
    pattern = pattern_file(song)
    arrange = arrange_file(song)
    drumkit = drumkit_file(song)
    variant("short-pattern", PATTERN_QX0=pattern[:30000])
    variant("short-arrange", ARRANGE2_QX0=arrange[:100])
    variant("short-drumkit", DRUMKIT_QX0=drumkit[:47])
    variant("family-text", PATTERN_QX0=b"VELT QX0 format " + pattern[16:],
            ARRANGE2_QX0=b"VELT QX1 Format " + arrange[16:], DRUMKIT_QX0=b"velt qx0 format " + drumkit[16:])
    huge = bytearray(pattern)
    huge[52:56] = struct.pack("<i", 0x7FFFFFFF)
    huge_notes = bytearray(pattern)
    huge_notes[60:64] = struct.pack("<i", 0x7FFFFFF0)
    huge_maps = bytearray(arrange)
    huge_maps[60:64] = struct.pack("<i", 0x7FFFFFFF)
    huge_kits = bytearray(drumkit)
    huge_kits[48] = 255
    huge_kits[50:52] = bytes([0, 255])
    variant("huge-counts", PATTERN_QX0=bytes(huge), ARRANGE2_QX0=bytes(huge_maps), DRUMKIT_QX0=bytes(huge_kits))
    variant("huge-note-count", PATTERN_QX0=bytes(huge_notes))
    tone = bytearray(tone_file(4400, 9))
    tone[80:84] = struct.pack("<i", 0x7FFFFFFF)
    tone_negative = bytearray(tone_file(4400, 9))
    tone_negative[72:76] = struct.pack("<i", -0x80000000)
    variant("huge-frames", SOUND000_QX0=bytes(tone), SOUND001_QX0=bytes(tone_negative),
            SOUND002_QX0=tone_file(4399, 3), SOUND003_QX0=tone_file(4400, 4)[:-1])

    odd = Song(6)
    fill_song(odd, 6)
    odd.patterns[3].update(ts=200, measure=0, name="ODD TS  ")
    odd.patterns[4].update(ts=32, measure=0xFFFF, name="HUGE    ")
    odd.arranges[0]["maps"] = [(0, 1200, 1, 3), (4, 1200, 1, 3), (4, 1300, 0, 1), (2, 1400, 0, 2), (9, 1000, 1, 4)]
    variant("odd-values", song=odd)

    wide = Song(8)
    fill_song(wide, 8)
    variant("kit-range-30-100", song=wide, DRUMKIT_QX0=drumkit_file(wide, first=30, last=100))
    variant("kit-count-7", song=wide, DRUMKIT_QX0=drumkit_file(wide, kit_count=7))
    more = bytearray(pattern_file(wide))
    more[52:56] = struct.pack("<i", 120)
    # 20 more records before the note area: the table is sound, the layout is not the device's
    records_end = 64 + 100 * 28
    more = more[:records_end] + b"EXTRA   \x20\x20\x20\x20\x13\x00\x01\x00" + bytes(12) + bytes(28 * 19) + more[records_end:]
    variant("pattern-count-120", song=wide, PATTERN_QX0=bytes(more))

    # 60 map records per arrangement, none a terminate map: sound, but not the device's layout
    maps60 = bytearray(arrange_file(wide))
    maps60[60:64] = struct.pack("<i", 60)
    lists = bytearray()
    for a in range(5):
        for m in range(60):
            lists += struct.pack("<HH", 2 * m, 1000 + a) + b"\x11" + bytes([1]) + struct.pack("<H", m % 100) + b"\x22" * 4
    variant("maps-60", song=wide, ARRANGE2_QX0=bytes(maps60[:144]) + bytes(lists))


def make_full_device(root, count):
    qx = os.path.join(root, "CORVAN", "QX0")
    os.makedirs(qx, exist_ok=True)
    write(os.path.join(qx, "DISKINF2.QX0"), disk_info_file("0001"))
    for index in range(count):
        song = Song(2000 + index)
        fill_song(song, index)
        folder = os.path.join(qx, "SONG%04d.QX0" % (index + 1))
        write_song(folder, song, "SONG %03d" % index)
        rng = random.Random(3000 + index)
        for slot in range(0, 80, 10):
            write(os.path.join(folder, "SOUND%03d.QX0" % slot), full_tone_file(44100, rng))


# Per rich song: the song pattern each arrangement ends on, and that pattern's length in measures.
RICH_LAST_PATTERNS = {
    "0001": [(10, 4), (21, 2), (32, 7), (43, 1), (54, 3)],
    "0002": [(10, 2), (21, 5), (32, 3), (43, 6), (54, 8)],
}
# The first kit's notes whose song tone no other note uses.
RICH_OWN_TONES = {27: 27, 35: 35, 40: 40, 75: 75}


def fill_rich_song(song, song_id):
    last = dict(RICH_LAST_PATTERNS[song_id])
    shift = int(song_id)
    # Pattern 0 plays note 40 alone, on every eighth of one 4/4 measure, softer in the second song.
    song.patterns[0].update(name="NOTE 40", ts=19, measure=1,
                            notes=[(48 * i, 24, 40, 110 - 10 * shift - 5 * i) for i in range(8)])
    for p in range(1, 100):
        if p % 3 and p not in last:
            continue
        ts = [19, 18, 26, 27][(p + shift) % 4]
        measure = last.get(p, 1 + (p + shift) % 5)
        ticks = measure * {19: 384, 18: 288, 26: 144, 27: 192}[ts]
        count = 4 + (p * 7 + shift) % 13
        notes = [(ticks * i // count, 12 + (p + i) % 60, 24 + (p * 5 + i * 11) % 65, 1 + (p * 13 + i * 29) % 127)
                 for i in range(count)]
        song.patterns[p].update(name="R%d P%02d" % (shift, p), ts=ts, measure=measure, notes=notes)
    for a, arrange in enumerate(song.arranges):
        # The last one plays a preset kit; the others the song's kit of their number.
        arrange.update(name="RICH %d-%d" % (shift, a), kit_group=0 if a == 4 else 1,
                       kit_number=3 if a == 4 else a)
        start = 0
        for m in range(2 + a):
            group = m % 2
            number = (a * 17 + m * 5) % (327 if group == 0 else 100)
            arrange["maps"].append((start, 900 + 37 * m + 11 * a, group, number))
            start += 1 + (m + a) % 4
        arrange["maps"].append((start, 1200 + 10 * a, 1, RICH_LAST_PATTERNS[song_id][a][0]))
    for k, kit in enumerate(song.kits):
        kit["name"] = "RICH KIT %d" % (k + 1)
        for i, note in enumerate(kit["notes"]):
            number = 24 + i
            if k == 0 and number in RICH_OWN_TONES:
                tone = (1, RICH_OWN_TONES[number])
            elif (i + k) % 3 == 0:
                tone = (1, (i + k) % 10)
            else:
                tone = (0, (i * 7 + k) % 41)
            note.update(group=tone[0], number=tone[1], level=(i * 37 + k * 11 + shift) % 256,
                        pan=(i * 19 + k * 5) % 128, mute=0 if (i + k) % 11 == 0 else 255)


def make_rich_device(root):
    qx = os.path.join(root, "CORVAN", "QX0")
    os.makedirs(qx, exist_ok=True)
    write(os.path.join(qx, "DISKINF2.QX0"), disk_info_file("0001"))
    for song_id, name in [("0001", "RICH ONE"), ("0002", "RICH TWO")]:
        song = Song(4000 + int(song_id))
        fill_rich_song(song, song_id)
        folder = os.path.join(qx, "SONG%s.QX0" % song_id)
        write_song(folder, song, name)
        for slot in list(range(10)) + sorted(RICH_OWN_TONES.values()):
            write(os.path.join(folder, "SOUND%03d.QX0" % slot),
                  tone_file(4400 + 10 * slot, 5000 + 200 * int(song_id) + slot, loop_code=slot % 3, low=-32767))


def full_tone_file(frames, rng):
    out = bytearray(FAMILY + text16("RHY TONE Ver1.00") + text16("QX-410          "))
    out += struct.pack("<iii", 0, 0, 300) + bytes([255, 128, 255]) + b"\x00" * 6
    out += bytes([1, 0, 0]) + struct.pack("<iii", 0, frames // 2, frames - 1)
    return bytes(out) + rng.randbytes(2 * frames)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    root = sys.argv[1]
    if "--rich" in sys.argv[2:]:
        make_rich_device(root)
        return 0
    if "--songs" in sys.argv[2:]:
        make_full_device(root, int(sys.argv[sys.argv.index("--songs") + 1]))
        return 0
    make_device(root)
    if "--hostile" in sys.argv[2:]:
        make_hostile(root)
    return 0


if __name__ == "__main__":
    sys.exit(main())
