#!/usr/bin/python3
"""Writes the Standard MIDI File fixtures with mido, then reads them back with mido
and writes what it reports, one line per chunk or event, into a .txt beside each.

Line forms (numbers decimal, bytes as upper-case hex without spaces):
  header <format> <tracks> <ticks per beat>
  track
  short <delta> <status and data bytes>
  sysex <delta> <F0 ... F7>
  meta <delta> <type> <data or -> [name=value ...]

Run from anywhere: /usr/bin/python3 make_fixtures.py
"""
import os

import mido
from mido import Message, MetaMessage, MidiFile, MidiTrack
from mido.midifiles import meta

HERE = os.path.dirname(os.path.abspath(__file__))


def variable_int_length(data):
    """Bytes taken by the variable-length number at the start of data."""
    for i, byte in enumerate(data):
        if byte < 0x80:
            return i + 1
    raise ValueError('unterminated number')


def meta_data(msg):
    raw = msg.bytes()  # FF, type, length, data
    return bytes(raw[2 + variable_int_length(raw[2:]):])


TEXT_TYPES = ('text', 'copyright', 'track_name', 'instrument_name', 'lyrics',
              'marker', 'cue_marker')


def meta_fields(msg):
    if msg.type == 'sequence_number':
        return ['number=%d' % msg.number]
    if msg.type in TEXT_TYPES:
        text = msg.name if msg.type in ('track_name', 'instrument_name') else msg.text
        return ['text=' + text.encode('latin1').hex().upper()]
    if msg.type == 'channel_prefix':
        return ['channel=%d' % msg.channel]
    if msg.type == 'set_tempo':
        return ['tempo=%d' % msg.tempo]
    if msg.type == 'smpte_offset':
        # The hours byte as mido stores it, the frame rate in its top bits.
        hours = (meta._smpte_framerate_encode[msg.frame_rate] << 6) | msg.hours
        return ['hours=%d' % hours, 'minutes=%d' % msg.minutes,
                'seconds=%d' % msg.seconds, 'frames=%d' % msg.frames,
                'subframes=%d' % msg.sub_frames]
    if msg.type == 'time_signature':
        return ['numerator=%d' % msg.numerator,
                'denominator=%d' % msg.denominator,
                'clocks=%d' % msg.clocks_per_click,
                'notated=%d' % msg.notated_32nd_notes_per_beat]
    if msg.type == 'key_signature':
        return ['key=' + msg.key]
    return []


def describe(path):
    midi = MidiFile(path)
    lines = ['header %d %d %d' % (midi.type, len(midi.tracks), midi.ticks_per_beat)]
    for track in midi.tracks:
        lines.append('track')
        for msg in track:
            if msg.is_meta:
                data = meta_data(msg)
                line = 'meta %d %02X %s' % (msg.time, msg.bytes()[1],
                                            data.hex().upper() or '-')
                fields = meta_fields(msg)
                if fields:
                    line += ' ' + ' '.join(fields)
            elif msg.type == 'sysex':
                line = 'sysex %d %s' % (msg.time, bytes(msg.bytes()).hex().upper())
            else:
                line = 'short %d %s' % (msg.time, bytes(msg.bytes()).hex().upper())
            lines.append(line)
    return '\n'.join(lines) + '\n'


