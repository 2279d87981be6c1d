#!/usr/bin/python3
"""Checks a converted format-0 Standard MIDI File against the file it was made from, with mido.

Usage: check_format0.py INPUT OUTPUT RESOLUTION CHANNEL KEEP_SYSEX KEEP_TEMPO
CHANNEL is -1 for every channel; KEEP_SYSEX and KEEP_TEMPO are 0 or 1.

From the input's first 32 tracks it takes every channel message (of CHANNEL only, when it is
not -1), the system-exclusive events when kept and the tempo events when kept, each at
RESOLUTION x its absolute tick / the input's ticks per beat (truncated), in the order of the
input's absolute ticks and, on equal ticks, by track and then by position in the track. The output must be format 0
with one track, RESOLUTION ticks per beat, exactly those events at those absolute times, and
end with an end of track. Exit status 0 when it does; each difference is printed.
"""
import sys

import mido


def main():
    source, converted, resolution, channel, keep_sysex, keep_tempo = sys.argv[1:7]
    resolution, channel = int(resolution), int(channel)
    keep_sysex, keep_tempo = keep_sysex == '1', keep_tempo == '1'

    original = mido.MidiFile(source)
    expected = []
    for index, track in enumerate(original.tracks[:32]):
        tick = 0
        for position, message in enumerate(track):
            tick += message.time
            if message.is_meta:
                if message.type != 'set_tempo' or not keep_tempo:
                    continue
                data = ('tempo', message.tempo)
            elif message.type == 'sysex':
                if not keep_sysex:
                    continue
                data = tuple(message.bytes())
            else:
                if channel >= 0 and message.channel != channel:
                    continue
                data = tuple(message.bytes())
            expected.append((tick, index, position, data))
    expected.sort(key=lambda e: (e[0], e[1], e[2]))
    expected = [(resolution * e[0] // original.ticks_per_beat, e[3]) for e in expected]

    result = mido.MidiFile(converted)
    problems = []
    if result.type != 0 or len(result.tracks) != 1:
        problems.append('type %d with %d tracks' % (result.type, len(result.tracks)))
    if result.ticks_per_beat != resolution:
        problems.append('ticks per beat %d' % result.ticks_per_beat)
    got = []
    tick = 0
    track = result.tracks[0] if result.tracks else []
    for message in track:
        tick += message.time
        if message.is_meta:
            if message.type == 'set_tempo':
                got.append((tick, ('tempo', message.tempo)))
            elif message.type != 'end_of_track':
                problems.append('unexpected meta event %s' % message)
        else:
            got.append((tick, tuple(message.bytes())))
    if not track or track[-1].type != 'end_of_track':
        problems.append('no end of track at the end')
    if got != expected:
        problems.append('events differ:\n expected %s\n got      %s' % (expected, got))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
