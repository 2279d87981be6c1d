#!/usr/bin/env bash
# Writes small JPEG and PNG files of every kind the readers meet, with ImageMagick, into the
# folder given: the seeds of the JPEG and PNG readers' fuzzer.
set -euo pipefail
out=$1
mkdir -p "$out"
src=$(mktemp --suffix=.png)
trap 'rm -f "$src"' EXIT
convert -seed 7 -size 11x7 plasma:fractal "$src"
convert "$src" -quality 80 "$out/colour.jpg"
convert "$src" -type grayscale -quality 60 "$out/grey.jpg"
convert "$src" -interlace JPEG -quality 70 "$out/progressive.jpg"
convert "$src" -sampling-factor 2x2 -quality 90 "$out/subsampled.jpg"
convert "$src" \( -size 11x7 gradient:white-black \) -alpha off -compose copy_opacity -composite "PNG32:$out/rgba.png"
convert "$src" -colors 12 "PNG8:$out/palette.png"
convert "$src" -type grayscale -depth 16 "$out/grey16.png"
convert "$src" -interlace PNG "PNG24:$out/interlaced.png"
