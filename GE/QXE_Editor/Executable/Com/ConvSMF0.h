#pragma once
// Converts a Standard MIDI File held in memory (format 0 or 1, its first 32 tracks) into a
// format-0 file: one track with every event merged in time order, rescaled to a new resolution,
// optionally kept to one MIDI channel, with or without system-exclusive and tempo events.
// One conversion at a time: the work areas are static.

// input, output, output resolution (ticks per quarter note), input size, output size, channel
// (negative: all), keep system exclusive, keep tempo. The output's length in bytes; -1 for an
// input that is no usable file (also when it is cut short), -2 when the output does not fit.
int ConvSMF0(unsigned char* input, unsigned char* output, int resolution, long inputSize, long outputSize,
             int channel, bool keepSysEx, bool keepTempo);

// Writes value as a variable-length quantity at *position and moves *position past it:
// 1 to 4 bytes below 2^28, 5 from there on.
void sPutVariQuant(unsigned char** position, unsigned long value);
