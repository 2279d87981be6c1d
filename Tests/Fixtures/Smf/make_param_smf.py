#!/usr/bin/python3
"""Writes param.mid with mido: the parameter MIDI file the framework writes for the structs
p.a and p.b of the parameter test's script (format 0, division 96, one track of DT1 SysEx
events), and param.txt, what mido reads back from it.

Run from anywhere: /usr/bin/python3 make_param_smf.py
"""
import os

from mido import Message, MetaMessage, MidiFile, MidiTrack

HERE = os.path.dirname(os.path.abspath(__file__))


def dt1(address, data):
    body = address + data
    checksum = (0 - sum(body)) & 0x7F
    # Manufacturer 7D, device 10, model 42, DT1 12.
    return [0x7D, 0x10, 0x42, 0x12] + body + [checksum]


def delta_after(message_size):
    return (message_size * 192 + 12000) // 3125 + 1


def main():
    a = dt1([0x10, 0x00, 0x00, 0x00], [0x05, 0x02, 0x2C])
    b = dt1([0x10, 0x00, 0x01, 0x00], list(b'Hello' + b' ' * 11))
    mid = MidiFile(type=0, ticks_per_beat=96)
    track = MidiTrack()
    track.append(Message('sysex', data=a, time=0))
    track.append(Message('sysex', data=b, time=delta_after(len(a) + 2)))
    track.append(MetaMessage('end_of_track', time=delta_after(len(b) + 2)))
    mid.tracks.append(track)
    path = os.path.join(HERE, 'param.mid')
    mid.save(path)

    back = MidiFile(path)
    lines = ['header %d %d %d' % (back.type, len(back.tracks), back.ticks_per_beat)]
    for message in back.tracks[0]:
        if message.type == 'sysex':
            lines.append('sysex %d F0%sF7' % (message.time, ''.join('%02X' % b for b in message.data)))
        else:
            lines.append('meta %d %s' % (message.time, message.type))
    with open(os.path.join(HERE, 'param.txt'), 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
