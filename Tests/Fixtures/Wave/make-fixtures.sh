#!/bin/sh
# Makes the small WAV and AIFF files that seed the sample-file fuzzer, with
# sox and sndfile-convert. Run from this folder; the output is committed.
set -e
synth() { sox -D -R -r "$1" -c "$2" -n -r "$1" -c "$2" $3 "$4" synth "$5"s sine 300 sine 470 vol 0.9; }
synth 8000 1 "-b 8 -e unsigned-integer" u8-mono.wav 40
synth 22050 2 "-b 16 -e signed-integer" s16-stereo.wav 31
synth 11025 1 "-b 32 -e floating-point" f32-mono.wav 17
synth 8000 1 "-b 24 -e signed-integer" s24-mono.ext.wav 21
sndfile-convert -pcm24 s24-mono.ext.wav s24-mono.wav >/dev/null
rm s24-mono.ext.wav
synth 8000 1 "-b 8 -e signed-integer" s8-mono.aif 40
synth 44100 2 "-b 16 -e signed-integer" s16-stereo.aif 33
synth 16000 1 "-b 24 -e signed-integer" s24-mono.aif 19