def format0():
    midi = MidiFile(type=0, ticks_per_beat=480)
    track = MidiTrack()
    midi.tracks.append(track)
    track += [
        MetaMessage('sequence_number', number=7),
        MetaMessage('track_name', name='Groove 1'),
        MetaMessage('copyright', text='(c) nobody'),
        MetaMessage('set_tempo', tempo=500000),
        MetaMessage('time_signature', numerator=3, denominator=8,
                    clocks_per_click=12, notated_32nd_notes_per_beat=8),
        MetaMessage('key_signature', key='Bb'),
        MetaMessage('smpte_offset', frame_rate=25, hours=1, minutes=2,
                    seconds=3, frames=4, sub_frames=5),
        MetaMessage('channel_prefix', channel=9),
        Message('program_change', channel=9, program=0),
        Message('control_change', channel=9, control=7, value=100),
        # Three note-ons in a row: the file carries the last two in running status.
        Message('note_on', channel=9, note=36, velocity=100, time=0),
        Message('note_on', channel=9, note=42, velocity=80, time=0),
        Message('note_on', channel=9, note=36, velocity=0, time=240),
        Message('note_off', channel=9, note=42, velocity=64, time=0),
        Message('polytouch', channel=9, note=38, value=33, time=120),
        Message('aftertouch', channel=9, value=90, time=1),
        Message('aftertouch', channel=9, value=91, time=1),
        Message('pitchwheel', channel=9, pitch=-8192, time=127),
        Message('pitchwheel', channel=9, pitch=8191, time=128),
        Message('sysex', data=[0x7D, 0x10, 0x01, 0x02], time=16383),
        # Running status does not reach across the system-exclusive event.
        Message('note_on', channel=9, note=38, velocity=127, time=16384),
        MetaMessage('marker', text='Fill', time=0x1FFFFF),
        Message('note_on', channel=9, note=38, velocity=0, time=0x200000),
        MetaMessage('set_tempo', tempo=0xFFFFFF, time=0),
        MetaMessage('end_of_track', time=0x0FFFFFFF),
    ]
    return midi


def format1():
    midi = MidiFile(type=1, ticks_per_beat=96)
    tempo = MidiTrack()
    tempo += [
        MetaMessage('set_tempo', tempo=428571),
        MetaMessage('time_signature', numerator=4, denominator=4,
                    clocks_per_click=24, notated_32nd_notes_per_beat=8),
        MetaMessage('time_signature', numerator=7, denominator=8,
                    clocks_per_click=12, notated_32nd_notes_per_beat=8, time=384),
        MetaMessage('end_of_track', time=336),
    ]
    drums = MidiTrack()
    drums += [MetaMessage('instrument_name', name='Kit'),
              Message('control_change', channel=9, control=0, value=0),
              Message('control_change', channel=9, control=32, value=0)]
    for step in range(8):
        drums.append(Message('note_on', channel=9, note=42, velocity=90 - step,
                             time=0 if step == 0 else 24))
        if step % 4 == 0:
            drums.append(Message('note_on', channel=9, note=36, velocity=110))
        if step % 4 == 2:
            drums.append(Message('note_on', channel=9, note=38, velocity=100))
    drums.append(MetaMessage('end_of_track', time=528))
    melody = MidiTrack()
    melody += [
        MetaMessage('key_signature', key='F#m'),
        MetaMessage('lyrics', text='la'),
        Message('program_change', channel=0, program=33),
        Message('note_on', channel=0, note=60, velocity=64),
        Message('note_off', channel=0, note=60, velocity=0, time=96),
        # A long system-exclusive message: its length takes two bytes.
        Message('sysex', data=[i & 0x7F for i in range(200)], time=0),
        Message('note_on', channel=0, note=64, velocity=64),
        Message('note_off', channel=0, note=64, velocity=0, time=96),
        MetaMessage('cue_marker', text='end'),
        MetaMessage('sequencer_specific', data=[0x7D, 0x01, 0x02]),
        MetaMessage('end_of_track', time=576),
    ]
    midi.tracks += [tempo, drums, melody]
    return midi


def main():
    for name, midi in (('format0', format0()), ('format1', format1())):
        path = os.path.join(HERE, name + '.mid')
        midi.save(path)
        with open(os.path.join(HERE, name + '.txt'), 'w') as out:
            out.write('# Written by make_fixtures.py from mido %s reading %s.mid\n'
                      % (mido.__version__, name))
            out.write(describe(path))


if __name__ == '__main__':
    main()
