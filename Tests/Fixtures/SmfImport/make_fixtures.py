#!/usr/bin/python3
"""Writes the Standard MIDI Files that the pattern import tests read, with mido.

Each file is small and made to show one behaviour of the import: the expected patterns are
written in the tests, from the import's rules, not from this script. mido writes running
status wherever two channel messages in a row share a status byte.

Run from anywhere: /usr/bin/python3 make_fixtures.py
"""
import os

from mido import Message, MetaMessage, MidiFile, MidiTrack

HERE = os.path.dirname(os.path.abspath(__file__))
DRUMS = 9  # MIDI channel 10


def track(*events):
    """A track of (delta, message) pairs, closed by an end of track after end_delta."""
    t = MidiTrack()
    for delta, message in events:
        t.append(message.copy(time=delta))
    return t


def note_on(key, velocity, channel=DRUMS):
    return Message('note_on', channel=channel, note=key, velocity=velocity)


def note_off(key, channel=DRUMS):
    return Message('note_off', channel=channel, note=key, velocity=64)


def eot():
    return MetaMessage('end_of_track')


def save(name, ticks, tracks, type_=1):
    f = MidiFile(type=type_, ticks_per_beat=ticks)
    f.tracks.extend(tracks)
    f.save(os.path.join(HERE, name))


# A tempo track in 3/4 ending at 1440 and a drum track at division 480.
save('tempo_and_drums.mid', 480, [
    track((0, MetaMessage('time_signature', numerator=3, denominator=4)),
          (0, MetaMessage('set_tempo', tempo=500000)),
          (960, MetaMessage('set_tempo', tempo=400000)),
          (480, eot())),
    track((480, note_on(36, 100)), (120, note_off(36)), (0, eot())),
])

# Format 0 at division 96: running status, a second note-on ending the first, a velocity-0
# note-on as note-off, keys 35 and 36 on one tick, other channels and an unmapped key whose
# deltas still count, controllers and a program change on the drum channel.
save('format0_mixed.mid', 96, [
    track((0, Message('program_change', channel=DRUMS, program=3)),
          (0, note_on(38, 80)),
          (0, note_on(60, 90, channel=0)),
          (48, note_on(38, 81)),
          (0, Message('control_change', channel=DRUMS, control=7, value=100)),
          (48, note_off(38)),
          (0, note_on(39, 70)),
          (96, note_on(42, 64)),
          (24, note_on(42, 0)),
          (72, note_on(35, 90)),
          (0, note_on(36, 100)),
          (12, note_off(35)),
          (84, note_on(46, 127, channel=1)),
          (96, note_on(49, 110)),
          (96, note_off(49)),
          (0, eot())),
], type_=0)

# 7/16 becomes 7/8; a second time signature later is ignored.
save('seven_sixteen.mid', 96, [
    track((0, MetaMessage('time_signature', numerator=7, denominator=16)),
          (100, MetaMessage('time_signature', numerator=4, denominator=4)),
          (0, eot())),
    track((0, note_on(38, 90)), (10, note_off(38)), (0, eot())),
])

# 12/8 becomes 6/8; the drum note ends past the last measure and is held into it.
save('twelve_eight.mid', 192, [
    track((0, MetaMessage('time_signature', numerator=12, denominator=8)), (0, eot())),
    track((0, note_on(51, 77)), (600, eot())),
])

# No time signature: 4/4. Track 3 closes track 2's note, and sends a note-off for track 1's
# note before that note starts (which leaves it sounding until the next note-off).
save('cross_track.mid', 96, [
    track((300, note_on(41, 50)), (0, eot())),
    track((200, note_on(45, 60)), (0, eot())),
    track((100, note_off(41)), (200, note_off(45)), (100, note_off(41)), (0, eot())),
])

# A header and no tracks.
save('no_tracks.mid', 96, [])

# Ends far past 999 measures; the notes at the end of measure 999 and later are dropped.
save('too_long.mid', 96, [
    track((0, note_on(36, 90)), (10, note_off(36)),
          (999 * 384 - 10, note_on(38, 90)), (10, note_off(38)),
          (2000000, eot())),
])

# For the format-0 converter: a tempo track and two note tracks on different channels, with
# running status, a system-exclusive event, controllers and events on shared ticks.
save('format1_merge.mid', 480, [
    track((0, MetaMessage('track_name', name='tempo')),
          (0, MetaMessage('set_tempo', tempo=500000)),
          (0, MetaMessage('time_signature', numerator=4, denominator=4)),
          (960, MetaMessage('set_tempo', tempo=400000)),
          (1000, MetaMessage('set_tempo', tempo=600000)),
          (0, eot())),
    track((0, Message('sysex', data=[0x41, 0x10, 0x42, 0x12])),
          (0, note_on(36, 100)), (240, note_on(38, 90)), (0, note_off(36)),
          (241, note_off(38)), (479, note_on(42, 70)), (1, Message('control_change', channel=DRUMS, control=10, value=3)),
          (960, note_off(42)), (0, eot())),
    track((0, Message('program_change', channel=2, program=5)),
          (240, Message('note_on', channel=2, note=60, velocity=64)),
          (720, Message('note_on', channel=2, note=60, velocity=0)),
          (3, Message('pitchwheel', channel=2, pitch=1000)),
          (0, eot())),
])

# 40 tracks of one note each, on channels 0 to 15 in turn, track n at tick 10 n.
save('forty_tracks.mid', 96, [
    track((10 * n, Message('note_on', channel=n % 16, note=40 + n, velocity=1 + n)), (5, eot()))
    for n in range(40)
])
