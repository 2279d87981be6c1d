#!/usr/bin/env python3
"""Writes the note lists of the 294 preset style patterns as C++ table rows.

Each of the 49 styles has six parts (IN, V1, F1, V2, F2, E). The grooves are composed here
from a few musical rules per style family; measure counts follow the spacing of the preset
arrangements' maps so that every part fills its place in its arrangement. The output is
deterministic. Usage: make_preset_patterns.py > General/Com/PresetStylePatterns.inc
"""
import math
import random
import sys

PPQ = 96
BAR = 4 * PPQ
S16 = PPQ // 4
S8 = PPQ // 2
T8 = PPQ // 3  # a triplet eighth

KICK, SNARE, SNARE2, RIM, CHH, OHH, RIDE, CRASH = 36, 38, 40, 31, 42, 46, 51, 49
TOM_HI, TOM_MID, TOM_LO, TOM_FLOOR, COWBELL, CLAVES = 50, 48, 45, 41, 56, 75
LENGTH = 10

STYLES = ["ROCK1", "ROCK2", "ROCK3", "ROCK4", "ROCK5", "ROCK6", "HdRc1", "HdRc2", "HdRc3", "HdRc4",
          "HdRc5", "HEVY1", "HEVY2", "HEVY3", "HEVY4", "HEVY5", "POP1 ", "POP2 ", "POP3 ", "POP4 ",
          "POP5 ", "POP6 ", "POP7 ", "POP8 ", "BALD1", "BALD2", "BLUS1", "BLUS2", "BLUS3", "BLUS4",
          "R&B1 ", "R&B2 ", "R&B3 ", "R&B4 ", "R&B5 ", "JAZZ1", "JAZZ2", "JAZZ3", "FUSN1", "FUSN2",
          "H.Hp1", "H.Hp2", "FUNK ", "HOUSE", "Cnty1", "Cnty2", "Othr1", "Othr2", "Othr3"]
PARTS = ["IN", "V1", "F1", "V2", "F2", "E "]

# Start measures of the nine maps of each style's preset arrangement (IN, V1, F1, V2, F2, V2, E,
# BREAK, V1): the measure counts of the parts are chosen so that each part fits its maps.
STARTS = [
    [0, 1, 3, 5, 7, 9, 11, 15, 18], [0, 2, 4, 6, 8, 10, 12, 16, 19], [0, 2, 5, 6, 9, 10, 14, 16, 19],
    [0, 4, 7, 8, 11, 12, 14, 18, 21], [0, 4, 7, 8, 11, 12, 14, 16, 19], [0, 1, 8, 9, 16, 17, 21, 23, 26],
    [0, 4, 7, 8, 11, 12, 14, 17, 20], [0, 2, 9, 10, 17, 18, 22, 24, 27], [0, 4, 7, 8, 11, 12, 14, 19, 22],
    [0, 3, 6, 7, 10, 11, 14, 17, 20], [0, 1, 4, 5, 8, 9, 11, 12, 15], [0, 4, 10, 12, 18, 20, 24, 28, 31],
    [0, 2, 8, 10, 16, 18, 20, 22, 25], [0, 2, 8, 10, 16, 18, 20, 23, 26], [0, 2, 8, 10, 16, 18, 20, 23, 26],
    [0, 4, 7, 8, 11, 12, 14, 15, 18], [0, 2, 5, 6, 9, 10, 12, 16, 19], [0, 2, 5, 6, 9, 10, 12, 14, 17],
    [0, 2, 5, 6, 9, 10, 12, 14, 17], [0, 2, 5, 6, 9, 10, 12, 16, 19], [0, 2, 5, 6, 9, 10, 12, 14, 17],
    [0, 2, 5, 6, 9, 10, 12, 14, 17], [0, 3, 6, 7, 10, 11, 13, 15, 18], [0, 4, 7, 8, 15, 16, 20, 23, 26],
    [0, 4, 7, 8, 11, 12, 14, 17, 20], [0, 1, 4, 5, 8, 9, 11, 13, 16], [0, 1, 4, 5, 8, 9, 12, 15, 18],
    [0, 4, 11, 12, 19, 20, 24, 28, 31], [0, 2, 9, 10, 17, 18, 22, 25, 28], [0, 4, 7, 8, 11, 12, 14, 16, 19],
    [0, 4, 7, 8, 11, 12, 14, 17, 20], [0, 2, 5, 6, 9, 10, 12, 17, 20], [0, 4, 7, 8, 11, 12, 14, 17, 20],
    [0, 4, 11, 12, 19, 20, 24, 25, 28], [0, 4, 7, 8, 11, 12, 14, 18, 21], [0, 2, 4, 6, 8, 10, 12, 14, 17],
    [0, 4, 6, 8, 10, 12, 14, 16, 19], [0, 4, 11, 12, 19, 20, 24, 29, 32], [0, 4, 11, 12, 19, 20, 24, 28, 31],
    [0, 1, 4, 5, 8, 9, 11, 14, 17], [0, 1, 8, 9, 16, 17, 21, 22, 25], [0, 2, 9, 10, 17, 18, 22, 24, 27],
    [0, 1, 3, 5, 7, 9, 11, 12, 15], [0, 2, 5, 6, 9, 10, 12, 14, 17], [0, 2, 5, 6, 9, 10, 12, 13, 16],
    [0, 1, 4, 5, 8, 9, 11, 13, 16], [0, 1, 8, 9, 16, 17, 21, 23, 26], [0, 4, 6, 8, 10, 12, 14, 18, 21],
    [0, 1, 4, 5, 8, 9, 11, 13, 16],
]


def measure_counts(starts):
    lengths = [b - a for a, b in zip(starts, starts[1:])]  # the last V1 map runs on: not counted
    uses = {"IN": [lengths[0]], "V1": [lengths[1]], "F1": [lengths[2]], "V2": [lengths[3], lengths[5]],
            "F2": [lengths[4]], "E ": [lengths[6]]}
    counts = {}
    for part, ls in uses.items():
        g = 0
        for n in ls:
            g = math.gcd(g, n)
        while g > 5:  # a part is at most five measures: the largest divisor that fits
            g = max(d for d in range(1, 6) if g % d == 0)
        counts[part] = max(1, g)
    return counts


def family(style):
    s = style.strip()
    for prefix, fam in (("ROCK", "rock"), ("HdRc", "hard"), ("HEVY", "heavy"), ("POP", "pop"),
                        ("BALD", "ballad"), ("BLUS", "blues"), ("R&B", "rnb"), ("JAZZ", "jazz"),
                        ("FUSN", "fusion"), ("H.Hp", "hiphop"), ("FUNK", "funk"), ("HOUSE", "house"),
                        ("Cnty", "country"), ("Othr", "other")):
        if s.startswith(prefix):
            return fam
    raise ValueError(style)


class Groove:
    """One style's vocabulary: where the kick, snare and cymbal fall in a measure."""

    def __init__(self, fam, variant, rng):
        self.fam = fam
        self.rng = rng
        self.swing = fam in ("blues", "jazz") or (fam == "rnb" and variant % 2 == 1) or \
            (fam == "country" and variant == 1) or (fam == "hiphop" and variant == 1)
        self.cymbal = RIDE if fam == "jazz" or (fam == "fusion" and variant == 1) else CHH
        sixteen = fam in ("funk", "hiphop", "fusion", "rnb") or (fam == "pop" and variant % 3 == 2)
        self.hat_step = S16 if sixteen and not self.swing else S8
        if fam == "house":
            self.hat_step = S8
        kicks = {
            "rock": [[0, 8], [0, 8, 10], [0, 6, 8], [0, 3, 8, 10], [0, 8, 11], [0, 10]],
            "hard": [[0, 8, 10], [0, 2, 8], [0, 6, 8, 10], [0, 8, 9], [0, 3, 6, 8]],
            "heavy": [[0, 2, 8, 10], [0, 1, 2, 8, 9, 10], [0, 8], [0, 2, 4, 8, 10, 12], [0, 3, 6, 8, 11]],
            "pop": [[0, 8], [0, 6, 8], [0, 7, 10], [0, 8, 10], [0, 3, 8], [0, 10], [0, 6, 10], [0, 4, 8, 12]],
            "ballad": [[0, 10], [0, 7]],
            "blues": [[0, 8], [0, 6, 8], [0, 8, 12], [0, 4, 8, 12]],
            "rnb": [[0, 7, 10], [0, 3, 10], [0, 6, 9], [0, 10, 11], [0, 7, 8]],
            "jazz": [[0], [0, 10], [6]],
            "fusion": [[0, 3, 10], [0, 7, 11]],
            "hiphop": [[0, 3, 10], [0, 7, 9]],
            "funk": [[0, 3, 7, 10]],
            "house": [[0, 4, 8, 12]],
            "country": [[0, 8], [0, 6, 8]],
            "other": [[0, 7], [0, 3, 6, 8, 11], [0, 8, 10]],
        }[fam]
        self.kicks = kicks[variant % len(kicks)]
        self.snares = [4, 12]
        if fam == "heavy" and variant == 0:
            self.snares = [8]  # half time
        if fam == "ballad" and variant == 1:
            self.snares = [8]
        if fam == "jazz":
            self.snares = [14] if variant == 2 else []
        if fam == "other" and variant == 0:
            self.snares = [6, 14]  # a reggae one-drop feel
        self.ghosts = fam in ("funk", "rnb", "fusion", "hiphop")
        self.open_hat = fam in ("house", "funk", "pop", "rnb") and variant % 2 == 0

    def t(self, step16):
        """A sixteenth index in the measure to ticks, swung where the style swings."""
        if not self.swing:
            return step16 * S16
        beat, pos = divmod(step16, 4)
        return beat * PPQ + {0: 0, 1: T8, 2: 2 * T8, 3: 2 * T8 + T8 // 2}[pos]

    def vel(self, base, spread=8):
        return max(1, min(127, base + self.rng.randint(-spread, spread)))

    def measure(self, bar, busy=False):
        n = []
        o = bar * BAR
        # cymbal line
        if self.fam == "jazz":
            for beat in range(4):
                n.append((o + beat * PPQ, RIDE, self.vel(86 if beat % 2 else 72)))
                if beat % 2 == 1:
                    n.append((o + beat * PPQ + 2 * T8, RIDE, self.vel(60)))
                if beat % 2 == 1:
                    n.append((o + beat * PPQ, CHH, self.vel(64)))  # hi-hat foot on 2 and 4
        else:
            step = self.hat_step // S16
            for s in range(0, 16, step):
                accent = s % 4 == 0
                inst = self.cymbal
                if self.open_hat and s % 4 == 2 and self.fam == "house":
                    inst = OHH
                if busy and s == 14 and self.open_hat:
                    inst = OHH
                n.append((o + self.t(s), inst, self.vel(92 if accent else 66)))
        for s in self.kicks:
            n.append((o + self.t(s), KICK, self.vel(112 if s % 8 == 0 else 96)))
        if busy and self.fam not in ("jazz", "ballad", "house"):
            n.append((o + self.t(14), KICK, self.vel(90)))
        for s in self.snares:
            n.append((o + self.t(s), SNARE, self.vel(116)))
        if self.fam == "jazz":
            n.append((o + self.t(6 if bar % 2 else 14), SNARE, self.vel(45)))
        if self.ghosts:
            for s in (7, 9) if bar % 2 == 0 else (3, 9, 15):
                n.append((o + self.t(s), SNARE, self.vel(38, 4)))
        if self.fam == "country":
            n.append((o + self.t(4), RIM, self.vel(70)))
        if self.fam == "other" and self.kicks == [0, 3, 6, 8, 11]:
            n.append((o + self.t(2), COWBELL, self.vel(80)))
            n.append((o + self.t(10), COWBELL, self.vel(80)))
        return n

    def fill(self, bar, big):
        """The last beats of a measure given to the toms and snare."""
        o = bar * BAR
        n = [x for x in self.measure(bar) if x[0] < o + (PPQ * 2 if big else PPQ * 3)]
        start_step = 8 if big else 12
        toms = [SNARE, SNARE, TOM_HI, TOM_HI, TOM_MID, TOM_MID, TOM_LO, TOM_FLOOR] if big else \
            [SNARE, TOM_HI, TOM_MID, TOM_FLOOR]
        steps = range(start_step, 16)
        if self.swing:
            steps = range(start_step, 16, 2)
            toms = toms[::2] if big else toms[:2]
        for i, s in enumerate(steps):
            n.append((o + self.t(s), toms[min(i, len(toms) - 1)], self.vel(100 + 2 * i, 5)))
        if big:
            n.append((o + self.t(15), KICK, self.vel(100)))
        return n


def compose(style_index, style):
    rng = random.Random(style_index * 7919 + 17)
    fam = family(style)
    variant = int(style.strip()[-1]) - 1 if style.strip()[-1].isdigit() else 0
    g = Groove(fam, variant, rng)
    counts = measure_counts(STARTS[style_index])
    out = {}
    m = counts["IN"]
    notes = []
    for bar in range(m - 1):
        notes += g.measure(bar)
    notes += g.fill(m - 1, big=False) if m > 1 else \
        [(k * PPQ, RIM, g.vel(90)) for k in range(4)] + [(3 * PPQ + S8, RIM, g.vel(80))]
    out["IN"] = (m, notes)
    for part, variation, fill in (("V1", False, None), ("F1", False, False), ("V2", True, None),
                                  ("F2", True, True)):
        m = counts[part]
        notes = []
        for bar in range(m):
            last = bar == m - 1
            if fill is not None and last:
                notes += g.fill(bar, big=fill)
            else:
                notes += g.measure(bar, busy=variation and bar % 2 == 1)
        if variation and fam != "jazz":
            notes.append((0, CRASH, g.vel(104)))
            notes = [x for x in notes if not (x[0] == 0 and x[1] in (CHH, RIDE))]
        out[part] = (m, notes)
    m = counts["E "]
    notes = []
    for bar in range(m - 1):
        notes += g.measure(bar)
    o = (m - 1) * BAR
    notes += [(o, CRASH, g.vel(118)), (o, KICK, g.vel(118))]
    if m == 1 and fam not in ("jazz", "ballad"):
        notes += [(o + 2 * PPQ, SNARE, g.vel(110)), (o + 2 * PPQ, CRASH, g.vel(110)),
                  (o + 2 * PPQ, KICK, g.vel(110))]
    out["E "] = (m, notes)
    return out


def rock1_overrides(patterns):
    # The first two patterns are the device's own and stand as it has them.
    patterns[0] = (1, [(0, 10, 42, 78), (96, 10, 42, 78), (192, 10, 38, 104), (192, 10, 42, 78),
                       (240, 10, 36, 101), (288, 10, 38, 110), (288, 10, 42, 78), (336, 10, 36, 75),
                       (360, 10, 36, 79)])
    v1 = [(0, 7, 36, 127), (0, 6, 42, 70), (48, 7, 42, 40), (96, 8, 38, 127)]
    rest = [(144, 7, 42, 42), (192, 6, 42, 70), (192, 7, 36, 118), (240, 7, 42, 40), (288, 8, 38, 124),
            (288, 6, 42, 72), (336, 7, 42, 44), (384, 7, 36, 124), (384, 6, 42, 70), (432, 7, 42, 42),
            (480, 8, 38, 126), (480, 6, 42, 68), (528, 7, 42, 40), (552, 7, 36, 96), (576, 7, 36, 116),
            (576, 6, 42, 70), (624, 7, 42, 44), (672, 8, 38, 122), (672, 6, 42, 74), (720, 7, 42, 46),
            (744, 7, 36, 90), (96, 6, 42, 72), (768 - 24, 6, 42, 48)]
    rest = [x for x in rest if x[0] < 768][:23]
    patterns[1] = (2, v1 + rest)


def main():
    patterns = []
    for si, style in enumerate(STYLES):
        parts = compose(si, style)
        for part in PARTS:
            m, notes = parts[part]
            notes = sorted({(t, n): v for t, n, v in notes}.items())  # one hit per drum and tick
            rows = [(t, LENGTH, n, v) for (t, n), v in notes if 0 <= t < m * BAR]
            assert len(rows) <= 128, (style, part, len(rows))
            patterns.append((m, rows))
    rock1_overrides(patterns)
    # Notes keep their tick order; within a tick the order above stands.
    p1m, p1 = patterns[1]
    patterns[1] = (p1m, p1[:4] + sorted(p1[4:], key=lambda x: x[0]))
    assert len(patterns[1][1]) == 27, len(patterns[1][1])
    w = sys.stdout.write
    w("// Generated by Tools/make_preset_patterns.py; edit the generator, not this file.\n")
    w("// One row a preset style pattern: measure count, then its notes as\n")
    w("// {tick, length, note, velocity}, in tick order.\n")
    total = 0
    for i, (m, rows) in enumerate(patterns):
        total += len(rows)
        name = STYLES[i // 6] + "-" + PARTS[i % 6]
        body = ", ".join("{%d, %d, %d, %d}" % r for r in rows)
        w("QX_STYLE_PATTERN(%d, \"%s\", %d, {%s})\n" % (i, name, m, body))
    w("// %d notes in all\n" % total)


if __name__ == "__main__":
    main()
